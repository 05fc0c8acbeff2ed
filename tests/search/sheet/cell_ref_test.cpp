// Spreadsheet cell references: parsing within the sheet's bounds and writing them back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "search/sheet/cell_ref.hpp"

namespace quorvane {
namespace {

// Runs each reference through parse_cell_reference and, where a position comes back, through
// append_coordinate, so that both directions are checked against one table. Positions hold the row
// first and count from 1, and column letters count in base 26 without a zero: AA is 1*26+1 = 27
// and ZZ is 26*26+26 = 702. Dollar signs, lower case and leading zeros are accepted but not
// written back, so "$b$7" returns as "B7".
TEST(CellReference, ParsesReferencesInsideTheSheetAndWritesThemBack) {
    struct Case {
        const char* reference;
        std::optional<CellPosition> position;
        const char* written;  // the coordinate written back
    };
    const Case cases[] = {
        {"A1", CellPosition{1, 1}, "A1"},
        {"Z9", CellPosition{9, 26}, "Z9"},
        {"AA10", CellPosition{10, 27}, "AA10"},
        {"AZ1", CellPosition{1, 52}, "AZ1"},
        {"ZZ3", CellPosition{3, 702}, "ZZ3"},
        {"AAA3", CellPosition{3, 703}, "AAA3"},
        {"XFD1048576", CellPosition{1048576, 16384}, "XFD1048576"},
        {"$b$7", CellPosition{7, 2}, "B7"},
        {"C007", CellPosition{7, 3}, "C7"},
        {"XFD1048577", std::nullopt, ""},
        {"XFE1", std::nullopt, ""},
        {"AAAA1", std::nullopt, ""},
        {"A0", std::nullopt, ""},
        {"A", std::nullopt, ""},
        {"1", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"A1:B2", std::nullopt, ""},
        {"A 1", std::nullopt, ""},
        {"A-1", std::nullopt, ""},
        {"$$A1", std::nullopt, ""},
        {"A99999999999999999999", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const std::optional<CellPosition> parsed = parse_cell_reference(c.reference);
        EXPECT_EQ(parsed, c.position);
        if (parsed) {
            // Starts with text already in the string to show that the coordinate is appended and
            // what stood there is kept.
            std::string written = "S!";
            append_coordinate(written, *parsed);
            EXPECT_EQ(written, std::string("S!") + c.written);
        }
    }
}

TEST(CellReference, ReadingOrderIsRowsThenColumns) {
    // The column is larger on the left here, so a comparison that looked at columns first would
    // fail.
    EXPECT_LT((CellPosition{1, 2}), (CellPosition{2, 1}));  // B1 before A2
    EXPECT_LT((CellPosition{2, 1}), (CellPosition{2, 3}));
}

}  // namespace
}  // namespace quorvane
