// Parsing and writing spreadsheet cell references, bounded by the worksheet's size.
#include "search/sheet/cell_ref.hpp"

namespace quorvane {

// Turns references such as "AB12" into row and column numbers and back. parse_cell_reference reads
// the letters as a base-26 number and leaves what follows them, after an optional dollar sign, to
// parse_row_number. That accepts digits only, so trailing text fails the whole reference.
// append_coordinate goes the other way and checks no sheet limits.
std::optional<std::uint32_t> parse_row_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint32_t row = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        row = row * 10 + static_cast<std::uint32_t>(c - '0');
        if (row > MAX_SHEET_ROWS) return std::nullopt;  // also stops any overflow
    }
    if (row == 0) return std::nullopt;
    return row;
}

std::optional<CellPosition> parse_cell_reference(std::string_view reference) {
    std::size_t pos = 0;
    if (pos < reference.size() && reference[pos] == '$') ++pos;
    std::uint32_t column = 0;
    std::size_t letters = 0;
    for (; pos < reference.size(); ++pos, ++letters) {
        char c = reference[pos];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') break;
        if (letters == 3) return std::nullopt;  // XFD, the last column, has three letters
        // Letters count from A = 1, with no zero digit: "AB" gives 1 * 26 + 2 = 28.
        column = column * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
    }
    // Three letters can still overshoot: "XFE" gives 16385 and is refused.
    if (letters == 0 || column > MAX_SHEET_COLUMNS) return std::nullopt;
    if (pos < reference.size() && reference[pos] == '$') ++pos;
    const std::optional<std::uint32_t> row = parse_row_number(reference.substr(pos));
    if (!row) return std::nullopt;
    return CellPosition{*row, column};
}

void append_coordinate(std::string& out, CellPosition position) {
    char letters[8];
    std::size_t count = 0;
    // Subtracting 1 allows for the missing zero digit. Letters come out last first, hence the
    // reversed copy below: 28 gives 'B', then 1 gives 'A'.
    for (std::uint32_t column = position.column; column > 0 && count < sizeof letters; column = (column - 1) / 26)
        letters[count++] = static_cast<char>('A' + (column - 1) % 26);
    while (count > 0) out += letters[--count];
    out += std::to_string(position.row);
}

}  // namespace quorvane
