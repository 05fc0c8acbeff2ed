// The places of one sheet, shared by the XLSX, XLS and ODS readers: a cell's text and its comment
// under "{title}!{coordinate}" labels, and the comments merged into the cells' reading order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/match/unit_sink.hpp"
#include "search/sheet/cell_ref.hpp"

namespace quorvane {

// A cell comment: the cell it belongs to and its text.
struct CellComment {
    CellPosition position;
    std::string text;
};

// Puts entries with a `position` (cells, comments) into reading order, row by row and each row
// left to right. Of several entries for one cell the last one stands, as for a cell written twice.
template <typename Entries>
void order_and_keep_last(Entries& entries) {
    using Entry = typename Entries::value_type;
    const auto by_position = [](const Entry& a, const Entry& b) { return a.position < b.position; };
    std::stable_sort(entries.begin(), entries.end(), by_position);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries[i + 1].position == entries[i].position) continue;
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
}

// Hands one sheet's places to `out`: "{title}!{coordinate}" with a cell's text and
// "{title}!{coordinate} コメント" with its comment. Comments kept apart from the cells (XLSX's
// comments parts, XLS's notes) are given in reading order at construction and handed over
// between the cells, each right after its cell's text, or where its cell would stand when the
// cell has none. `valid` flags say that a label's title and a text are known to be UTF-8.
class SheetPlaces {
public:
    // `comments` in reading order (order_and_keep_last); they must outlive this object.
    SheetPlaces(std::string_view title, UnitSink& out, std::span<const CellComment> comments = {},
                bool comments_valid = true);

    // Starts another sheet, without separate comments (ODS, whose comments stand in their cells).
    void start_sheet(std::string_view title);

    // The separate comments on cells before `position` in reading order not handed over yet.
    void add_comments_before(CellPosition position);
    // The same, the comment on `position` itself included.
    void add_comments_through(CellPosition position);

    // A cell's text, and a comment held in its cell.
    void add_cell(CellPosition position, std::string_view text, bool valid);
    void add_comment(CellPosition position, std::string_view text, bool valid);

private:
    void add(CellPosition position, bool comment, std::string_view text, bool valid);

    UnitSink& out_;
    std::string location_;  // the title and '!', then the coordinate of the place last added
    std::size_t prefix_ = 0;
    std::span<const CellComment> comments_;
    std::size_t next_comment_ = 0;
    bool comments_valid_;
};

}  // namespace quorvane
