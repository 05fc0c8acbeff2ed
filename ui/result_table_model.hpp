// The result table's model: a view of the window's result rows, appended one batch at a time.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>

#include "searchrun/result_row.hpp"
#include "ui/result_list.hpp"
#include "ui/result_order.hpp"

namespace quorvane {

// One column of the result table, in column order.
struct ResultColumn {
    const char* key;
    const char* heading;  // UTF-8
    int width;            // pixels
    Qt::Alignment alignment;
};

inline constexpr int PREVIEW_COLUMN = 5;
inline constexpr int PATH_COLUMN = 6;

inline const std::array<ResultColumn, 7> RESULT_COLUMNS{{
    {"no", "No", 50, Qt::AlignRight | Qt::AlignVCenter},
    {"filename", "ファイル名", 200, Qt::AlignLeft | Qt::AlignVCenter},
    {"location", "該当位置", 120, Qt::AlignCenter},
    {"count_unit", "位置内の個数", 100, Qt::AlignRight | Qt::AlignVCenter},
    {"count_file", "ファイル内の個数", 120, Qt::AlignRight | Qt::AlignVCenter},
    {"preview", "プレビュー", 350, Qt::AlignLeft | Qt::AlignVCenter},
    {"path", "ファイルパス", 400, Qt::AlignLeft | Qt::AlignVCenter},
}};

// Shows `rows`, which it does not own: the window's `results`. Changes to the rows go through
// the model so that the view hears of them; a whole poll's rows are one insertion, and the model
// takes their blocks over without moving a row, which keeps a run of many thousand rows cheap.
// The rows shown may be sorted by a column and filtered (ResultOrder): a model row is then a
// place in that order, and source_row gives the row of the list it shows; rows that arrive
// join in their places, and the selection stays on its rows when the order changes.
class ResultTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultTableModel(ResultList& rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Appends the rows of `blocks`, in order, in one insertion.
    void append_blocks(std::vector<std::vector<ResultRow>>&& blocks);
    // Appends `batch` in one insertion.
    void append_rows(std::vector<ResultRow>&& batch);
    // Removes every row.
    void clear_rows();

    // The seven values of row `row` as the table shows them, in column order; empty for a row
    // that does not exist.
    QStringList row_values(int row) const;

    // Sorts the rows shown by `column`: No (0) is the run order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Shows only the rows holding `text` (letter case ignored); an empty text shows all.
    void set_filter(const QString& text);
    const ResultOrder& order() const { return order_; }

    // The rows of the list, shown or not.
    int total_rows() const { return static_cast<int>(rows_.size()); }
    // The row of the list that model row `row` shows; nothing for a row that does not exist.
    const ResultRow* source_row(int row) const;
    // The rows shown, in shown order (copies, for an export of what is shown).
    std::vector<ResultRow> shown_rows() const;

private:
    // Changes the order of the rows shown (not their number) through `change`, keeping the
    // persistent indexes (the selection) on their rows.
    void rearrange(const std::function<void()>& change);

    ResultList& rows_;
    ResultOrder order_{rows_};
};

}  // namespace quorvane
