// The result table's order and filter: sort keys, folded texts, the merge of arriving rows.
#include "ui/result_order.hpp"

#include <algorithm>
#include <bit>

namespace quorvane {

namespace {

const std::string& text_field(const ResultRow& row, int column) {
    switch (column) {
        case 1:
            return row.filename;
        case 2:
            return row.location;
        case 5:
            return row.preview;
        default:
            return row.path;
    }
}

bool is_number_column(int column) { return column == 0 || column == 3 || column == 4; }

std::int64_t number_field(const ResultRow& row, int column) {
    return column == 3 ? row.count_unit : column == 4 ? row.count_file : row.no;
}

// A list row and its number, sorted side by side so that comparisons read only these.
struct NumberedRow {
    std::int64_t number;
    std::uint32_t row;
};

// Merges the last `count` entries of `order`, sorted by `before`, into the sorted ones ahead of
// them. A few rows into many (a poll's rows into the table) take a binary search each for their
// places, count·log(rows) comparisons in place of the rows+count of a linear merge; the rows
// between two places then move up once.
template <typename Before>
void merge_sorted_tail(std::vector<std::uint32_t>& order, std::size_t count, const Before& before) {
    count = std::min(count, order.size());
    const std::size_t old = order.size() - count;
    if (count == 0 || old == 0) return;
    const auto begin = order.begin();
    if (count * static_cast<std::size_t>(std::bit_width(old)) >= old) {
        std::inplace_merge(begin, begin + static_cast<std::ptrdiff_t>(old), order.end(), before);
        return;
    }
    const std::vector<std::uint32_t> tail(begin + static_cast<std::ptrdiff_t>(old), order.end());
    std::vector<std::size_t> places(count);
    std::size_t low = 0;
    for (std::size_t i = 0; i < count; ++i) {
        low = static_cast<std::size_t>(std::upper_bound(begin + static_cast<std::ptrdiff_t>(low),
                                                        begin + static_cast<std::ptrdiff_t>(old), tail[i], before) -
                                       begin);
        places[i] = low;
    }
    // From the back: the old rows from places[i] on move up by the i + 1 new rows before them.
    std::size_t end = old;
    for (std::size_t i = count; i-- > 0;) {
        std::move_backward(begin + static_cast<std::ptrdiff_t>(places[i]), begin + static_cast<std::ptrdiff_t>(end),
                           begin + static_cast<std::ptrdiff_t>(end + i + 1));
        order[places[i] + i] = tail[i];
        end = places[i];
    }
}

}  // namespace

ResultOrder::ResultOrder(const ResultList& rows) : rows_(rows) {}

void ResultOrder::extend_keys(int column) {
    if (text_keys_.column() != column)
        text_keys_.reset(
            column, [this, column](std::size_t row) -> const std::string& { return text_field(rows_[row], column); });
    text_keys_.extend(rows_.size());
}

void ResultOrder::extend_numbers(int column) {
    if (numbered_column_ != column) {
        numbers_.clear();
        numbered_column_ = column;
    }
    // Block by block: a row looked up by its index costs a search of the blocks, and a sort
    // compares each row many times.
    std::size_t index = 0;
    numbers_.reserve(rows_.size());
    for (const std::vector<ResultRow>& block : rows_.blocks()) {
        if (index + block.size() <= numbers_.size()) {
            index += block.size();
            continue;
        }
        for (const ResultRow& row : block) {
            if (index++ >= numbers_.size()) numbers_.push_back(number_field(row, column));
        }
    }
}

void ResultOrder::extend_folded() {
    if (folded_.size() >= rows_.size()) return;
    std::vector<const ResultRow*> added;
    added.reserve(rows_.size() - folded_.size());
    for (std::size_t i = folded_.size(); i < rows_.size(); ++i) added.push_back(&rows_[i]);
    folded_.extend(added);
}

bool ResultOrder::passes(std::size_t index) const { return needle_.empty() || folded_.holds(index, needle_); }

bool ResultOrder::comes_before(std::uint32_t a, std::uint32_t b) {
    int compared = 0;
    if (is_number_column(sort_column_)) {
        const std::int64_t x = numbers_[a];
        const std::int64_t y = numbers_[b];
        compared = x < y ? -1 : x > y ? 1 : 0;
    } else {
        compared = text_keys_.compare(a, b);
    }
    if (sort_order_ == Qt::DescendingOrder) compared = -compared;
    return compared != 0 ? compared < 0 : a < b;
}

void ResultOrder::sort_indices(std::vector<std::uint32_t>& indices) {
    if (!sorted()) {
        std::sort(indices.begin(), indices.end());
        return;
    }
    const bool descending = sort_order_ == Qt::DescendingOrder;
    if (!is_number_column(sort_column_)) {
        extend_keys(sort_column_);
        text_keys_.sort(indices, descending);
        return;
    }
    extend_numbers(sort_column_);
    std::vector<NumberedRow> numbered;
    numbered.reserve(indices.size());
    for (const std::uint32_t index : indices) numbered.push_back({numbers_[index], index});
    std::sort(numbered.begin(), numbered.end(), [descending](const NumberedRow& x, const NumberedRow& y) {
        if (x.number != y.number) return descending ? x.number > y.number : x.number < y.number;
        return x.row < y.row;
    });
    for (std::size_t i = 0; i < numbered.size(); ++i) indices[i] = numbered[i].row;
}

void ResultOrder::update_sorted_all() {
    if (sorted_column_ != sort_column_ || sorted_order_ != sort_order_) {
        sorted_all_.clear();
        sorted_column_ = sort_column_;
        sorted_order_ = sort_order_;
    }
    const std::size_t had = sorted_all_.size();
    if (had >= rows_.size()) return;
    std::vector<std::uint32_t> added;
    added.reserve(rows_.size() - had);
    for (std::size_t i = had; i < rows_.size(); ++i) added.push_back(static_cast<std::uint32_t>(i));
    sort_indices(added);
    sorted_all_.insert(sorted_all_.end(), added.begin(), added.end());
    merge_sorted_tail(sorted_all_, added.size(),
                      [this](std::uint32_t a, std::uint32_t b) { return comes_before(a, b); });
}

void ResultOrder::rebuild() {
    shown_.clear();
    if (!arranged()) return;
    if (filtered()) extend_folded();
    shown_.reserve(rows_.size());
    if (sorted()) {
        update_sorted_all();
        if (!filtered()) {
            shown_ = sorted_all_;
            return;
        }
        for (const std::uint32_t index : sorted_all_)
            if (passes(index)) shown_.push_back(index);
        return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (passes(i)) shown_.push_back(static_cast<std::uint32_t>(i));
    }
}

void ResultOrder::set_sort(int column, Qt::SortOrder order) {
    sort_column_ = column;
    sort_order_ = column == 0 ? Qt::AscendingOrder : order;
    rebuild();
}

void ResultOrder::set_filter(const QString& text) {
    const std::string previous = needle_;
    filter_text_ = text;
    needle_ = FoldedRowTexts::fold_filter(text.toStdString());
    if (!previous.empty() && !needle_.empty() && needle_.find(previous) != std::string::npos) {
        // A longer text keeps a part of the rows shown, in their order.
        std::erase_if(shown_, [this](std::uint32_t index) { return !passes(index); });
        return;
    }
    rebuild();
}

std::vector<std::uint32_t> ResultOrder::arriving(std::size_t first) {
    if (filtered()) extend_folded();
    std::vector<std::uint32_t> added;
    for (std::size_t i = first; i < rows_.size(); ++i) {
        if (passes(i)) added.push_back(static_cast<std::uint32_t>(i));
    }
    sort_indices(added);
    return added;
}

void ResultOrder::append_shown(const std::vector<std::uint32_t>& indices) {
    shown_.insert(shown_.end(), indices.begin(), indices.end());
}

void ResultOrder::merge_tail(std::size_t count) {
    merge_sorted_tail(shown_, count, [this](std::uint32_t a, std::uint32_t b) { return comes_before(a, b); });
}

void ResultOrder::rows_cleared() {
    shown_.clear();
    text_keys_.reset(-1, {});
    numbers_.clear();
    numbered_column_ = -1;
    folded_.clear();
    sorted_all_.clear();
}

}  // namespace quorvane
