// The DOC reader: a Word 97-2003 document's paragraphs and text boxes from its piece table, then its comments.
#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.hpp"
#include "base/read_failure.hpp"
#include "base/unicode_text.hpp"
#include "search/doc/doc_reader.hpp"
#include "search/doc/doc_structures.hpp"
#include "search/match/match_types.hpp"
#include "search/match/place_labels.hpp"
#include "search/ole2/compound_file.hpp"
#include "search/reader.hpp"

namespace quorvane {

namespace {

constexpr char32_t PARAGRAPH_END = 0x0D;
constexpr char32_t CELL_END = 0x07;  // ends a table cell's last paragraph, or a table row
constexpr char32_t PAGE_OR_SECTION_BREAK = 0x0C;
constexpr char32_t FIELD_BEGIN = 0x13;
constexpr char32_t FIELD_SEPARATOR = 0x14;
constexpr char32_t FIELD_END = 0x15;

// What compressed (8-bit) text stands for: Latin-1, but for the Windows-1252 characters that
// Word stores in 0x80 to 0x9F.
char32_t from_compressed(unsigned char byte) {
    static constexpr char16_t WINDOWS_1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? WINDOWS_1252[byte - 0x80] : byte;
}

// Walks the characters at positions [begin, end) through the pieces, calling
// visit(character, byte offset in the stream, position). Throws ReadFailure (over_limit) when
// the walks of one document pass MAX_DOC_CHARACTERS in all.
template <typename Visit>
void walk_characters(const std::vector<DocPiece>& pieces, std::string_view stream, std::uint64_t begin,
                     std::uint64_t end, std::uint64_t& budget, Visit visit) {
    char16_t high = 0;
    for (const DocPiece& piece : pieces) {
        const std::uint64_t from = std::max<std::uint64_t>(begin, piece.cp_begin);
        const std::uint64_t to = std::min<std::uint64_t>(end, piece.cp_end);
        if (from >= to) continue;
        if (to - from > budget)
            throw ReadFailure(ProblemKind::over_limit, "the document's pieces give more than " +
                                                           std::to_string(MAX_DOC_CHARACTERS) + " characters");
        budget -= to - from;
        for (std::uint64_t cp = from; cp < to; ++cp) {
            const std::size_t index = static_cast<std::size_t>(cp - piece.cp_begin);
            const std::uint32_t offset =
                static_cast<std::uint32_t>(piece.offset + (piece.compressed ? index : 2 * index));
            char32_t c = 0;
            if (piece.compressed) {
                c = from_compressed(static_cast<unsigned char>(stream[offset]));
            } else {
                const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(stream[offset]) |
                                                            static_cast<unsigned char>(stream[offset + 1]) << 8);
                if (unit >= 0xD800 && unit < 0xDC00) {
                    high = unit;
                    continue;
                }
                if (unit >= 0xDC00 && unit < 0xE000) {
                    if (high == 0) continue;  // a lone low surrogate is dropped
                    c = 0x10000 + ((char32_t{high} - 0xD800) << 10) + (unit - 0xDC00);
                } else {
                    c = unit;
                }
            }
            high = 0;
            visit(c, offset, static_cast<std::uint32_t>(cp));
        }
    }
}

// The text a reader sees: field codes (from a field's begin mark to its separator) are left
// out and field results kept, at any nesting; marks become text as in the DOCX reader.
class VisibleText {
public:
    void take(char32_t c, std::string& out) {
        if (c == FIELD_BEGIN) {
            fields_.push_back(true);
            ++in_code_;
        } else if (c == FIELD_SEPARATOR) {
            if (!fields_.empty() && fields_.back()) {
                fields_.back() = false;
                --in_code_;
            }
        } else if (c == FIELD_END) {
            if (!fields_.empty()) {
                if (fields_.back()) --in_code_;
                fields_.pop_back();
            }
        } else if (in_code_ == 0) {
            append_character(c, out);
        }
    }

private:
    static void append_character(char32_t c, std::string& out) {
        if (c == 0x09) {
            out += '\t';
        } else if (c == 0x0B || c == PAGE_OR_SECTION_BREAK || c == 0x0E) {
            out += '\n';  // line, page and column breaks
        } else if (c == 0x1E) {
            out += '-';  // a non-breaking hyphen
        } else if (c >= 0x20) {
            append_utf8(out, c);
        }
        // Other marks (pictures, drawn objects, note and comment anchors, optional hyphens) are no text.
    }

    std::vector<bool> fields_;  // true while a field is in its code
    std::size_t in_code_ = 0;
};

struct DocStreams {
    std::string word_document;
    std::string table;
    DocFib fib;
};

DocStreams read_streams(const std::string& path) {
    const CompoundFile file(path);
    DocStreams streams;
    std::optional<std::string> main = file.read_if_present("WordDocument");
    if (!main) throw std::runtime_error("not a Word document: the compound file has no WordDocument stream");
    streams.word_document = std::move(*main);
    streams.fib = read_doc_fib(streams.word_document);
    if (streams.fib.encrypted)
        throw ReadFailure(ProblemKind::password_protected, "the document is encrypted: protected by a password");
    const char* const table_name = streams.fib.table_stream_1 ? "1Table" : "0Table";
    std::optional<std::string> table = file.read_if_present(table_name);
    if (!table) throw std::runtime_error(std::string("the document has no ") + table_name + " stream");
    streams.table = std::move(*table);
    return streams;
}

// The main document's paragraphs, "行{idx}" numbered over all of them, table cells' included (a
// table row's end mark is no paragraph), and after each paragraph the paragraphs of the text
// boxes anchored in it, numbered on in turn, as the DOCX reader lists a frame's paragraphs.
class MainParagraphs {
public:
    MainParagraphs(const DocStreams& doc, const std::vector<DocPiece>& pieces, std::uint64_t& budget, UnitSink& out)
        : doc_(doc),
          pieces_(pieces),
          budget_(budget),
          out_(out),
          properties_(doc.word_document, doc.table, doc.fib.paragraph_pages),
          section_ends_(read_doc_section_ends(doc.table, doc.fib.sections)) {
        const DocFib& fib = doc.fib;
        text_boxes_at_ = std::uint64_t{fib.main_characters} + fib.footnote_characters + fib.header_characters +
                         fib.macro_characters + fib.comment_characters + fib.endnote_characters;
        // Damaged text box tables lose the text boxes only: the file counts as read in part.
        try {
            boxes_ = read_doc_text_boxes(doc.table, fib);
        } catch (const std::exception& e) {
            report_part_failure(out, "text boxes", e);
        }
    }

    void add() {
        add_range(0, doc_.fib.main_characters, true);
        add_text_boxes_before(doc_.fib.main_characters);
    }

private:
    // The paragraphs of the characters [begin, end); in the main text, each followed by the
    // text boxes anchored in it.
    void add_range(std::uint64_t begin, std::uint64_t end, bool main) {
        VisibleText visible;
        std::string text;
        const auto end_paragraph = [&](std::uint64_t after) {
            ++number_;
            if (!text.empty()) out_.add_valid_unit(line_label(static_cast<std::int64_t>(number_)), text);
            text.clear();
            if (main) add_text_boxes_before(after);
        };
        walk_characters(pieces_, doc_.word_document, begin, end, budget_,
                        [&](char32_t c, std::uint32_t offset, std::uint32_t cp) {
                            // A row's end mark (0x07, or 0x0D in a table inside a table) is no paragraph.
                            if (c == PARAGRAPH_END || c == CELL_END) {
                                if (!properties_.is_row_end(offset)) return end_paragraph(cp + 1);
                                text.clear();
                                return;
                            }
                            if (main && c == PAGE_OR_SECTION_BREAK &&
                                std::binary_search(section_ends_.begin(), section_ends_.end(), cp + 1))
                                return end_paragraph(cp + 1);
                            visible.take(c, text);
                        });
        if (!text.empty()) end_paragraph(end);
    }

    // The text boxes not yet added whose shape is anchored before main-text position `position`.
    // A story's last character is the mark that closes the story, after its last paragraph's
    // own mark: it is no paragraph.
    void add_text_boxes_before(std::uint64_t position) {
        while (next_box_ < boxes_.size() && boxes_[next_box_].anchor < position) {
            const DocTextBox box = boxes_[next_box_++];
            if (box.end > box.begin) add_range(text_boxes_at_ + box.begin, text_boxes_at_ + box.end - 1, false);
        }
    }

    const DocStreams& doc_;
    const std::vector<DocPiece>& pieces_;
    std::uint64_t& budget_;
    UnitSink& out_;
    DocParagraphProperties properties_;
    std::vector<std::uint32_t> section_ends_;
    std::uint64_t text_boxes_at_ = 0;  // where the text box sub-document starts
    std::vector<DocTextBox> boxes_;
    std::size_t next_box_ = 0;
    std::size_t number_ = 0;
};

// The comments (the annotation sub-document) as one place "コメント": their texts joined, the
// paragraph marks between them left out as the DOCX reader's tag removal leaves them out. A
// failure only loses the comments: no diagnostic, the file counts as read in part.
void add_comments(const DocStreams& doc, const std::vector<DocPiece>& pieces, std::uint64_t& budget,
                  UnitSink& out) noexcept {
    const DocFib& fib = doc.fib;
    if (fib.comment_characters == 0) return;
    try {
        const std::uint64_t begin =
            std::uint64_t{fib.main_characters} + fib.footnote_characters + fib.header_characters + fib.macro_characters;
        VisibleText visible;
        std::string text;
        walk_characters(pieces, doc.word_document, begin, begin + fib.comment_characters, budget,
                        [&](char32_t c, std::uint32_t, std::uint32_t) {
                            if (c != PARAGRAPH_END && c != CELL_END) visible.take(c, text);
                        });
        out.add_valid_unit(place_label::COMMENTS, text);
    } catch (const std::exception& e) {
        report_part_failure(out, "comments", e);
    } catch (...) {
        report_part_failure(out, "comments", ProblemKind::damaged, "unknown failure");
    }
}

}  // namespace

void extract_doc(const std::string& path, UnitSink& out) {
    read_guarded(path, "read DOC", out, [&] {
        const DocStreams doc = read_streams(path);
        const std::vector<DocPiece> pieces = read_doc_pieces(doc.table, doc.fib.piece_table, doc.word_document.size());
        std::uint64_t budget = MAX_DOC_CHARACTERS;
        MainParagraphs(doc, pieces, budget, out).add();
        add_comments(doc, pieces, budget, out);
    });
}

}  // namespace quorvane
