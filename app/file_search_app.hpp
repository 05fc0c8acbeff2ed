// The main window: FileSearchApp lays out the window and owns its three panels.
#pragma once

#include <memory>

#include <QColor>
#include <QObject>
#include <QString>

#include "app/results_panel.hpp"
#include "app/search_panel.hpp"
#include "app/settings_controller.hpp"

class QMouseEvent;
class QWidget;

namespace quorvane {

class Platform;

inline constexpr const char* APP_NAME = "Quorvane";
inline constexpr const char* ICON_FILE_NAME = "search_text_icon.ico";

// The main window. It builds its widgets into `root`, which the caller owns and which must
// outlive it, and hands the work to its panels: the search panel (folders, keywords, options,
// history, the run and the failures list), the results panel (table, sort, filter, text pane,
// exports, opening) and the settings controller (settings window, display panel). Every box and
// dialog goes through `platform`. The handlers below forward to the panel that owns the work.
class FileSearchApp final : public QObject {
    Q_OBJECT

public:
    FileSearchApp(QWidget& root, Platform& platform);
    // The panels go in the reverse order of their making; a running worker is asked to stop.
    ~FileSearchApp() override;
    FileSearchApp(const FileSearchApp&) = delete;
    FileSearchApp& operator=(const FileSearchApp&) = delete;

    // The run-time file `relative_path` beside the executable (else the working folder), or in
    // the installed data folder when it is there instead (find_resource). Looks only.
    static QString resource_path(const QString& relative_path);

    // The panels.
    SearchPanel& search_panel() { return *search_panel_; }
    ResultsPanel& results_panel() { return *results_panel_; }
    SettingsController& settings_controller() { return *settings_controller_; }

    // Folder rows (the search panel's).
    void browse_folder(int row);
    void clear_single_folder(int row);

    // The search run (the search panel's).
    void start_search();
    void process_queue();
    void cancel_searching();
    // True while a worker thread may still hold the run's queue and flag.
    bool worker_may_be_running() const;

    // Keyword history (the search panel's).
    void refresh_history();
    void on_history_selected();
    void clear_history();

    // Results: the CSV export and opening a row's file (the results panel's).
    void export_csv();
    void on_tree_double_click(const QMouseEvent& event);

    // The settings window and the display panel (the settings controller's).
    void open_settings();
    void close_settings();
    void select_image();
    void update_display_text_area();

    // Colours, fixed before any widget exists.
    const QColor BG_MAIN{"#e8f5e9"};
    const QColor BG_FRAME{"#f1f8e9"};
    const QColor BG_ACCENT{"#a5d6a7"};
    const QColor FG_TEXT{"#2e4a34"};

private:
    void _setup_style();
    // Places the panels' widgets in the window's four areas.
    void create_widgets();

    // Its widgets belong to `root` (Qt's parent ownership): the pointer only names it.
    QWidget* root;
    Platform& platform_;
    // The settings controller first: the other two read its choices. The search panel last: it
    // hands the results panel its rows.
    std::unique_ptr<SettingsController> settings_controller_;
    std::unique_ptr<ResultsPanel> results_panel_;
    std::unique_ptr<SearchPanel> search_panel_;
};

}  // namespace quorvane
