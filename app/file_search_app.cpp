// FileSearchApp's start-up (title, colours, style, icon, settings, panels, widgets, history, display panel) and its
// handlers' forwards to the panels.
#include "app/file_search_app.hpp"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "store/settings.hpp"
#include "ui/resource_files.hpp"
#include "ui/style.hpp"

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
    settings_controller_ = std::make_unique<SettingsController>(*root, platform_, settings);
    results_panel_ = std::make_unique<ResultsPanel>(*root, platform_, *settings_controller_, BG_ACCENT,
                                                    settings.preview_height, settings.preview_shown);
    search_panel_ = std::make_unique<SearchPanel>(*root, platform_, settings, *results_panel_, *settings_controller_);

    create_widgets();
    search_panel_->refresh_history();
    settings_controller_->show_display_panel();
}

// The members go in reverse: the search panel asks its worker to stop, the results panel stores
// a text pane height not stored yet.
FileSearchApp::~FileSearchApp() = default;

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

void FileSearchApp::browse_folder(int row) { search_panel_->browse_folder(row); }

void FileSearchApp::clear_single_folder(int row) { search_panel_->clear_single_folder(row); }

void FileSearchApp::start_search() { search_panel_->start_search(); }

void FileSearchApp::process_queue() { search_panel_->process_queue(); }

void FileSearchApp::cancel_searching() { search_panel_->cancel_searching(); }

bool FileSearchApp::worker_may_be_running() const { return search_panel_->worker_may_be_running(); }

void FileSearchApp::refresh_history() { search_panel_->refresh_history(); }

void FileSearchApp::on_history_selected() { search_panel_->on_history_selected(); }

void FileSearchApp::clear_history() { search_panel_->clear_history(); }

void FileSearchApp::export_csv() { results_panel_->export_csv(); }

void FileSearchApp::on_tree_double_click(const QMouseEvent& event) { results_panel_->on_tree_double_click(event); }

void FileSearchApp::open_settings() { settings_controller_->open_settings(); }

void FileSearchApp::close_settings() { settings_controller_->close_settings(); }

void FileSearchApp::select_image() { settings_controller_->select_image(); }

void FileSearchApp::update_display_text_area() { settings_controller_->update_display_text_area(); }

}  // namespace quorvane
