// One sheet's places: cell and comment labels, and separate comments merged into the cells' reading order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/match/extracted_text.hpp"
#include "search/sheet/sheet_places.hpp"

namespace quorvane {
namespace {

struct Cell {
    CellPosition position;
    std::string text;
};

struct MergeCase {
    const char* name;
    std::vector<Cell> cells;            // in reading order
    std::vector<CellComment> comments;  // in the order a part or a stream gives them
    CellPosition limit;                 // the comments through here are handed over at the end
    std::vector<std::string> expected;  // "location=text"
};

// The places that walking `c.cells` as the XLSX and XLS readers do hands over.
std::vector<std::string> merged(MergeCase c) {
    order_and_keep_last(c.comments);
    ExtractedText out;
    SheetPlaces places("Sheet", out, c.comments);
    for (const Cell& cell : c.cells) {
        places.add_comments_before(cell.position);
        places.add_cell(cell.position, cell.text, true);
        places.add_comments_through(cell.position);
    }
    places.add_comments_through(c.limit);
    std::vector<std::string> got;
    for (std::size_t i = 0; i < out.unit_count(); ++i)
        got.push_back(std::string(out.unit_location(i)) + "=" + std::string(out.unit_text(i)));
    return got;
}

constexpr CellPosition END{UINT32_MAX, UINT32_MAX};

TEST(SheetPlaces, MergesCommentsIntoTheCellsReadingOrder) {
    const MergeCase cases[] = {
        {"a comment follows its cell's text",
         {{{1, 1}, "a"}, {{1, 2}, "b"}},
         {{{1, 1}, "note"}},
         END,
         {"Sheet!A1=a", "Sheet!A1 コメント=note", "Sheet!B1=b"}},
        {"a comment on an empty cell stands where the cell would",
         {{{1, 1}, "a"}, {{3, 1}, "c"}},
         {{{2, 5}, "between"}, {{4, 1}, "after"}},
         END,
         {"Sheet!A1=a", "Sheet!E2 コメント=between", "Sheet!A3=c", "Sheet!A4 コメント=after"}},
        {"comments are put in reading order, the last one on a cell standing",
         {{{2, 2}, "x"}},
         {{{2, 2}, "first"}, {{1, 3}, "above"}, {{2, 2}, "second"}},
         END,
         {"Sheet!C1 コメント=above", "Sheet!B2=x", "Sheet!B2 コメント=second"}},
        {"comments past the limit are left out",
         {{{1, 1}, "a"}},
         {{{1, 2}, "in"}, {{9, 1}, "out"}},
         {5, 16384},
         {"Sheet!A1=a", "Sheet!B1 コメント=in"}},
        {"no cells, only comments", {}, {{{1, 1}, "only"}}, END, {"Sheet!A1 コメント=only"}},
    };
    for (const MergeCase& c : cases) EXPECT_EQ(merged(c), c.expected) << c.name;
}

// ODS keeps each comment in its cell: the labels alone, the title changed between sheets.
TEST(SheetPlaces, CommentsHeldInTheirCellsAndAnotherSheet) {
    ExtractedText out;
    SheetPlaces places("One", out);
    places.add_cell({1, 28}, "text", true);
    places.add_comment({1, 28}, "said", true);
    places.start_sheet("Two");
    places.add_comment({1048576, 16384}, "last", true);
    ASSERT_EQ(out.unit_count(), 3u);
    EXPECT_EQ(out.unit_location(0), "One!AB1");
    EXPECT_EQ(out.unit_location(1), "One!AB1 コメント");
    EXPECT_EQ(out.unit_location(2), "Two!XFD1048576 コメント");
    EXPECT_EQ(out.unit_text(2), "last");
}

}  // namespace
}  // namespace quorvane
