// FileSearchApp's start-up: title, colours, style, icon, settings, widgets, history, display panel.
#include "app/file_search_app.hpp"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include "ui/history_combo.hpp"
#include "ui/keyword_highlight.hpp"
#include "ui/platform.hpp"
#include "ui/preview_reader.hpp"
#include "ui/problem_list_window.hpp"
#include "ui/resource_files.hpp"
#include "ui/result_table_model.hpp"
#include "ui/style.hpp"
#include "ui/wrapping_label.hpp"

namespace quorvane {

FileSearchApp::FileSearchApp(QWidget& root_window, Platform& platform) : root(&root_window), platform_(platform) {
    root->setObjectName(QString::fromLatin1(MAIN_WINDOW_NAME));
    root->setWindowTitle(QString::fromLatin1(APP_NAME));
    root->resize(1100, 650);
    _setup_style();

    const QString icon_path = resource_path(QString::fromLatin1(ICON_FILE_NAME));
    if (QFileInfo(icon_path).isFile()) {
        const QIcon icon(icon_path);
        if (!icon.isNull()) root->setWindowIcon(icon);  // an unusable icon file is ignored
    }

    const StartupSettings settings = read_startup_settings(load_config());
    matching_settings_ = settings.matching;
    settings_controller_ = std::make_unique<SettingsController>(*root, platform_, settings);
    results_panel_ = std::make_unique<ResultsPanel>(*root, platform_, *settings_controller_, BG_ACCENT,
                                                    settings.preview_height, settings.preview_shown);
    for (std::size_t i = 0; i < folder_vars.size(); ++i) {
        folder_vars[i].set(QString::fromStdString(settings.folders[i]));
    }

    create_widgets();
    refresh_history();
    settings_controller_->show_display_panel();
}

FileSearchApp::~FileSearchApp() {
    // The worker keeps the flag and the queue alive itself; stopping it early only spares work.
    if (is_searching) cancel_search_flag->store(true);
}

QString FileSearchApp::resource_path(const QString& relative_path) {
    QString base = QCoreApplication::instance() != nullptr ? QCoreApplication::applicationDirPath() : QString();
    if (base.isEmpty()) base = QDir::currentPath();
    return find_resource(base, relative_path);
}

void FileSearchApp::_setup_style() {
    // Qt's plain Fusion theme for the whole program; when it is missing the current theme stays.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    }
    root->setStyleSheet(style_sheet({BG_MAIN, BG_FRAME, BG_ACCENT, FG_TEXT}));
}

void FileSearchApp::open_settings() { settings_controller_->open_settings(); }

void FileSearchApp::close_settings() { settings_controller_->close_settings(); }

void FileSearchApp::select_image() { settings_controller_->select_image(); }

void FileSearchApp::update_display_text_area() { settings_controller_->update_display_text_area(); }

void FileSearchApp::export_csv() { results_panel_->export_csv(); }

void FileSearchApp::on_tree_double_click(const QMouseEvent& event) { results_panel_->on_tree_double_click(event); }

}  // namespace quorvane
