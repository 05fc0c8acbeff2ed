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

    // Results: the CSV export and opening a row's file.
    void export_csv();
    void on_tree_double_click(const QMouseEvent& event);

    // The table's order and filter: a heading clicked (No: back to the run order; the same
    // heading again: the other direction), the filter field's text.
    void sort_by_column(int column);
    void set_result_filter(const QString& text);
    // The rows as shown (filtered and sorted) to a CSV file, in the export's format.
    void export_shown_csv();

    // A row's actions, `row` counted as the table shows it: its file opened as the double-click
    // opens it, its folder shown, its path copied, a PDF row's page opened with the default
    // viewer when it takes a page (else the file opened).
    void open_row_file(int row);
    void open_row_folder(int row);
    void copy_row_path(int row);
    void open_row_page(int row);
    // The context menu of row `row` (not shown): ファイルを開く, フォルダを開く, パスをコピー and, for
    // a PDF row, このページを開く.
    std::unique_ptr<QMenu> row_menu(int row);
    // The keyboard: Enter opens the current row's file, Ctrl+C copies the selected rows as
    // tab-separated lines, Ctrl+F moves to the filter field.
    void open_current_row();
    void copy_selected_rows();
    void focus_filter();

    // The text pane (本文表示): opened or closed (stored), its places stepped (F3 / Shift+F3),
    // and the current row's place asked for.
    void show_preview(bool shown);
    void step_preview(bool forward);
    void update_preview();

    // The list of files and folders that could not be searched, or not whole: the window that
    // shows it (the button beside the status line, there while the list has entries), its
    // CSV export, and opening the folder of an entry.
    void open_problem_list();
    void export_problem_list();
    void open_problem_folder(std::size_t entry);

    // A matching option's check box changed: `key` is its settings key (IGNORE_CASE_KEY...).
    // The option holds for the next run and is stored at once.
    void set_matching_option(std::string_view key, bool on);

    // A format's check box in the settings window changed: `extension` is its name without the
    // dot. The formats hold for the next run and are stored at once; the last one left checked
    // stays (its box cannot be unchecked).
    void set_format(const std::string& extension, bool on);
    // The extraction cache's check box: stored in config.json at once.
    void set_cache_enabled(bool on);
    // Empties the extraction cache on a thread of its own (a large one takes a while), then
    // shows its new size in the settings window if it is open.
    void clear_extraction_cache();

    // The settings window and the display panel.
    void open_settings();
    void close_settings();
    void select_image();
    // The box "Quorvane について" over the settings window: versions and licence (about_text).
    void show_about();
    void update_display_text_area();

    // Colours, fixed before any widget exists.
    const QColor BG_MAIN{"#e8f5e9"};
    const QColor BG_FRAME{"#f1f8e9"};
    const QColor BG_ACCENT{"#a5d6a7"};
    const QColor FG_TEXT{"#2e4a34"};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _setup_style();
    void create_widgets();
    // Saves the five folder fields as `folders`, each trimmed when `trimmed`.
    void _save_folders(bool trimmed);
    // The body of a run's worker thread.
    static void _search_worker(const SearchJob& job, const std::shared_ptr<std::atomic<bool>>& cancel,
                               const std::shared_ptr<MessageQueue>& queue);
    void _schedule_poll();
    // Asks for a CSV file over `parent` and has `write` write it there (it throws on failure),
    // with the export's boxes: an error box for a failure, else the completion box.
    void export_to_chosen_csv(QWidget* parent, const std::function<void(const std::string&)>& write);
    // Adds entries to the list of problems and shows their count beside the status line.
    void add_problems(std::vector<ProblemRow>&& problems);
    // Empties the list of problems and hides its button.
    void clear_problems();
    // The window the list's boxes and dialogs stand over: the list's window while it is open,
    // else the main window.
    QWidget* problem_box_parent() const;
    // The list row that table row `row` shows, nothing for no row; the path of a row to open
    // (absolute), or nothing after an error box when the file is gone.
    const ResultRow* shown_row(int row) const;
    std::optional<std::filesystem::path> existing_row_path(int row);
    // Gives the text pane, once open and laid out, the user's height or a third of the area.
    void place_preview_pane();
    // Builds the filter line, the table and the preview pane into `layout`.
    void create_result_area(QWidget* frame);
    void update_filter_count();
    // The path column as wide as its initial width, or as all the room the other columns leave.
    void fit_path_column();
    void show_place_text(const PreviewRequest& request, PlaceText&& text);
    // Show the picture at `path` in the main window's picture cell, or in the settings window's
    // (nothing while it is closed).
    void _set_main_image(const QString& path);
    void _set_settings_image(const QString& path);
    // Shows the picture at `path` in `cell`, holding it in `picture`; the placeholder for an
    // empty or vanished path; an error box (over `box_parent`) when it cannot be decoded.
    void _show_picture(QLabel& cell, QPixmap& picture, const QString& path, QWidget* box_parent);

    // The window's state. Its widgets belong to `root` (Qt's parent ownership): the pointers only
    // name them.
    QWidget* root;
    std::array<TextVar, FOLDER_COUNT> folder_vars;
    TextVar keyword_var;
    std::string last_keyword;
    TextVar search_mode_var{QStringLiteral("AND")};
    QString image_path;
    QString display_text;
    QString display_font_family;
    int display_font_size = DEFAULT_DISPLAY_FONT_SIZE;
    QLabel* main_image_label = nullptr;
    QPixmap main_preview_image;
    WrappingLabel* text_display_label = nullptr;
    QFont display_font;
    bool is_searching = false;
    // Shared with the worker, which keeps its own references for as long as it runs.
    std::shared_ptr<std::atomic<bool>> cancel_search_flag = std::make_shared<std::atomic<bool>>(false);
    // The rows of the current or last run.
    ResultList results;
    std::shared_ptr<MessageQueue> result_queue = std::make_shared<MessageQueue>();
    // Whether documents' text is kept in the extraction cache (config.json "cache").
    bool cache_enabled_ = true;
    QPointer<SettingsWindow> settings_window;
    QPointer<QLabel> settings_image_label;
    QPixmap settings_preview_image;
    QPointer<QPlainTextEdit> text_input;
    TextVar font_family_var;
    TextVar font_size_var;
    QPointer<QComboBox> font_family_combo;
    QPointer<QComboBox> font_size_combo;
    HistoryCombo* history_combo = nullptr;
    QPushButton* search_button = nullptr;
    QPushButton* cancel_button = nullptr;
    QTableView* tree = nullptr;
    TextVar status_var;

    Platform& platform_;
    // Views `results`; declared after it so that it goes first.
    std::unique_ptr<ResultTableModel> result_model_;
    KeywordHighlightDelegate* preview_delegate_ = nullptr;
    // The problems of the current or last run; the list's window views it while it is open.
    std::unique_ptr<ProblemTableModel> problem_model_;
    QPushButton* problems_button_ = nullptr;
    QPointer<ProblemListWindow> problem_window_;
    // The matching options of the check boxes, as read at start-up and changed since.
    MatchingSettings matching_settings_;
    // The formats a run collects: the stored choice, or the default one.
    FormatSet formats_;
    // The filter line, the splitter of the table and the preview pane, and the preview's reading.
    QLineEdit* filter_edit_ = nullptr;
    QLabel* filter_count_label_ = nullptr;
    QToolButton* preview_toggle_ = nullptr;
    QSplitter* result_splitter_ = nullptr;
    PreviewPane* preview_pane_ = nullptr;
    std::unique_ptr<PreviewReader> preview_reader_;
    QTimer* preview_height_save_ = nullptr;
    std::optional<int> preview_height_;  // the user's own, once the splitter was moved
    bool preview_shown_ = false;
    bool preview_pane_placed_ = false;  // the pane has had its height since it was last opened
};

}  // namespace quorvane
