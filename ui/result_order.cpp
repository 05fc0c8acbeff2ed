// The result table's order and filter: sort keys, folded texts, the merge of arriving rows.
#include "ui/result_order.hpp"

#include <QLocale>
#include <algorithm>
#include <string_view>

#include "search/match/text_fold.hpp"

namespace quorvane {

namespace {

constexpr MatchOptions LETTER_CASE_IGNORED{true, false, false};
// Between the folded fields, so that a filter text never matches across two of them.
constexpr char FIELD_SEPARATOR = '\x1f';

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

}  // namespace

ResultOrder::ResultOrder(const ResultList& rows) : rows_(rows), collator_(QLocale(QLocale::Japanese, QLocale::Japan)) {
    // "行9" before "行10", page 2 before page 10.
    collator_.setNumericMode(true);
}

void ResultOrder::extend_keys(int column) {
    if (keyed_column_ != column) {
        text_keys_.clear();
        keyed_column_ = column;
    }
    text_keys_.reserve(rows_.size());
    for (std::size_t i = text_keys_.size(); i < rows_.size(); ++i) {
        const std::string& text = text_field(rows_[i], column);
        // The rows of one file follow each other with the same name and path: one key serves them.
        if (i > 0 && text == text_field(rows_[i - 1], column)) {
            text_keys_.push_back(text_keys_.back());
        } else {
            text_keys_.push_back(collator_.sortKey(QString::fromStdString(text)));
        }
    }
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
    folded_.reserve(rows_.size());
    for (std::size_t i = folded_.size(); i < rows_.size(); ++i) {
        const ResultRow& row = rows_[i];
        // The file name is the path's last component: the path holds whatever the name holds.
        std::string folded;
        folded.reserve(row.location.size() + row.preview.size() + row.path.size() + 2);
        append_folded(row.location, LETTER_CASE_IGNORED, folded);
        folded.push_back(FIELD_SEPARATOR);
        append_folded(row.preview, LETTER_CASE_IGNORED, folded);
        folded.push_back(FIELD_SEPARATOR);
        append_folded(row.path, LETTER_CASE_IGNORED, folded);
        folded_.push_back(std::move(folded));
    }
}

bool ResultOrder::passes(std::size_t index) const {
    return needle_.empty() || std::string_view(folded_[index]).find(needle_) != std::string_view::npos;
}

bool ResultOrder::comes_before(std::uint32_t a, std::uint32_t b) const {
    int compared = 0;
    if (is_number_column(sort_column_)) {
        const std::int64_t x = numbers_[a];
        const std::int64_t y = numbers_[b];
        compared = x < y ? -1 : x > y ? 1 : 0;
    } else {
        compared = text_keys_[a].compare(text_keys_[b]);
    }
    if (sort_order_ == Qt::DescendingOrder) compared = -compared;
    return compared != 0 ? compared < 0 : a < b;
}

void ResultOrder::sort_indices(std::vector<std::uint32_t>& indices) {
    if (!sorted()) {
        std::sort(indices.begin(), indices.end());
        return;
    }
    if (is_number_column(sort_column_)) {
        extend_numbers(sort_column_);
    } else {
        extend_keys(sort_column_);
    }
    std::sort(indices.begin(), indices.end(), [this](std::uint32_t a, std::uint32_t b) { return comes_before(a, b); });
}

void ResultOrder::rebuild() {
    shown_.clear();
    if (!arranged()) return;
    if (filtered()) extend_folded();
    shown_.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (passes(i)) shown_.push_back(static_cast<std::uint32_t>(i));
    }
    sort_indices(shown_);
}

void ResultOrder::set_sort(int column, Qt::SortOrder order) {
    sort_column_ = column;
    sort_order_ = column == 0 ? Qt::AscendingOrder : order;
    rebuild();
}

void ResultOrder::set_filter(const QString& text) {
    const std::string previous = needle_;
    filter_text_ = text;
    needle_ = fold_text(text.toStdString(), LETTER_CASE_IGNORED);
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
    const auto middle = shown_.end() - static_cast<std::ptrdiff_t>(std::min(count, shown_.size()));
    std::inplace_merge(shown_.begin(), middle, shown_.end(),
                       [this](std::uint32_t a, std::uint32_t b) { return comes_before(a, b); });
}

void ResultOrder::rows_cleared() {
    shown_.clear();
    text_keys_.clear();
    keyed_column_ = -1;
    numbers_.clear();
    numbered_column_ = -1;
    folded_.clear();
}

}  // namespace quorvane
