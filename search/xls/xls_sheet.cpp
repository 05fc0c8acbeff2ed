// Walking a BIFF8 worksheet substream for its text cells and comments.
#include "search/xls/xls_sheet.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>

#include "base/read_failure.hpp"
#include "search/sheet/cell_ref.hpp"
#include "search/sheet/sheet_places.hpp"
#include "search/xls/biff_records.hpp"

namespace quorvane {

namespace {

// The object type of a cell comment in an OBJ record's common data (ftCmo).
constexpr std::uint16_t OBJECT_COMMENT = 0x19;
constexpr std::uint16_t SUBRECORD_COMMON = 0x15;
// A FORMULA's value field says "a string result follows in a STRING record" with these bytes.
constexpr std::uint16_t FORMULA_NOT_A_NUMBER = 0xFFFF;
constexpr std::uint8_t FORMULA_STRING_RESULT = 0;
// TXO: where the text's character count stands.
constexpr std::size_t TXO_COUNT_AT = 10;
// A worksheet holds chart substreams one level deep; more is damage.
constexpr int MAX_NESTED_SUBSTREAMS = 16;

struct TextCell {
    CellPosition position;
    std::optional<std::uint32_t> shared;  // the shared string, else the text in `texts`
    std::size_t begin = 0;
    std::size_t length = 0;
};

CellPosition position_of(std::string_view data) {
    return {std::uint32_t{biff_u16(data, 0)} + 1, std::uint32_t{biff_u16(data, 2)} + 1};
}

// What the walk of a sheet gathers before its places are handed over.
class SheetWalk {
public:
    SheetWalk(std::string_view stream, std::size_t offset, const XlsSharedStrings& strings, std::uint64_t& budget)
        : records_(stream, offset), strings_(strings), budget_(budget) {}

    // Walks to the sheet's end of file; throws at damage, leaving what came before.
    void walk() {
        const std::optional<BiffRecord> bof = records_.next();
        if (!bof || bof->type != biff::BOF) throw std::runtime_error("no BOF record where the sheet starts");
        int depth = 1;
        while (const std::optional<BiffRecord> record = records_.next()) {
            const std::uint64_t cost = 4 + record->data.size();
            if (cost > budget_)
                throw ReadFailure(ProblemKind::over_limit, "the sheets pass over the workbook stream more than twice");
            budget_ -= cost;
            if (record->type == biff::BOF) {
                if (++depth > MAX_NESTED_SUBSTREAMS) throw std::runtime_error("substreams nest too deep");
            } else if (record->type == biff::END_OF_FILE) {
                if (--depth <= 0) return;
            } else if (depth == 1) {
                take(*record);
            }
        }
        throw std::runtime_error("the sheet has no end");
    }

    std::vector<TextCell> cells;
    std::string texts;
    std::map<std::uint16_t, std::string> object_texts;  // a comment object's id to its text
    std::vector<std::pair<CellPosition, std::uint16_t>> notes;

private:
    void take(const BiffRecord& record) {
        switch (record.type) {
            case biff::LABELSST: {
                const std::uint32_t index = biff_u32(record.data, 6);
                if (index >= strings_.size())
                    throw std::runtime_error("shared string " + std::to_string(index) + " is not in the table of " +
                                             std::to_string(strings_.size()));
                cells.push_back({position_of(record.data), index, 0, 0});
                break;
            }
            case biff::LABEL:
            case biff::RSTRING:
                add_text_cell(position_of(record.data), record.data.substr(6));
                break;
            case biff::FORMULA:
                pending_formula_.reset();
                if (biff_u16(record.data, 12) == FORMULA_NOT_A_NUMBER &&
                    static_cast<std::uint8_t>(record.data[6]) == FORMULA_STRING_RESULT)
                    pending_formula_ = position_of(record.data);
                break;
            case biff::STRING:
                // A formula's text result; a STRING without its FORMULA is no cell.
                if (pending_formula_) add_text_cell(*pending_formula_, record.data);
                pending_formula_.reset();
                break;
            case biff::OBJ:
                last_comment_object_.reset();
                if (biff_u16(record.data, 0) == SUBRECORD_COMMON && biff_u16(record.data, 4) == OBJECT_COMMENT)
                    last_comment_object_ = biff_u16(record.data, 6);
                break;
            case biff::TXO:
                read_text_object(record.data);
                break;
            case biff::NOTE:
                notes.push_back({position_of(record.data), biff_u16(record.data, 6)});
                break;
            default:
                break;
        }
    }

    void add_text_cell(CellPosition position, std::string_view string_data) {
        const std::size_t begin = texts.size();
        ContinuedReader(records_.with_continues(string_data)).unicode_string(texts);
        cells.push_back({position, std::nullopt, begin, texts.size() - begin});
    }

    // A text box's text stands in the CONTINUE records after it, each starting with a flags
    // byte; only a comment's text box is kept.
    void read_text_object(std::string_view data) {
        const std::size_t count = biff_u16(data, TXO_COUNT_AT);
        std::vector<std::string_view> segments = records_.with_continues({});
        if (!last_comment_object_ || count == 0) return;
        ContinuedReader reader(std::move(segments));
        std::string text;
        reader.characters(count, (reader.u8() & 0x01) != 0, text);
        object_texts[*last_comment_object_] = std::move(text);
        last_comment_object_.reset();
    }

    BiffRecords records_;
    const XlsSharedStrings& strings_;
    std::uint64_t& budget_;
    std::optional<CellPosition> pending_formula_;
    std::optional<std::uint16_t> last_comment_object_;
};

// The comments in reading order; of several on one cell, the last one stands.
std::vector<CellComment> ordered_comments(const SheetWalk& walk) {
    std::vector<CellComment> comments;
    for (const auto& [position, object] : walk.notes)
        if (const auto text = walk.object_texts.find(object); text != walk.object_texts.end())
            comments.push_back({position, text->second});
    order_and_keep_last(comments);
    return comments;
}

}  // namespace

XlsSharedStrings XlsSharedStrings::read(const std::vector<std::string_view>& segments) {
    ContinuedReader reader(segments);
    reader.u32();  // the number of uses of the strings
    const std::uint32_t unique = reader.u32();
    if (unique > MAX_XLS_SHARED_STRINGS)
        throw ReadFailure(ProblemKind::over_limit, "the shared string table declares " + std::to_string(unique) +
                                                       " strings; at most " + std::to_string(MAX_XLS_SHARED_STRINGS) +
                                                       " are read");
    XlsSharedStrings strings;
    for (std::uint32_t i = 0; i < unique; ++i) {
        reader.unicode_string(strings.texts_);
        strings.ends_.push_back(static_cast<std::uint32_t>(strings.texts_.size()));
    }
    return strings;
}

std::string_view XlsSharedStrings::at(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(texts_).substr(begin, ends_[index] - begin);
}

void add_xls_sheet_units(std::string_view stream, std::size_t offset, std::string_view title,
                         const XlsSharedStrings& strings, std::uint64_t& budget, UnitSink& out) {
    SheetWalk walk(stream, offset, strings, budget);
    std::exception_ptr damage;
    try {
        walk.walk();
    } catch (const std::exception&) {
        damage = std::current_exception();
    }
    const std::vector<CellComment> comments = ordered_comments(walk);
    // Titles and texts come from the UTF-16 decoder, so they are sound UTF-8.
    SheetPlaces places(title, out, comments, true);
    for (const TextCell& cell : walk.cells) {
        places.add_comments_before(cell.position);
        places.add_cell(
            cell.position,
            cell.shared ? strings.at(*cell.shared) : std::string_view(walk.texts).substr(cell.begin, cell.length),
            true);
        places.add_comments_through(cell.position);
    }
    places.add_comments_through({UINT32_MAX, UINT32_MAX});
    if (damage) std::rethrow_exception(damage);
}

}  // namespace quorvane
