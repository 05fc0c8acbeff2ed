// The program's style sheet.
#include "ui/style.hpp"

namespace quorvane {

QString style_sheet(const StyleColors& colors) {
    const QString main = colors.bg_main.name();
    const QString frame = colors.bg_frame.name();
    const QString accent = colors.bg_accent.name();
    const QString text = colors.fg_text.name();
    // The text colour is given for the enabled state only: a disabled control keeps the theme's
    // greyed text, as a colour rule without a state would apply to every state. A disabled
    // heading also loses the accent colour, on which the grey text could not be read.
    return QStringLiteral(
               "QWidget#%5, QWidget#%6 { background-color: %1; }\n"
               ".QFrame { background-color: %1; }\n"
               "QGroupBox { background-color: %2; border: 1px solid %3; border-radius: 3px;"
               " margin-top: 0.7em; padding-top: 0.3em; }\n"
               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px;"
               " padding: 0 3px; background-color: %2; }\n"
               "QGroupBox::title:enabled { color: %4; }\n"
               "QLabel { background-color: %2; }\n"
               "QLabel:enabled { color: %4; }\n"
               "QPushButton:enabled { color: %4; }\n"
               "QTableView { background-color: white; }\n"
               "QTableView:enabled { color: %4; }\n"
               "QHeaderView::section { background-color: %3; padding: 2px 4px; border: none;"
               " border-right: 1px solid %1; border-bottom: 1px solid %1; }\n"
               "QHeaderView::section:enabled { color: %4; }\n"
               "QHeaderView::section:disabled { background-color: palette(button); }\n")
        .arg(main, frame, accent, text, QString::fromLatin1(MAIN_WINDOW_NAME),
             QString::fromLatin1(SETTINGS_WINDOW_NAME));
}

}  // namespace quorvane
