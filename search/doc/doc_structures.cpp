// Reading the file information block, piece table, section table and paragraph properties of a Word 97-2003 document.
#include "search/doc/doc_structures.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace quorvane {

namespace {

// Turns the raw bytes of a Word file's two streams into checked records that locate its text. The
// information block is decoded first, because it gives the offset and length under which the table
// stream is searched for pieces, text boxes, section ends and paragraph property pages. Multi-byte
// numbers are read through bounds-checked little-endian helpers, so a truncated structure ends in
// an exception instead of a read past the buffer. Section ends are the lenient case: a bad extent
// there yields an empty list. Row-end queries go back to the document stream, from byte offset to
// page, to run, to property list.
constexpr std::uint16_t WORD_IDENT = 0xA5EC;
constexpr std::uint16_t WORD_97_VERSION = 0x00C0;
constexpr std::uint16_t FLAG_ENCRYPTED = 0x0100;
constexpr std::uint16_t FLAG_TABLE_1 = 0x0200;
constexpr std::uint16_t FLAG_OBFUSCATED = 0x8000;
// Indexes in the FIB's array of (offset, length) pairs.
constexpr std::size_t PAIR_SECTIONS = 6;
constexpr std::size_t PAIR_PARAGRAPH_PAGES = 13;
constexpr std::size_t PAIR_PIECE_TABLE = 33;
constexpr std::size_t PAIR_SHAPE_ANCHORS = 40;
constexpr std::size_t PAIR_TEXT_BOX_STORIES = 56;
// Sizes of a shape's record (SPA) and of a text box story's (FTXBXS) after the positions.
constexpr std::size_t SHAPE_BYTES = 26;
constexpr std::size_t STORY_BYTES = 22;
constexpr std::uint32_t COMPRESSED_BIT = 0x40000000;
constexpr std::size_t FKP_BYTES = 512;
// Paragraph properties that end a table row, and their operand sizes' exceptions.
constexpr std::uint16_t SPRM_ROW_END = 0x2417;
constexpr std::uint16_t SPRM_INNER_ROW_END = 0x244C;
constexpr std::uint16_t SPRM_TABLE_DEFINITION = 0xD608;
constexpr std::uint16_t SPRM_CHANGE_TABS = 0xC615;

[[noreturn]] void damaged(const std::string& what) { throw std::runtime_error("Word document: " + what); }

// The bounds check that the wider reads inherit. The cast to unsigned char keeps a byte such as
// 0xEC from becoming negative where char is signed.
std::uint32_t u8_at(std::string_view data, std::size_t at) {
    if (at >= data.size()) damaged("a structure is cut short");
    return static_cast<unsigned char>(data[at]);
}

// Low byte first: the bytes EC A5 give 0xA5EC.
std::uint32_t u16_at(std::string_view data, std::size_t at) { return u8_at(data, at) | u8_at(data, at + 1) << 8; }

std::uint32_t u32_at(std::string_view data, std::size_t at) { return u16_at(data, at) | u16_at(data, at + 2) << 16; }

std::string_view extent_of(std::string_view table, DocExtent extent, const char* what) {
    // The offset is compared first so that the subtraction cannot wrap; adding offset and length
    // in 32 bits could overflow and let a bad extent through.
    if (extent.offset > table.size() || table.size() - extent.offset < extent.length)
        damaged(std::string(what) + " lies outside the table stream");
    return table.substr(extent.offset, extent.length);
}

// True when the paragraph properties `grpprl` (a list of single property modifiers) say
// "table row end".
bool says_row_end(std::string_view grpprl) {
    std::size_t at = 0;
    while (at + 2 <= grpprl.size()) {
        const std::uint32_t code = u16_at(grpprl, at);
        at += 2;
        // A code with no operand byte behind it ends the list, so the reads of a first operand
        // byte below stay in range.
        if (at >= grpprl.size()) return false;
        std::size_t size = 0;
        if (code == SPRM_TABLE_DEFINITION) {
            if (at + 2 > grpprl.size()) return false;
            // The operand starts with a two-byte count that is one more than the bytes after it: a
            // count of 5 means 2 + 4 = 6 bytes to step over.
            size = u16_at(grpprl, at) + 1;
        } else if (code == SPRM_CHANGE_TABS) {
            if (u8_at(grpprl, at) == 255) return false;  // a rare long form: nothing after it is read
            size = 1 + u8_at(grpprl, at);
        } else {
            static constexpr std::size_t SIZES[] = {1, 1, 2, 4, 2, 2, 0, 3};
            // The top three bits of the code select the operand's size. Kind 6 is variable, with a
            // leading length byte, so its 0 in the table is never used. For 0x2417 the kind is 1,
            // a single byte.
            const std::size_t kind = code >> 13;
            size = kind == 6 ? 1 + u8_at(grpprl, at) : SIZES[kind];
        }
        // The first row-end modifier with a nonzero operand decides; one with operand 0 is passed
        // over and the walk goes on.
        if ((code == SPRM_ROW_END || code == SPRM_INNER_ROW_END) && u8_at(grpprl, at) != 0) return true;
        at += size;
    }
    return false;
}

}  // namespace

DocFib read_doc_fib(std::string_view stream) {
    if (u16_at(stream, 0) != WORD_IDENT) damaged("no Word file information block");
    DocFib fib;
    fib.version = static_cast<std::uint16_t>(u16_at(stream, 2));
    if (fib.version < WORD_97_VERSION) damaged("a Word 6.0/95 document or older, which is not read");
    const std::uint32_t flags = u16_at(stream, 0x0A);
    fib.encrypted = (flags & (FLAG_ENCRYPTED | FLAG_OBFUSCATED)) != 0;
    fib.table_stream_1 = (flags & FLAG_TABLE_1) != 0;
    const std::size_t shorts = u16_at(stream, 32);
    // The block's arrays have variable lengths, so each is found from the count before it. With 14
    // shorts the count of longs is at 34 + 28 = 62 and the longs start at 64; with 22 longs the
    // count of pairs is at 64 + 88 = 152.
    const std::size_t longs_at = 34 + 2 * shorts + 2;
    const std::size_t longs = u16_at(stream, 34 + 2 * shorts);
    // The comment count, at byte 28, is the eighth long, so eight are the least that can be read
    // below.
    if (longs < 8) damaged("the file information block is cut short");
    fib.main_characters = u32_at(stream, longs_at + 12);
    fib.footnote_characters = u32_at(stream, longs_at + 16);
    fib.header_characters = u32_at(stream, longs_at + 20);
    fib.macro_characters = u32_at(stream, longs_at + 24);
    fib.comment_characters = u32_at(stream, longs_at + 28);
    // Endnotes and text boxes are the ninth and tenth longs; in a shorter block their counts stay
    // 0.
    if (longs > 9) {
        fib.endnote_characters = u32_at(stream, longs_at + 32);
        fib.text_box_characters = u32_at(stream, longs_at + 36);
    }
    const std::size_t pairs = u16_at(stream, longs_at + 4 * longs);
    // The piece table has the highest index of the three required pairs, so this one check covers
    // the other two as well.
    if (pairs <= PAIR_PIECE_TABLE) damaged("the file information block has no piece table");
    const std::size_t pairs_at = longs_at + 4 * longs + 2;
    const auto pair = [&](std::size_t index) {
        return DocExtent{u32_at(stream, pairs_at + 8 * index), u32_at(stream, pairs_at + 8 * index + 4)};
    };
    fib.piece_table = pair(PAIR_PIECE_TABLE);
    fib.paragraph_pages = pair(PAIR_PARAGRAPH_PAGES);
    fib.sections = pair(PAIR_SECTIONS);
    // Both extents are set together or stay empty, and an empty one makes read_doc_text_boxes
    // return no boxes.
    if (pairs > PAIR_TEXT_BOX_STORIES) {
        fib.shape_anchors = pair(PAIR_SHAPE_ANCHORS);
        fib.text_box_stories = pair(PAIR_TEXT_BOX_STORIES);
    }
    return fib;
}

std::vector<DocPiece> read_doc_pieces(std::string_view table, DocExtent extent, std::size_t stream_size) {
    const std::string_view clx = extent_of(table, extent, "the piece table");
    std::size_t at = 0;
    // Property lists (Prc) come first; the piece table (Pcdt) ends the structure.
    while (u8_at(clx, at) == 1) at += 3 + u16_at(clx, at + 1);
    if (u8_at(clx, at) != 2) damaged("the piece table is malformed");
    const std::size_t length = u32_at(clx, at + 1);
    at += 5;
    // For n pieces the table holds n + 1 positions of 4 bytes and n records of 8, which is 12n + 4
    // bytes: 28 bytes mean two pieces, with records from byte 12.
    if (length > clx.size() - std::min(at, clx.size()) || length < 4 || (length - 4) % 12 != 0)
        damaged("the piece table's size is wrong");
    const std::string_view plc = clx.substr(at, length);
    const std::size_t count = (length - 4) / 12;
    std::vector<DocPiece> pieces;
    pieces.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        DocPiece piece;
        piece.cp_begin = u32_at(plc, 4 * i);
        piece.cp_end = u32_at(plc, 4 * i + 4);
        // Gaps between pieces and empty pieces pass; overlaps and reversed ranges do not.
        if (piece.cp_end < piece.cp_begin || (!pieces.empty() && piece.cp_begin < pieces.back().cp_end))
            damaged("the piece table's positions go backwards");
        const std::uint32_t raw = u32_at(plc, 4 * (count + 1) + 8 * i + 2);
        piece.compressed = (raw & COMPRESSED_BIT) != 0;
        // One-byte text has its offset stored doubled, beside the flag bit: 0x40000800 gives byte
        // 0x400.
        piece.offset = piece.compressed ? (raw & ~COMPRESSED_BIT) / 2 : raw;
        // Counted in 64 bits, since doubling a large character count could wrap in 32 and slip
        // past the check below.
        const std::uint64_t bytes = std::uint64_t{piece.cp_end - piece.cp_begin} * (piece.compressed ? 1 : 2);
        if (piece.offset > stream_size || stream_size - piece.offset < bytes)
            damaged("a piece of the text lies outside the document stream");
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<DocTextBox> read_doc_text_boxes(std::string_view table, const DocFib& fib) {
    std::vector<DocTextBox> boxes;
    if (fib.text_box_characters == 0 || fib.text_box_stories.length == 0 || fib.shape_anchors.length == 0) return boxes;
    // The shapes: n + 1 positions, then n records that start with the shape's identifier.
    const std::string_view shapes = extent_of(table, fib.shape_anchors, "the table of shapes");
    // Each shape takes 4 + 26 bytes beside the one extra position, so 64 bytes mean two shapes,
    // with records from byte 12.
    if (shapes.size() < 4 || (shapes.size() - 4) % (4 + SHAPE_BYTES) != 0) damaged("the table of shapes is malformed");
    const std::size_t shape_count = (shapes.size() - 4) / (4 + SHAPE_BYTES);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> anchor_of;  // (identifier, position)
    anchor_of.reserve(shape_count);
    for (std::size_t i = 0; i < shape_count; ++i) {
        const std::uint32_t position = u32_at(shapes, 4 * i);
        // A shape anchored beyond the main text is left out here, so its story finds no match
        // below and is dropped too.
        if (position < fib.main_characters)
            anchor_of.emplace_back(u32_at(shapes, 4 * (shape_count + 1) + SHAPE_BYTES * i), position);
    }
    // Sorted by identifier for the binary search below; should an identifier occur twice, the
    // stable sort makes the first in the table win.
    std::stable_sort(anchor_of.begin(), anchor_of.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The stories: n + 1 positions in the sub-document, then n records naming the shape.
    const std::string_view stories = extent_of(table, fib.text_box_stories, "the table of text boxes");
    if (stories.size() < 4 || (stories.size() - 4) % (4 + STORY_BYTES) != 0)
        damaged("the table of text boxes is malformed");
    const std::size_t story_count = (stories.size() - 4) / (4 + STORY_BYTES);
    for (std::size_t i = 0; i < story_count; ++i) {
        const std::uint32_t begin = u32_at(stories, 4 * i);
        const std::uint32_t end = u32_at(stories, 4 * i + 4);
        if (end < begin || end > fib.text_box_characters) damaged("a text box's story lies outside its sub-document");
        const std::size_t record = 4 * (story_count + 1) + STORY_BYTES * i;
        const bool reusable = u16_at(stories, record + 8) != 0;
        const std::uint32_t shape = u32_at(stories, record + 14);
        const auto found = std::lower_bound(anchor_of.begin(), anchor_of.end(), shape,
                                            [](const auto& entry, std::uint32_t id) { return entry.first < id; });
        if (reusable || found == anchor_of.end() || found->first != shape) continue;
        boxes.push_back(DocTextBox{found->second, begin, end});
    }
    // The boxes were collected in story order, which the stable sort keeps for those sharing an
    // anchor.
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const DocTextBox& a, const DocTextBox& b) { return a.anchor < b.anchor; });
    return boxes;
}

std::vector<std::uint32_t> read_doc_section_ends(std::string_view table, DocExtent extent) {
    std::vector<std::uint32_t> ends;
    if (extent.length < 4 || extent.offset > table.size() || table.size() - extent.offset < extent.length) return ends;
    const std::string_view plc = table.substr(extent.offset, extent.length);
    // Each section adds a 4-byte position and a 12-byte record; leftover bytes are ignored by the
    // division. Reading starts at position 1 because position 0 is where the first section begins:
    // 36 bytes give two ends, from bytes 4 and 8.
    const std::size_t count = (plc.size() - 4) / 16;
    for (std::size_t i = 1; i <= count; ++i) ends.push_back(u32_at(plc, 4 * i));
    return ends;
}

DocParagraphProperties::DocParagraphProperties(std::string_view word_document, std::string_view table,
                                               DocExtent paragraph_pages)
    : word_document_(word_document) {
    const std::string_view plc = extent_of(table, paragraph_pages, "the paragraph properties' pages");
    // Without any position both lists stay empty, and is_row_end then answers false for every
    // offset.
    if (plc.size() < 4) return;
    const std::size_t count = (plc.size() - 4) / 8;
    for (std::size_t i = 0; i <= count; ++i) page_offsets_.push_back(u32_at(plc, 4 * i));
    for (std::size_t i = 0; i < count; ++i) pages_.push_back(u32_at(plc, 4 * (count + 1) + 4 * i) & 0x3FFFFF);
}

bool DocParagraphProperties::is_row_end(std::uint32_t offset) {
    // The page is the one before the first start greater than the offset. With starts 1024, 2048
    // and the end 4096, offset 2048 falls in page 1, while 4096 or anything under 1024 is in none.
    const auto after = std::upper_bound(page_offsets_.begin(), page_offsets_.end(), offset);
    if (after == page_offsets_.begin() || after == page_offsets_.end()) return false;
    const std::size_t page = static_cast<std::size_t>(after - page_offsets_.begin()) - 1;
    const std::uint64_t page_at = std::uint64_t{pages_[page]} * FKP_BYTES;
    if (page_at + FKP_BYTES > word_document_.size()) damaged("a page of paragraph properties lies outside the stream");
    const std::string_view fkp = word_document_.substr(static_cast<std::size_t>(page_at), FKP_BYTES);
    const std::size_t runs = u8_at(fkp, FKP_BYTES - 1);
    // The page's last byte holds the run count, so positions and 13-byte entries must fit in the
    // 511 before it: 29 runs take 497 bytes, 30 would take 514.
    if (4 * (runs + 1) + 13 * runs > FKP_BYTES - 1) damaged("a page of paragraph properties is malformed");
    for (std::size_t run = 0; run < runs; ++run) {
        if (offset < u32_at(fkp, 4 * run) || offset >= u32_at(fkp, 4 * run + 4)) continue;
        // The entry's first byte counts in two-byte units from the page's start; 0 means that the
        // run has no properties of its own.
        const std::size_t properties = 2 * u8_at(fkp, 4 * (runs + 1) + 13 * run);
        if (properties == 0) return false;
        const std::size_t count = u8_at(fkp, properties);
        // A nonzero count byte n is followed by 2n - 1 bytes; a zero one by a second byte holding
        // half the size. So 5 means 9 bytes right after it, and 0 then 6 means 12 bytes after
        // both.
        const std::size_t begin = count == 0 ? properties + 2 : properties + 1;
        const std::size_t size = count == 0 ? 2 * u8_at(fkp, properties + 1) : 2 * count - 1;
        // The properties must end before the run count byte and hold at least the two-byte style
        // number, or size - 2 below would wrap.
        if (begin + size > FKP_BYTES - 1 || size < 2) return false;
        return says_row_end(fkp.substr(begin + 2, size - 2));  // after the style number
    }
    return false;
}

}  // namespace quorvane
