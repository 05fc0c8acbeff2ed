// One sheet's place labels, and its separate comments merged into the cells' reading order.
#include "search/sheet/sheet_places.hpp"

#include "search/match/place_labels.hpp"

namespace quorvane {

// Labels the cells and comments of a sheet and passes them to the sink, weaving a sorted list of
// separate comments between the cells. A cursor into that list moves only forward, so each comment
// is handed over once. For reading order, a caller goes through the cells in order: comments
// before the cell, its text, then comments through it. Comments beyond the last position given are
// not handed over.
SheetPlaces::SheetPlaces(std::string_view title, UnitSink& out, std::span<const CellComment> comments,
                         bool comments_valid)
    : out_(out), comments_(comments), comments_valid_(comments_valid) {
    start_sheet(title);
}

void SheetPlaces::start_sheet(std::string_view title) {
    location_.assign(title);
    location_ += '!';
    // Everything up to here stays in the label until the next sheet starts; add() rewrites only
    // what follows.
    prefix_ = location_.size();
}

void SheetPlaces::add_comments_before(CellPosition position) {
    while (next_comment_ < comments_.size() && comments_[next_comment_].position < position) {
        const CellComment& comment = comments_[next_comment_++];
        add(comment.position, true, comment.text, comments_valid_);
    }
}

void SheetPlaces::add_comments_through(CellPosition position) {
    // "Not after" rather than "before": at B2 a comment on B2 is handed over too, while one on C2
    // waits.
    while (next_comment_ < comments_.size() && !(position < comments_[next_comment_].position)) {
        const CellComment& comment = comments_[next_comment_++];
        add(comment.position, true, comment.text, comments_valid_);
    }
}

void SheetPlaces::add_cell(CellPosition position, std::string_view text, bool valid) {
    add(position, false, text, valid);
}

void SheetPlaces::add_comment(CellPosition position, std::string_view text, bool valid) {
    add(position, true, text, valid);
}

void SheetPlaces::add(CellPosition position, bool comment, std::string_view text, bool valid) {
    // Cuts off the previous place's coordinate and suffix, so the title is not copied again for
    // each cell.
    location_.resize(prefix_);
    append_coordinate(location_, position);
    if (comment) location_ += place_label::CELL_COMMENT_SUFFIX;
    if (valid) {
        out_.add_valid_unit(location_, text);
    } else {
        out_.add_unit(location_, text);
    }
}

}  // namespace quorvane
