// The main window: FileSearchApp holds all GUI state and handles every event of the window.
#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include "app/panel_interfaces.hpp"
#include "app/results_panel.hpp"
#include "app/settings_controller.hpp"
#include "search/file_formats.hpp"
#include "searchrun/message_queue.hpp"
#include "searchrun/result_row.hpp"
#include "searchrun/search_worker.hpp"
#include "store/settings.hpp"
#include "ui/result_list.hpp"
#include "ui/settings_window.hpp"
#include "ui/text_var.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;
class QMouseEvent;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;
class QWidget;

namespace quorvane {

class HistoryCombo;
class KeywordHighlightDelegate;
class Platform;
class PreviewPane;
class PreviewReader;
struct PlaceText;
struct PreviewRequest;
class ProblemListWindow;
class ProblemTableModel;
class ResultTableModel;
class WindowProbe;
class WrappingLabel;

inline constexpr const char* APP_NAME = "Quorvane";
inline constexpr const char* ICON_FILE_NAME = "search_text_icon.ico";
// The status line at rest.
inline constexpr const char* IDLE_STATUS_TEXT = "待機中";
// Polling interval of the result queue while a run is active.
inline constexpr int POLL_INTERVAL_MS = 100;

// The main window's controller. It builds its widgets into `root`, which the caller owns and
// which must outlive it. Every box and dialog goes through `platform`. Its state is private:
// the widgets it builds call the public handlers, which are the only way in.
class FileSearchApp final : public QObject {
    Q_OBJECT
    // The window tests' view of the state that no control shows (tests/gui/window_probe.hpp).
    friend class WindowProbe;

public:
    FileSearchApp(QWidget& root, Platform& platform);
    // Asks a running worker to stop after its current file; never waits for it.
    ~FileSearchApp() override;
    FileSearchApp(const FileSearchApp&) = delete;
    FileSearchApp& operator=(const FileSearchApp&) = delete;

    // The run-time file `relative_path` beside the executable (else the working folder), or in
    // the installed data folder when it is there instead (find_resource). Looks only.
    static QString resource_path(const QString& relative_path);

    // Folder rows.
    void browse_folder(int idx);
    void clear_single_folder(int idx);

    // The search run.
    void start_search();
    void process_queue();
    void cancel_searching();
    // True while a worker thread may still hold the queue and the flag (it holds copies of the
    // shared pointers until it returns).
    bool worker_may_be_running() const;

    // Keyword history.
    void refresh_history();
    void on_history_selected();
    void clear_history();

    // Results: the CSV export and opening a row's file (the results panel's).
    void export_csv();
    void on_tree_double_click(const QMouseEvent& event);
    // The panel of the result table, the text pane and the exports.
    ResultsPanel& results_panel() { return *results_panel_; }

    // The list of files and folders that could not be searched, or not whole: the window that
    // shows it (the button beside the status line, there while the list has entries), its
    // CSV export, and opening the folder of an entry.
    void open_problem_list();
    void export_problem_list();
    void open_problem_folder(std::size_t entry);

    // A matching option's check box changed: `key` is its settings key (IGNORE_CASE_KEY...).
    // The option holds for the next run and is stored at once.
    void set_matching_option(std::string_view key, bool on);

    // The settings window and the display panel (the settings controller's).
    void open_settings();
    void close_settings();
    void select_image();
    void update_display_text_area();
    // The controller of the settings window and the display panel.
    SettingsController& settings_controller() { return *settings_controller_; }

    // Colours, fixed before any widget exists.
    const QColor BG_MAIN{"#e8f5e9"};
    const QColor BG_FRAME{"#f1f8e9"};
    const QColor BG_ACCENT{"#a5d6a7"};
    const QColor FG_TEXT{"#2e4a34"};

private:
    void _setup_style();
    void create_widgets();
    // Saves the five folder fields as `folders`, each trimmed when `trimmed`.
    void _save_folders(bool trimmed);
    // The body of a run's worker thread.
    static void _search_worker(const SearchJob& job, const std::shared_ptr<std::atomic<bool>>& cancel,
                               const std::shared_ptr<MessageQueue>& queue);
    void _schedule_poll();
    // Adds entries to the list of problems and shows their count beside the status line.
    void add_problems(std::vector<ProblemRow>&& problems);
    // Empties the list of problems and hides its button.
    void clear_problems();
    // The window the list's boxes and dialogs stand over: the list's window while it is open,
    // else the main window.
    QWidget* problem_box_parent() const;

    // The window's state. Its widgets belong to `root` (Qt's parent ownership): the pointers only
    // name them.
    QWidget* root;
    std::array<TextVar, FOLDER_COUNT> folder_vars;
    TextVar keyword_var;
    TextVar search_mode_var{QStringLiteral("AND")};
    bool is_searching = false;
    // Shared with the worker, which keeps its own references for as long as it runs.
    std::shared_ptr<std::atomic<bool>> cancel_search_flag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<MessageQueue> result_queue = std::make_shared<MessageQueue>();
    HistoryCombo* history_combo = nullptr;
    QPushButton* search_button = nullptr;
    QPushButton* cancel_button = nullptr;
    TextVar status_var;

    Platform& platform_;
    // The problems of the current or last run; the list's window views it while it is open.
    std::unique_ptr<ProblemTableModel> problem_model_;
    QPushButton* problems_button_ = nullptr;
    QPointer<ProblemListWindow> problem_window_;
    // The matching options of the check boxes, as read at start-up and changed since.
    MatchingSettings matching_settings_;
    // The settings window and the display panel; the result table, the text pane and the
    // exports, which read the cache choice of the former. Their widgets are in `root`.
    std::unique_ptr<SettingsController> settings_controller_;
    std::unique_ptr<ResultsPanel> results_panel_;
};

}  // namespace quorvane
