// The structures of a Word 97-2003 document that its text is read through: the file information
// block, the piece table, the section ends and the paragraph properties that mark table rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvane {

// The most characters one document's pieces may give in all (64 Mi, far beyond any real document).
inline constexpr std::uint64_t MAX_DOC_CHARACTERS = std::uint64_t{1} << 26;

// A structure in the table stream: its offset and length.
struct DocExtent {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// What the reader needs from the file information block at the start of the WordDocument stream.
struct DocFib {
    std::uint16_t version = 0;  // nFib
    bool encrypted = false;     // encrypted or obfuscated: protected by a password
    bool table_stream_1 = false;
    // Character counts of the sub-documents, in the order they follow one another.
    std::uint32_t main_characters = 0;
    std::uint32_t footnote_characters = 0;
    std::uint32_t header_characters = 0;
    std::uint32_t macro_characters = 0;
    std::uint32_t comment_characters = 0;
    std::uint32_t endnote_characters = 0;
    std::uint32_t text_box_characters = 0;  // the main document's text boxes
    DocExtent piece_table;                  // the CLX
    DocExtent paragraph_pages;              // PlcBtePapx
    DocExtent sections;                     // PlcfSed
    DocExtent shape_anchors;                // PlcSpaMom: the main document's drawn shapes
    DocExtent text_box_stories;             // PlcftxbxTxt: the main document's text box stories
};

// Reads the file information block. Throws std::runtime_error when the stream is not a Word
// document's or is cut short; a document older than Word 97 is named as such.
DocFib read_doc_fib(std::string_view word_document);

// One piece of the text: characters [cp_begin, cp_end) stored from byte `offset` of the
// WordDocument stream, one byte each (compressed) or UTF-16LE.
struct DocPiece {
    std::uint32_t cp_begin = 0;
    std::uint32_t cp_end = 0;
    std::uint32_t offset = 0;
    bool compressed = false;
};

// The pieces of the CLX at `extent` of the table stream, in character order, each checked to
// lie inside a stream of `stream_size` bytes. Throws std::runtime_error when it is damaged.
std::vector<DocPiece> read_doc_pieces(std::string_view table, DocExtent extent, std::size_t stream_size);

// The character positions at which a section ends (the position after its section mark), from
// the PlcfSed at `extent`; empty when there is none or it is damaged.
std::vector<std::uint32_t> read_doc_section_ends(std::string_view table, DocExtent extent);

// A text box of the main document: its story, characters [begin, end) counted from the start
// of the text box sub-document, and the main-document position of the shape that shows it.
struct DocTextBox {
    std::uint32_t anchor = 0;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

// The main document's text boxes whose shape is anchored in the main text, by anchor position
// (text boxes at one position in story order); stories reused for no shape are left out.
// Throws std::runtime_error when the shape or story tables are damaged.
std::vector<DocTextBox> read_doc_text_boxes(std::string_view table, const DocFib& fib);

// Tells the paragraph marks of table row ends (which are no paragraphs) from the others, by
// the paragraph properties of the mark at a byte offset of the WordDocument stream.
class DocParagraphProperties {
public:
    DocParagraphProperties(std::string_view word_document, std::string_view table, DocExtent paragraph_pages);

    // True when the paragraph whose mark stands at byte `offset` ends a table row (its
    // properties say "table row end", in a table or in a table inside one). Throws
    // std::runtime_error when the properties' page lies outside the stream.
    bool is_row_end(std::uint32_t offset);

private:
    std::string_view word_document_;
    std::vector<std::uint32_t> page_offsets_;  // the first offset of each page's runs, then the end
    std::vector<std::uint32_t> pages_;
};

}  // namespace quorvane
