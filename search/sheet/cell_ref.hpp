// Spreadsheet cell references, shared by the XLSX, XLS and ODS readers: "AB12" to a row and a column number and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The size of a worksheet in the Office Open XML format: rows 1 to 1048576, columns A to XFD.
inline constexpr std::uint32_t MAX_SHEET_ROWS = 1048576;
inline constexpr std::uint32_t MAX_SHEET_COLUMNS = 16384;

// A cell's place on its sheet, both numbers counted from 1. Orders by row, then column:
// the reading order of a sheet.
struct CellPosition {
    std::uint32_t row = 0;
    std::uint32_t column = 0;

    auto operator<=>(const CellPosition&) const = default;
};

// Parses a cell reference such as "B7", "xfd1048576" or "$C$3" (letters in either case,
// optional dollar signs). Gives nothing when the text is not one cell reference or names a
// place outside the sheet (no row 0, nothing beyond row 1048576 or column XFD).
std::optional<CellPosition> parse_cell_reference(std::string_view reference);

// Parses a row number ("1" to "1048576"); gives nothing for any other text.
std::optional<std::uint32_t> parse_row_number(std::string_view text);

// Appends the coordinate of a cell, column letters then row number ("AB12"), to `out`.
void append_coordinate(std::string& out, CellPosition position);

}  // namespace quorvane
