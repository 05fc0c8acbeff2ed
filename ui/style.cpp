// The program's style sheet.
#include "ui/style.hpp"

namespace quorvane {

QString style_sheet(const StyleColors& colors) {
    const QString main = colors.bg_main.name();
    const QString frame = colors.bg_frame.name();
    const QString accent = colors.bg_accent.name();
    const QString text = colors.fg_text.name();
    return QStringLiteral(
               "QWidget#%5, QWidget#%6 { background-color: %1; }\n"
               ".QFrame { background-color: %1; }\n"
               "QGroupBox { background-color: %2; border: 1px solid %3; border-radius: 3px;"
               " margin-top: 0.7em; padding-top: 0.3em; }\n"
               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px;"
               " padding: 0 3px; background-color: %2; color: %4; }\n"
               "QLabel { background-color: %2; color: %4; }\n"
               "QPushButton { color: %4; }\n"
               "QTableView { background-color: white; color: %4; }\n"
               "QHeaderView::section { background-color: %3; color: %4; padding: 2px 4px; border: none;"
               " border-right: 1px solid %1; border-bottom: 1px solid %1; }\n")
        .arg(main, frame, accent, text, QString::fromLatin1(MAIN_WINDOW_NAME),
             QString::fromLatin1(SETTINGS_WINDOW_NAME));
}

}  // namespace quorvane
