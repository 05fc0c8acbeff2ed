// The results panel: the result table with its sort and filter, the text pane (本文表示), the
// CSV exports and the rows' actions.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QObject>
#include <QString>

#include "app/panel_interfaces.hpp"
#include "ui/result_list.hpp"

class QEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;
class QToolButton;
class QWidget;

namespace quorvane {

class KeywordHighlightDelegate;
class Platform;
class PreviewPane;
class PreviewReader;
class ResultTableModel;
class WindowProbe;
struct PlaceText;
struct PreviewRequest;

// Builds its widgets into frames of `root`, which must outlive it, and owns the rows they show.
// Every box and dialog goes through `platform`; the text pane reads through the extraction cache
// when `choices` says so. Its state is private: its widgets call its public handlers.
class ResultsPanel final : public QObject, public RunResultsView {
    Q_OBJECT
    // The window tests' view of the rows and the last keyword text (probe/window_probe.hpp).
    friend class WindowProbe;

public:
    ResultsPanel(QWidget& root, Platform& platform, const ReadingChoices& choices, QColor highlight,
                 std::optional<int> preview_height, bool preview_shown);
    // Stores a text pane height the user has just set and that is not stored yet.
    ~ResultsPanel() override;
    ResultsPanel(const ResultsPanel&) = delete;
    ResultsPanel& operator=(const ResultsPanel&) = delete;

    // Builds the filter line, the table and the text pane into `frame`, and the window's keys
    // (Ctrl+F, F3, Shift+F3) into the root.
    void create_result_area(QWidget* frame);
    // The bottom bar's two export buttons, CSV出力 and 表示中の行をCSV出力, made in that order.
    struct ExportButtons {
        QPushButton* all_rows;
        QPushButton* shown_rows;
    };
    ExportButtons create_export_buttons(QWidget* parent);

    // RunResultsView.
    void begin_run(const std::string& keyword_text, const std::vector<std::string>& keywords,
                   const MatchOptions& options) override;
    void add_row_blocks(std::vector<std::vector<ResultRow>>&& blocks) override;
    std::size_t row_count() const override { return results.size(); }

    // The CSV export of all rows, and opening a row's file on a double-click.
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
    // a PDF row, このページを開く; nothing for no row.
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

protected:
    // The table's double-click, keys and resizes, the splitter's resizes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The list row that table row `row` shows, nothing for no row; the path of a row to open
    // (absolute), or nothing after an error box when the file is gone.
    const ResultRow* shown_row(int row) const;
    std::optional<std::filesystem::path> existing_row_path(int row);
    // The failure callback of a desktop action on a row: an error box over the window, `lead`
    // (UTF-8, a literal) before the desktop's message; nothing once this panel is gone.
    std::function<void(const QString&)> failure_box(const char* lead);
    // Gives the text pane, once open and laid out, the user's height or a third of the area.
    void place_preview_pane();
    void update_filter_count();
    // The path column as wide as its initial width, or as all the room the other columns leave.
    void fit_path_column();
    void show_place_text(const PreviewRequest& request, PlaceText&& text);

    // Its widgets belong to `root` (Qt's parent ownership): the pointers only name them.
    QWidget* root_;
    Platform& platform_;
    const ReadingChoices& choices_;
    const QColor highlight_;
    // The keyword text of the last run started, which heads the CSV exports.
    std::string last_keyword;
    // The rows of the current or last run.
    ResultList results;
    // Views `results`; declared after it so that it goes first.
    std::unique_ptr<ResultTableModel> result_model_;
    QTableView* tree = nullptr;
    KeywordHighlightDelegate* snippet_highlight_ = nullptr;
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
