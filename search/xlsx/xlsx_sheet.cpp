// Walking a worksheet's cells in reading order as its part streams by, and merging its comments.
#include "search/xlsx/xlsx_sheet.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/diagnostics.hpp"
#include "base/unicode_text.hpp"
#include "search/xml/xml_stream.hpp"

namespace quorvane {

namespace {

enum class TextKind { none, shared, inline_string, formula_result };

TextKind text_kind(std::string_view type) {
    if (type == "s") return TextKind::shared;
    if (type == "inlineStr") return TextKind::inline_string;
    if (type == "str") return TextKind::formula_result;
    return TextKind::none;  // "n" (the default), "b", "e", "d": never text
}

std::string_view trim_xml_space(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// A shared string index as written ("12"), or nothing when it is not one.
std::optional<std::size_t> parse_shared_index(std::string_view digits) {
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    std::size_t index = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    return index;
}

// Why a shared string value (trimmed) names no string of the table.
std::string shared_index_damage(std::string_view digits, const SharedStrings& strings) {
    const std::optional<std::size_t> index = parse_shared_index(digits);
    if (!index) return "invalid shared string index " + quoted(digits);
    return "shared string index " + std::to_string(*index) + " is beyond the table's " +
           std::to_string(strings.size()) + " strings";
}

// What a text cell's value turned out to be once its element was read.
enum class ValueKind : std::uint8_t {
    none,        // no stored value: no place
    shared,      // `value` is an index into the shared string table
    text,        // the text at [value, value + length) of the walk's texts
    bad_shared,  // the shared string index at [value, value + length) of the texts is damage
};

// A cell whose type says it may hold text. Its place is added only when its turn in reading
// order comes, so a cell's damage surfaces after the places before it. Offsets into the walk's
// texts fit 32 bits: the texts come from one part, which inflates to at most MAX_ENTRY_BYTES
// (even UTF-16 text grows by half at most as UTF-8).
struct TextCell {
    CellPosition position;
    std::uint32_t value = 0;
    std::uint32_t length = 0;
    ValueKind kind = ValueKind::none;
};

// The text cells of a sheet in reading order, gathered from the part's events, and where the
// walk stopped on damage. The texts are kept; the markup around them is not.
class SheetWalk final : public XmlEvents {
public:
    explicit SheetWalk(const SharedStrings& strings) : strings_(strings) {}

    std::deque<TextCell> cells;         // grows without holding two copies of itself
    std::string texts;                  // inline strings, formula results, damaged indexes
    std::optional<std::string> damage;  // why the walk stopped early
    CellPosition read_through{0, 0};    // every place up to this one was read before the damage
    bool in_order = true;               // rows and cells came in reading order

    void start_element(const XmlStartTag& tag) override {
        if (damage) return;  // the rest of the part is only checked for well-formedness
        if (tag.depth == 2) {
            // Only the first <sheetData> holds the cells.
            if (!seen_sheet_data_ && tag.local == "sheetData") seen_sheet_data_ = in_sheet_data_ = true;
        } else if (tag.depth == 3) {
            if (in_sheet_data_ && tag.local == "row") start_row(tag.attributes);
        } else if (tag.depth == 4) {
            if (in_row_ && tag.local == "c") start_cell(tag.attributes);
        } else if (in_cell_) {
            start_in_cell(tag);
        }
    }

    void end_element(int depth) override {
        if (damage) return;
        if (depth == 2) {
            in_sheet_data_ = false;
        } else if (depth == 3) {
            // Rows come in order, so with this row ended everything up to its end was read.
            if (in_row_) read_through = std::max(read_through, CellPosition{row_number_, MAX_SHEET_COLUMNS});
            in_row_ = false;
        } else if (depth == 4) {
            if (in_cell_) cells.push_back(cell_);
            in_cell_ = false;
        } else if (in_cell_) {
            end_in_cell(depth);
        }
    }

    void text(std::string_view piece, int depth) override {
        if (!in_cell_) return;
        if (collector_.active()) {
            collector_.text(piece, depth);
        } else if (index_depth_ != 0 && depth == index_depth_) {
            index_text_.append(piece);
        }
    }

private:
    void start_row(const XmlAttributes& attributes) {
        // A row without "r" follows the one before it.
        if (const std::string_view r = attributes.value("r"); !r.empty()) {
            const std::optional<std::uint32_t> parsed = parse_row_number(r);
            if (!parsed) {
                damage = "invalid row number " + quoted(r);
                return;
            }
            row_number_ = *parsed;
        } else if (row_number_ < MAX_SHEET_ROWS) {
            ++row_number_;
        } else {
            damage = "more rows than a sheet holds";
            return;
        }
        // Rows come in order, so the rows above this one have all been read.
        read_through = std::max(read_through, CellPosition{row_number_ - 1, MAX_SHEET_COLUMNS});
        // A cell without "r" stands right of the cell before it (the first at column A).
        cursor_ = CellPosition{row_number_, 0};
        in_row_ = true;
    }

    void start_cell(const XmlAttributes& attributes) {
        if (const std::string_view r = attributes.value("r"); !r.empty()) {
            const std::optional<CellPosition> parsed = parse_cell_reference(r);
            if (!parsed) {
                damage = "invalid cell reference " + quoted(r);
                return;
            }
            cursor_ = *parsed;
        } else if (cursor_.column < MAX_SHEET_COLUMNS) {
            ++cursor_.column;
        } else {
            damage = "more cells in row " + std::to_string(row_number_) + " than a row holds";
            return;
        }
        if (!(previous_ < cursor_)) in_order = false;
        previous_ = cursor_;
        read_through = std::max(read_through, cursor_);
        kind_ = text_kind(attributes.value("t"));
        if (kind_ == TextKind::none) return;
        in_cell_ = true;
        value_seen_ = false;
        cell_ = TextCell{cursor_};
    }

    // The value is the cell's first <v> (a shared string index or a formula's text result) or
    // its first <is> (an inline string); anything else in the cell is not its value.
    void start_in_cell(const XmlStartTag& tag) {
        if (collector_.active()) {
            collector_.start_element(tag.local, tag.depth);
            return;
        }
        if (tag.depth != 5 || value_seen_) return;
        const bool is_v = tag.local == "v";
        if (kind_ == TextKind::shared && is_v) {
            index_depth_ = tag.depth;
            index_text_.clear();
        } else if (kind_ == TextKind::formula_result && is_v) {
            cell_.value = static_cast<std::uint32_t>(texts.size());
            collector_.begin_text(tag.depth, texts);
        } else if (kind_ == TextKind::inline_string && tag.local == "is") {
            cell_.value = static_cast<std::uint32_t>(texts.size());
            collector_.begin_item(tag.depth, texts);
        } else {
            return;
        }
        value_seen_ = true;
    }

    void end_in_cell(int depth) {
        if (collector_.active()) {
            if (collector_.end_element(depth)) {
                cell_.kind = ValueKind::text;
                cell_.length = static_cast<std::uint32_t>(texts.size() - cell_.value);
            }
            return;
        }
        if (depth != index_depth_) return;
        index_depth_ = 0;
        const std::string_view digits = trim_xml_space(index_text_);
        const std::optional<std::size_t> index = parse_shared_index(digits);
        if (index && *index < strings_.size()) {
            // The table holds fewer strings than a part has bytes, so an index in it fits.
            cell_.kind = ValueKind::shared;
            cell_.value = static_cast<std::uint32_t>(*index);
            return;
        }
        cell_.kind = ValueKind::bad_shared;
        cell_.value = static_cast<std::uint32_t>(texts.size());
        cell_.length = static_cast<std::uint32_t>(digits.size());
        texts.append(digits);
    }

    const SharedStrings& strings_;
    bool seen_sheet_data_ = false;
    bool in_sheet_data_ = false;  // inside the first <sheetData>
    bool in_row_ = false;         // inside one of its rows
    std::uint32_t row_number_ = 0;
    CellPosition cursor_{0, 0};
    CellPosition previous_{0, 0};  // every real cell lies after it
    bool in_cell_ = false;         // inside a text cell, which `cell_` describes
    TextKind kind_ = TextKind::none;
    TextCell cell_;
    bool value_seen_ = false;  // the cell's value element was met
    int index_depth_ = 0;      // of the open <v> of a shared string cell, 0 when none
    std::string index_text_;
    RichTextCollector collector_;
};

// The comments of a comments part: each <comment> of the root's first <commentList>.
class CommentsWalk final : public XmlEvents {
public:
    explicit CommentsWalk(std::string_view part) : part_(part) {}

    std::vector<CellComment> comments;
    std::optional<std::string> damage;  // the first bad reference

    void start_element(const XmlStartTag& tag) override {
        if (damage) return;
        if (collector_.active()) {
            collector_.start_element(tag.local, tag.depth);
        } else if (tag.depth == 2) {
            if (!seen_list_ && tag.local == "commentList") seen_list_ = in_list_ = true;
        } else if (tag.depth == 3) {
            if (in_list_ && tag.local == "comment") start_comment(tag.attributes);
        } else if (tag.depth == 4) {
            // The comment's first <text> holds its text.
            if (in_comment_ && !text_seen_ && tag.local == "text") {
                text_seen_ = true;
                collector_.begin_item(tag.depth, text_);
            }
        }
    }

    void end_element(int depth) override {
        if (damage) return;
        if (collector_.active()) {
            collector_.end_element(depth);
        } else if (depth == 2) {
            in_list_ = false;
        } else if (depth == 3 && in_comment_) {
            comments.push_back(CellComment{position_, std::move(text_)});
            text_.clear();
            in_comment_ = false;
        }
    }

    void text(std::string_view piece, int depth) override { collector_.text(piece, depth); }

private:
    void start_comment(const XmlAttributes& attributes) {
        std::string_view reference = attributes.value("ref");
        // A comment anchored on a range belongs to the range's first cell.
        reference = reference.substr(0, reference.find(':'));
        const std::optional<CellPosition> position = parse_cell_reference(reference);
        if (!position) {
            damage = part_ + ": invalid comment reference " + quoted(reference);
            return;
        }
        position_ = *position;
        in_comment_ = true;
        text_seen_ = false;
    }

    std::string part_;
    bool seen_list_ = false;
    bool in_list_ = false;
    bool in_comment_ = false;
    bool text_seen_ = false;
    CellPosition position_;
    std::string text_;
    RichTextCollector collector_;
};

// Adds the walked cells and the comments to `out` in reading order, then throws the walk's
// damage if any.
void add_places(const SheetWalk& walk, std::string_view title, const SharedStrings& strings,
                const std::vector<CellComment>& comments, UnitSink& out) {
    // After damage, only the comments on places read before it come before it.
    const CellPosition comment_limit = walk.damage ? walk.read_through
                                                   : CellPosition{std::numeric_limits<std::uint32_t>::max(),
                                                                  std::numeric_limits<std::uint32_t>::max()};

    // A comment's text, its escapes decoded, is left to the sink's own check.
    SheetPlaces places(title, out, comments, false);

    // Shared strings are checked as UTF-8 once for the table, and the walk's texts once for the
    // sheet: they are made of whole characters (expat's, or escapes decoded whole), so a cell's
    // stretch of a sound buffer is sound. With a sound title, each cell's location and text are
    // then known sound.
    const std::string_view texts = walk.texts;
    const bool title_valid = is_valid_utf8(title);
    const bool shared_valid = title_valid && strings.all_valid_utf8();
    const bool texts_valid = title_valid && is_valid_utf8(texts);
    for (const TextCell& cell : walk.cells) {
        places.add_comments_before(cell.position);
        std::optional<std::string_view> text;
        switch (cell.kind) {
            case ValueKind::none:
                break;
            case ValueKind::shared:
                text = strings.at(cell.value);
                break;
            case ValueKind::text:
                text = texts.substr(cell.value, cell.length);
                break;
            case ValueKind::bad_shared:
                throw std::runtime_error(shared_index_damage(texts.substr(cell.value, cell.length), strings));
        }
        if (text) places.add_cell(cell.position, *text, cell.kind == ValueKind::shared ? shared_valid : texts_valid);
        places.add_comments_through(cell.position);
    }
    places.add_comments_through(comment_limit);
    if (walk.damage) throw std::runtime_error(*walk.damage);
}

}  // namespace

std::vector<CellComment> read_comments_part(const ZipArchive& archive, std::string_view part) {
    CommentsWalk walk(part);
    stream_xml_part(archive, part, walk);
    if (walk.damage) throw std::runtime_error(*walk.damage);
    return std::move(walk.comments);
}

void add_worksheet_units(const ZipArchive& archive, std::string_view part, std::string_view title,
                         const SharedStrings& strings, const std::vector<CellComment>& comments, UnitSink& out) {
    SheetWalk walk(strings);
    // The whole part is parsed before any place is added: a part that is not well-formed adds
    // nothing, wherever its fault lies.
    stream_xml_part(archive, part, walk);
    // Writers store rows and cells in reading order; a file that does not is put in order.
    if (!walk.damage && !walk.in_order) order_and_keep_last(walk.cells);
    add_places(walk, title, strings, comments, out);
}

}  // namespace quorvane
