// Walking a worksheet's cells in reading order and merging its comments into that order.
#include "search/xlsx_sheet.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "search/ooxml/xml_part.hpp"

namespace quorvane {

namespace {

// A cell whose type says it may hold text; its value is read only when its turn comes.
struct TextCell {
    CellPosition position;
    pugi::xml_node cell;
};

enum class TextKind { none, shared, inline_string, formula_result };

TextKind text_kind(const pugi::xml_node& cell) {
    const std::string_view type = attribute_value(cell, "t");
    if (type == "s") return TextKind::shared;
    if (type == "inlineStr") return TextKind::inline_string;
    if (type == "str") return TextKind::formula_result;
    return TextKind::none;  // "n" (the default), "b", "e", "d": never text
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out.append(text);
    out += '"';
    return out;
}

// Orders by position; of several entries for one place the last stands.
template <typename Entry>
void order_and_keep_last(std::vector<Entry>& entries) {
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

// The text cells of a sheet in reading order, and where the walk stopped on damage.
struct SheetWalk {
    std::vector<TextCell> cells;
    std::optional<std::string> damage;  // why the walk stopped early
    CellPosition read_through{0, 0};    // every place up to this one was read before the damage
};

SheetWalk walk_cells(const pugi::xml_node& sheet_data) {
    SheetWalk walk;
    bool in_order = true;
    CellPosition previous{0, 0};  // every real cell lies after it
    std::uint32_t row_number = 0;
    for (pugi::xml_node row = sheet_data.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element || local_name(row) != "row") continue;
        // A row without "r" follows the one before it.
        if (const std::string_view r = attribute_value(row, "r"); !r.empty()) {
            const std::optional<std::uint32_t> parsed = parse_row_number(r);
            if (!parsed) {
                walk.damage = "invalid row number " + quoted(r);
                return walk;
            }
            row_number = *parsed;
        } else if (row_number < MAX_SHEET_ROWS) {
            ++row_number;
        } else {
            walk.damage = "more rows than a sheet holds";
            return walk;
        }
        // Rows come in order, so the rows above this one have all been read.
        walk.read_through = std::max(walk.read_through, CellPosition{row_number - 1, MAX_SHEET_COLUMNS});
        // A cell without "r" stands right of the cell before it (the first at column A).
        CellPosition cursor{row_number, 0};
        for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling()) {
            if (cell.type() != pugi::node_element || local_name(cell) != "c") continue;
            if (const std::string_view r = attribute_value(cell, "r"); !r.empty()) {
                const std::optional<CellPosition> parsed = parse_cell_reference(r);
                if (!parsed) {
                    walk.damage = "invalid cell reference " + quoted(r);
                    return walk;
                }
                cursor = *parsed;
            } else if (cursor.column < MAX_SHEET_COLUMNS) {
                ++cursor.column;
            } else {
                walk.damage = "more cells in row " + std::to_string(row_number) + " than a row holds";
                return walk;
            }
            if (!(previous < cursor)) in_order = false;
            previous = cursor;
            walk.read_through = std::max(walk.read_through, cursor);
            if (text_kind(cell) != TextKind::none) walk.cells.push_back(TextCell{cursor, cell});
        }
        walk.read_through = std::max(walk.read_through, CellPosition{row_number, MAX_SHEET_COLUMNS});
    }
    // Writers store rows and cells in reading order; a file that does not is put in order.
    if (!in_order) order_and_keep_last(walk.cells);
    return walk;
}

std::size_t shared_string_index(const pugi::xml_node& value) {
    std::string_view digits = value.child_value();
    while (!digits.empty() &&
           (digits.front() == ' ' || digits.front() == '\t' || digits.front() == '\n' || digits.front() == '\r'))
        digits.remove_prefix(1);
    while (!digits.empty() &&
           (digits.back() == ' ' || digits.back() == '\t' || digits.back() == '\n' || digits.back() == '\r'))
        digits.remove_suffix(1);
    if (digits.empty() || digits.size() > 18) throw std::runtime_error("invalid shared string index " + quoted(digits));
    std::size_t index = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') throw std::runtime_error("invalid shared string index " + quoted(digits));
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    return index;
}

// The cell's text value, or nothing when it holds no stored value. `scratch` holds texts
// that are not in the shared string table. Throws std::runtime_error on a bad index.
std::optional<std::string_view> text_value(const pugi::xml_node& cell, const SharedStrings& strings,
                                           std::string& scratch) {
    scratch.clear();
    switch (text_kind(cell)) {
        case TextKind::shared: {
            const pugi::xml_node value = child_named(cell, "v");
            if (!value) return std::nullopt;
            const std::size_t index = shared_string_index(value);
            const std::optional<std::string_view> text = strings.at(index);
            if (!text)
                throw std::runtime_error("shared string index " + std::to_string(index) + " is beyond the table's " +
                                         std::to_string(strings.size()) + " strings");
            return text;
        }
        case TextKind::inline_string: {
            const pugi::xml_node item = child_named(cell, "is");
            if (!item) return std::nullopt;
            append_rich_text(item, scratch);
            return scratch;
        }
        case TextKind::formula_result: {
            // The stored result of the last calculation; the formula itself (<f>) is never read.
            const pugi::xml_node value = child_named(cell, "v");
            if (!value) return std::nullopt;
            append_element_text(value, scratch);
            return scratch;
        }
        case TextKind::none:
            break;
    }
    return std::nullopt;
}

}  // namespace

std::vector<CellComment> parse_comments(std::string_view bytes, std::string_view part_name) {
    std::vector<CellComment> comments;
    const pugi::xml_document document = parse_xml_part(bytes, part_name);
    const pugi::xml_node list = child_named(document.document_element(), "commentList");
    for (pugi::xml_node comment = list.first_child(); comment; comment = comment.next_sibling()) {
        if (comment.type() != pugi::node_element || local_name(comment) != "comment") continue;
        std::string_view reference = attribute_value(comment, "ref");
        // A comment anchored on a range belongs to the range's first cell.
        reference = reference.substr(0, reference.find(':'));
        const std::optional<CellPosition> position = parse_cell_reference(reference);
        if (!position)
            throw std::runtime_error(std::string(part_name) + ": invalid comment reference " + quoted(reference));
        CellComment entry{*position, {}};
        if (const pugi::xml_node text = child_named(comment, "text")) append_rich_text(text, entry.text);
        comments.push_back(std::move(entry));
    }
    return comments;
}

void order_comments(std::vector<CellComment>& comments) { order_and_keep_last(comments); }

void add_worksheet_units(const pugi::xml_document& sheet, std::string_view title, const SharedStrings& strings,
                         const std::vector<CellComment>& comments, ExtractedText& out) {
    const pugi::xml_node sheet_data = child_named(sheet.document_element(), "sheetData");
    const SheetWalk walk = walk_cells(sheet_data);
    // After damage, only the comments on places read before it come before it.
    const CellPosition comment_limit = walk.damage ? walk.read_through
                                                   : CellPosition{std::numeric_limits<std::uint32_t>::max(),
                                                                  std::numeric_limits<std::uint32_t>::max()};

    std::string location(title);
    location += '!';
    const std::size_t prefix_length = location.size();
    const auto set_location = [&](CellPosition position, bool comment) {
        location.resize(prefix_length);
        append_coordinate(location, position);
        if (comment) location += " コメント";
    };

    std::string scratch;
    auto next_comment = comments.begin();
    const auto add_comments_before = [&](CellPosition position, bool including) {
        while (next_comment != comments.end() &&
               (next_comment->position < position || (including && next_comment->position == position))) {
            set_location(next_comment->position, true);
            out.add_unit(location, next_comment->text);
            ++next_comment;
        }
    };

    for (const TextCell& cell : walk.cells) {
        add_comments_before(cell.position, false);
        if (const std::optional<std::string_view> text = text_value(cell.cell, strings, scratch)) {
            set_location(cell.position, false);
            out.add_unit(location, *text);
        }
        add_comments_before(cell.position, true);
    }
    add_comments_before(comment_limit, true);
    if (walk.damage) throw std::runtime_error(*walk.damage);
}

}  // namespace quorvane
