// The order and the filter of the result table: which rows it shows, in which order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "ui/result_list.hpp"
#include "ui/row_text_keys.hpp"

namespace quorvane {

// Which rows of a ResultList the table shows and in which order. In run order without a filter
// it is the identity and holds nothing. Sorted by a column, the rows are ordered by that
// column's values (numbers numerically, texts by Japanese collation with digits compared as
// numbers), rows of equal value in run order; sorting by No is the run order. The filter keeps
// the rows whose file name, location, snippet or path hold its text, letter case ignored (the
// search's case folding). Sort keys and folded texts are made once per row and kept (many rows at
// once on several threads), so that a later sort or keystroke only compares; the whole list in the
// sort order is kept too, so that a keystroke while sorted only picks the rows out of it.
class ResultOrder {
public:
    explicit ResultOrder(const ResultList& rows);

    // True when the rows shown differ from the list in run order.
    bool arranged() const { return sorted() || filtered(); }
    bool sorted() const { return sort_column_ != 0; }
    bool filtered() const { return !needle_.empty(); }
    int sort_column() const { return sort_column_; }
    Qt::SortOrder sort_order() const { return sort_order_; }
    const QString& filter_text() const { return filter_text_; }

    // The number of rows shown, and the list index of the row shown at `shown`.
    std::size_t size() const { return arranged() ? shown_.size() : rows_.size(); }
    std::size_t run_index(std::size_t shown) const { return arranged() ? shown_[shown] : shown; }

    // Sorts by `column` (0, No: back to the run order, whatever `order`).
    void set_sort(int column, Qt::SortOrder order);
    // Keeps the rows that hold `text` (none: every row).
    void set_filter(const QString& text);

    // The list indices of the rows the list gained from `first` on that are to be shown, in
    // shown order; while arranged only.
    std::vector<std::uint32_t> arriving(std::size_t first);
    // Shows `indices` (from arriving) after the rows shown.
    void append_shown(const std::vector<std::uint32_t>& indices);
    // Moves the last `count` rows shown (appended in shown order) into their sorted places.
    void merge_tail(std::size_t count);
    // Forgets the rows (the list was emptied); the sort and the filter stay.
    void rows_cleared();

private:
    // Makes sort keys (texts) or values (numbers) for `column` up to the list's end.
    void extend_keys(int column);
    void extend_numbers(int column);
    // Makes folded texts up to the list's end.
    void extend_folded();
    bool passes(std::size_t index) const;
    // Compares two list indices by the sort column, ties in run order.
    bool comes_before(std::uint32_t a, std::uint32_t b);
    // Sorts `indices` in place.
    void sort_indices(std::vector<std::uint32_t>& indices);
    // Brings sorted_all_ up to the list's end in the current sort: sorts the rows it lacks and
    // merges them in, or sorts every row when the sort changed.
    void update_sorted_all();
    void rebuild();

    const ResultList& rows_;
    int sort_column_ = 0;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
    QString filter_text_;
    std::string needle_;                 // the filter text folded; empty: no filter
    std::vector<std::uint32_t> shown_;   // list indices in shown order, while arranged
    ColumnSortKeys text_keys_;           // of one text column, per list row
    int numbered_column_ = -1;           // the column of numbers_
    std::vector<std::int64_t> numbers_;  // of numbered_column_, per list row
    FoldedRowTexts folded_;              // per list row: location, snippet and path folded
    // Every list row (not only those that pass the filter) in the order of sorted_column_ and
    // sorted_order_; empty when the order changed since it was made. The rows the list gained
    // since are merged in when it is next needed.
    std::vector<std::uint32_t> sorted_all_;
    int sorted_column_ = 0;
    Qt::SortOrder sorted_order_ = Qt::AscendingOrder;
};

}  // namespace quorvane
