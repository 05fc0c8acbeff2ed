// Walking a spreadsheet's tables as the content part's events go by: rows, repeated cells, texts and comments.
#include "search/ods/ods_sheet_walker.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "base/read_failure.hpp"
#include "search/odf/odf_names.hpp"
#include "search/sheet/cell_ref.hpp"

namespace quorvane {

namespace {

// Counts beyond this are all "past the sheet's end"; keeping them below it keeps sums exact.
constexpr std::uint64_t MAX_COUNT = std::uint64_t{1} << 40;

// A repeat count as written ("3"): 1 when absent, zero or not a decimal number.
std::uint64_t repeat_count(std::string_view text) {
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 1;
        value = std::min(value * 10 + static_cast<std::uint64_t>(c - '0'), MAX_COUNT);
    }
    return value == 0 ? 1 : value;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace

OdsSheetWalker::OdsSheetWalker(UnitSink& out, OdsReadState& state, std::uint64_t max_repeated)
    : OdfBodyWalker(OdfBody::spreadsheet),
      state_(state),
      max_repeated_(max_repeated),
      repeats_left_(max_repeated),
      places_(std::string_view(), out) {}

void OdsSheetWalker::plain_cell(int depth, std::string_view repeated, std::string_view value_type,
                                std::string_view string_value, const std::optional<std::string_view>& paragraph) {
    // The calls the cell's events make: enter, the paragraph's, leave.
    start_cell(depth, repeated, value_type, string_value);
    // The paragraph's text counts only when the cell is text without a string value; else
    // end_cell leaves it aside, and the next start_cell clears it.
    if (paragraph && cell_is_text_ && string_value_.empty()) {
        if (OdfText* const text = open_paragraph(depth + 1)) {
            text->characters(*paragraph);
            close_paragraph(depth + 1);
        }
    }
    leave(depth);
}

OdfBodyWalker::Entry OdsSheetWalker::enter(const XmlStartTag& tag) {
    const int depth = tag.depth;
    if (cell_depth_ != 0) {
        if (annotation_depth_ == 0 && odf::is_annotation(tag.uri, tag.local)) {
            annotation_depth_ = depth;
            cell_.has_comment = true;
            comment_.clear();
            return Entry::walk;
        }
        // Shapes anchored in the cell, and tables inside it, are not its value.
        return tag.uri == odf::DRAW || tag.uri == odf::TABLE ? Entry::skip : Entry::walk;
    }
    if (row_depth_ != 0) {
        if (depth == row_depth_ + 1 && tag.uri == odf::TABLE &&
            (tag.local == "table-cell" || tag.local == "covered-table-cell")) {
            start_cell(depth, tag.attributes.value(odf::TABLE, "number-columns-repeated"),
                       tag.attributes.value(odf::OFFICE, "value-type"),
                       tag.attributes.value(odf::OFFICE, "string-value"));
            return Entry::walk;
        }
        return Entry::skip;
    }
    if (table_depth_ != 0) {
        if (tag.uri == odf::TABLE) {
            if (tag.local == "table-row") {
                start_row(tag);
                return Entry::walk;
            }
            if (tag.local == "table-header-rows" || tag.local == "table-row-group" || tag.local == "table-rows")
                return Entry::walk;
        }
        return Entry::skip;  // columns, shapes, named ranges...
    }
    if (depth == 4 && tag.uri == odf::TABLE && tag.local == "table") {
        table_depth_ = depth;
        title_ = tag.attributes.value(odf::TABLE, "name");
        state_.sheet = title_;
        places_.start_sheet(title_);
        next_row_ = 1;
        return Entry::walk;
    }
    return Entry::skip;
}

void OdsSheetWalker::leave(int depth) {
    if (depth == annotation_depth_) {
        annotation_depth_ = 0;
        cell_.comment = comment_.take();
    } else if (depth == cell_depth_) {
        cell_depth_ = 0;
        end_cell();
    } else if (depth == row_depth_) {
        row_depth_ = 0;
        end_row();
    } else if (depth == table_depth_) {
        table_depth_ = 0;
        state_.sheet.reset();
    }
}

OdfText* OdsSheetWalker::open_paragraph(int /*depth*/) {
    OdfText* const text = annotation_depth_ != 0 ? &comment_ : cell_depth_ != 0 ? &cell_text_ : nullptr;
    if (text != nullptr) text->begin_paragraph("\n");
    return text;
}

void OdsSheetWalker::start_row(const XmlStartTag& tag) {
    row_depth_ = tag.depth;
    row_ = next_row_;
    rows_ = repeat_count(tag.attributes.value(odf::TABLE, "number-rows-repeated"));
    next_row_ = saturating_add(row_, rows_);
    next_column_ = 1;
    held_.clear();
}

void OdsSheetWalker::start_cell(int depth, std::string_view repeated, std::string_view value_type,
                                std::string_view string_value) {
    cell_depth_ = depth;
    cell_ = HeldCell{};
    cell_.column = next_column_;
    cell_.columns = repeat_count(repeated);
    next_column_ = saturating_add(next_column_, cell_.columns);
    cell_is_text_ = value_type == "string" || value_type.empty();
    // A formula's text result; plain text cells hold their text in paragraphs only.
    string_value_ = string_value;
    cell_text_.clear();
}

void OdsSheetWalker::end_cell() {
    if (cell_is_text_) cell_.text = string_value_.empty() ? cell_text_.take() : std::move(string_value_);
    // An empty cell costs nothing, however many columns it stands for.
    if (cell_.text.empty() && !cell_.has_comment) return;
    if (rows_ == 1) {
        add_places(row_, cell_);
    } else {
        held_.push_back(std::move(cell_));
    }
}

// A repeated row's cells, once for each row it stands for.
void OdsSheetWalker::end_row() {
    if (held_.empty()) return;
    const std::uint64_t last = std::min(row_ + rows_ - 1, std::uint64_t{MAX_SHEET_ROWS});
    if (row_ > last) beyond_the_sheet();
    for (std::uint64_t row = row_; row <= last; ++row)
        for (const HeldCell& cell : held_) add_places(row, cell);
}

// The places of `cell` in `row`: for each column it stands for, its text, then its comment.
void OdsSheetWalker::add_places(std::uint64_t row, const HeldCell& cell) {
    if (row > MAX_SHEET_ROWS || cell.column > MAX_SHEET_COLUMNS) beyond_the_sheet();
    const std::uint64_t last = std::min(cell.column + cell.columns - 1, std::uint64_t{MAX_SHEET_COLUMNS});
    for (std::uint64_t column = cell.column; column <= last; ++column) {
        if (row != row_ || column != cell.column) {
            if (repeats_left_ == 0)
                throw ReadFailure(
                    ProblemKind::over_limit,
                    "repeated cells stand for more than " + std::to_string(max_repeated_) + " further cells with text");
            --repeats_left_;
        }
        const CellPosition position{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column)};
        // Texts and titles come from the XML parser, which delivers well-formed UTF-8 only.
        if (!cell.text.empty()) places_.add_cell(position, cell.text, true);
        if (cell.has_comment) places_.add_comment(position, cell.comment, true);
    }
}

void OdsSheetWalker::beyond_the_sheet() {
    throw std::runtime_error("a cell with text or a comment lies beyond the sheet's last row or column (XFD1048576)");
}

}  // namespace quorvane
