// The search panel: folders, keywords, the AND/OR choice, the matching options, the keyword
// history, the run (start, poll of its messages, cancel, status line) and the failures list.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/panel_interfaces.hpp"
#include "searchrun/keywords.hpp"
#include "searchrun/message_queue.hpp"
#include "searchrun/search_worker.hpp"
#include "store/settings.hpp"
#include "ui/text_var.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace quorvane {

// The status line at rest.
inline constexpr const char* IDLE_STATUS_TEXT = "待機中";
// Polling interval of the result queue while a run is active.
inline constexpr int POLL_INTERVAL_MS = 100;

class HistoryCombo;
class Platform;
class ProblemListWindow;
class ProblemTableModel;
class WindowProbe;

// The window's rule for the AND/OR radio buttons: "AND", or nothing chosen, is all keywords;
// anything else any keyword.
SearchMode search_mode_of_choice(const QString& choice);

// Holds the folder fields and the matching options as read at start-up (`settings`) and changed
// since; starts runs whose rows it hands to `results`, with the formats and the cache choice of
// `choices`. Its controls are built into frames of `root`, which must outlive it; every box and
// dialog goes through `platform`.
class SearchPanel final : public QObject {
    Q_OBJECT
    // The window tests' view of the run's queue, flags and status line (probe/window_probe.hpp).
    friend class WindowProbe;

public:
    SearchPanel(QWidget& root, Platform& platform, const StartupSettings& settings, RunResultsView& results,
                const ReadingChoices& choices);
    // Asks a running worker to stop after its current file; never waits for it.
    ~SearchPanel() override;
    SearchPanel(const SearchPanel&) = delete;
    SearchPanel& operator=(const SearchPanel&) = delete;

    // The controls, each set made into `parent` in the order listed and returned for its layout
    // to place: a folder row's entry and buttons (`row` from 0); the keyword entry, 検索開始, the
    // history and 履歴クリア; the AND and OR buttons; the matching options' check boxes; 中止;
    // the status line; the failures list's button (hidden while the list is empty).
    struct FolderRow {
        QLineEdit* entry;
        QPushButton* browse;
        QPushButton* clear;
    };
    FolderRow create_folder_row(int row, QWidget* parent);
    struct KeywordControls {
        QLineEdit* keyword_entry;
        QPushButton* search_button;
        HistoryCombo* history;
        QPushButton* clear_history;
    };
    KeywordControls create_keyword_controls(QWidget* parent);
    std::array<QRadioButton*, 2> create_mode_buttons(QWidget* parent);
    std::vector<QCheckBox*> create_option_boxes(QWidget* parent);
    QPushButton* create_cancel_button(QWidget* parent);
    QLabel* create_status_label(QWidget* parent);
    QPushButton* create_problems_button(QWidget* parent);

    // Folder rows (`row` from 0; another number does nothing).
    void browse_folder(int row);
    void clear_single_folder(int row);

    // The run: checked and started (a warning box for missing input), its messages taken from
    // the queue, cancelled.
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

    // A matching option's check box changed: `key` is its settings key (IGNORE_CASE_KEY...).
    // The option holds for the next run and is stored at once.
    void set_matching_option(std::string_view key, bool on);

    // The list of files and folders that could not be searched, or not whole: the window that
    // shows it (the button beside the status line, there while the list has entries), its
    // CSV export, and opening the folder of an entry.
    void open_problem_list();
    void export_problem_list();
    void open_problem_folder(std::size_t entry);

private:
    // Saves the five folder fields as `folders`, each trimmed when `trimmed`.
    void save_folder_fields(bool trimmed);
    // The body of a run's worker thread.
    static void run_worker(const SearchJob& job, const std::shared_ptr<std::atomic<bool>>& cancel,
                           const std::shared_ptr<MessageQueue>& queue);
    // process_queue once more, POLL_INTERVAL_MS from now.
    void schedule_poll();
    // The buttons and the status line of a run started or over.
    void show_running(bool running);
    // Adds entries to the list of problems and shows their count beside the status line.
    void add_problems(std::vector<ProblemRow>&& problems);
    // Empties the list of problems and hides its button.
    void clear_problems();
    // The window the list's boxes and dialogs stand over: the list's window while it is open,
    // else the main window.
    QWidget* problem_box_parent() const;

    // Its widgets belong to `root` (Qt's parent ownership): the pointers only name them.
    QWidget* root_;
    Platform& platform_;
    RunResultsView& results_;
    const ReadingChoices& choices_;
    std::array<TextVar, FOLDER_COUNT> folder_vars;
    TextVar keyword_var;
    TextVar search_mode_var{QStringLiteral("AND")};
    // The matching options of the check boxes, as read at start-up and changed since.
    MatchingSettings matching_settings_;
    HistoryCombo* history_combo = nullptr;
    QPushButton* search_button = nullptr;
    QPushButton* cancel_button = nullptr;
    TextVar status_var;
    bool is_searching = false;
    // Shared with the worker, which keeps its own references for as long as it runs.
    std::shared_ptr<std::atomic<bool>> cancel_search_flag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<MessageQueue> result_queue = std::make_shared<MessageQueue>();
    // The problems of the current or last run; the list's window views it while it is open.
    std::unique_ptr<ProblemTableModel> problem_model_;
    QPushButton* problems_button_ = nullptr;
    QPointer<ProblemListWindow> problem_window_;
};

}  // namespace quorvane
