// The DOC reader against the DOCX reader on the same documents saved by LibreOffice, and on a
// hand-built piece table for what LibreOffice does not write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ole2_builder.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/utf16_text.hpp"

namespace quorvane {
namespace {

using testing::append_le16;
using testing::append_le32;
using testing::build_compound_file;
using testing::TempDir;
using testing::write_file;

const std::string FIXTURES = std::string(QUORVANE_FIXTURES);

// The records of `matches` with the comments record's snippet trimmed of the spaces that tag
// removal leaves at the ends of the DOCX comments text (the XML's line ends between tags), and
// "&amp;" read as the "&" it stands for (tag removal leaves references as they are).
FileMatches with_trimmed_comment(FileMatches matches) {
    for (MatchRecord& record : matches.records) {
        if (record.location != "コメント") continue;
        for (std::size_t at = 0; (at = record.preview.find("&amp;", at)) != std::string::npos; ++at)
            record.preview.replace(at, 5, "&");
        while (!record.preview.empty() && record.preview.back() == ' ') record.preview.pop_back();
        while (!record.preview.empty() && record.preview.front() == ' ') record.preview.erase(0, 1);
    }
    return matches;
}

// The same LibreOffice source saved as DOC and as DOCX gives the same records: paragraph
// numbers (table cells' paragraphs counted, row ends not), counts and snippets; headers,
// footers and footnotes are left out of both; a hyperlink's field code is not text, its
// result is; the comments are one record after the paragraphs.
TEST(DocReader, GivesTheRecordsOfTheSameDocumentSavedAsDocx) {
    struct Pair {
        std::string doc, docx;
        std::vector<const char*> keywords;
    };
    const Pair pairs[] = {
        {FIXTURES + "/doc/fields.doc",
         FIXTURES + "/doc/fields.docx",
         {"東京", "大阪", "HYPERLINK", "example", "二段目", "改行後", "café", "“quoted”", "Tab", "太郎", "二行目",
          "脚注", "ヘッダー"}},
        {FIXTURES + "/doc/minutes.doc", FIXTURES + "/docx/minutes.docx", {"東京", "会議", "議事", "予算", "の"}},
        // A text frame's paragraph follows the paragraph of its anchor in both.
        {FIXTURES + "/doc/layout.doc",
         FIXTURES + "/docx/layout.docx",
         {"東京", "支社", "内訳", "売上", "図の", "枠の中", "横浜", "項目"}},
    };
    for (const Pair& pair : pairs)
        for (const char* keyword : pair.keywords) {
            EXPECT_EQ(with_trimmed_comment(search_in_doc(pair.doc, keyword)),
                      with_trimmed_comment(search_in_docx(pair.docx, keyword)))
                << pair.doc << " " << keyword;
            EXPECT_FALSE(extract_doc(pair.doc).problem()) << pair.doc;
        }
}

// A page break before a paragraph and a section break (a new page style) leave the paragraph
// numbers as in the DOCX: a section's end mark ends its paragraph. (The DOCX shows the page
// break as a line break at the end of paragraph 1, hence a snippet with a space at its end.)
TEST(DocReader, PageAndSectionBreaksKeepTheParagraphNumbers) {
    const FileMatches doc = search_in_doc(FIXTURES + "/doc/breaks.doc", "東京");
    const FileMatches docx = search_in_docx(FIXTURES + "/doc/breaks.docx", "東京");
    ASSERT_EQ(doc.records.size(), 4u);
    ASSERT_EQ(docx.records.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(doc.records[i].location, "行" + std::to_string(i + 1));
        EXPECT_EQ(doc.records[i].location, docx.records[i].location);
        EXPECT_EQ(doc.records[i].count, docx.records[i].count);
    }
    EXPECT_EQ(doc.records[2].preview, "横向き区間の東京");
}

TEST(DocReader, ReadsTheFieldsDocumentAsItsReaderSeesIt) {
    EXPECT_EQ(search_in_doc(FIXTURES + "/doc/fields.doc", "東京"),
              (FileMatches{{{"行1", 1, "本文の東京です"},
                            {"行3", 1, "リンク: 東京のページ、HYPERLINK は見えない"},
                            {"行4", 1, "東京セル"},
                            {"行7", 1, "二段目の東京"},
                            {"行11", 1, "表の後の東京と大阪"},
                            {"行12", 1, "Tab 東京 改行後 café “quoted”"},
                            {"コメント", 2, "コメントの東京二行目もう一つの東京"}},
                           8}));
}

// A text frame's text stands in the DOC's text box sub-document; its paragraph is numbered
// after the paragraph that anchors the frame, and the paragraphs after it on from there.
TEST(DocReader, ATextFramesParagraphFollowsItsAnchorsParagraph) {
    const std::string doc = FIXTURES + "/doc/layout.doc";
    EXPECT_EQ(search_in_doc(doc, "項目"), (FileMatches{{{"行9", 1, "項目 横浜 次の行"}}, 1}));
    const FileMatches frame = search_in_doc(doc, "枠の中");
    ASSERT_EQ(frame.records.size(), 1u);
    EXPECT_EQ(frame.records[0].location,
              search_in_docx(FIXTURES + "/docx/layout.docx", "枠の中").records.at(0).location);
}

// A piece of a hand-built document: its text and how it is stored.
struct Piece {
    std::string text;  // UTF-8; Latin-1 and the Windows-1252 quotes only when compressed
    bool compressed;
};

// A minimal Word 97 document: a file information block, the pieces' bytes stored in reverse
// order (the piece table, not the stream's order, gives the text's order), a table stream with
// the piece table, and `main` characters of main text followed by the rest as comments.
struct WordStreams {
    std::string word_document;
    std::string table;
    std::size_t piece_positions_at = 5;  // where the piece table's positions start in `table`
    std::size_t descriptors_at = 0;      // where its piece descriptors start
};

WordStreams word_streams(const std::vector<Piece>& pieces, std::uint32_t main, std::uint16_t flags = 0,
                         std::uint16_t version = 0xC1) {
    std::string stream;
    append_le16(stream, 0xA5EC);
    append_le16(stream, version);
    stream.resize(0x0A, '\0');
    append_le16(stream, flags);
    stream.resize(32, '\0');
    append_le16(stream, 14);
    stream.resize(62, '\0');
    append_le16(stream, 22);
    const std::size_t longs = stream.size();
    stream.resize(longs + 88, '\0');
    append_le16(stream, 93);
    const std::size_t pairs = stream.size();
    stream.resize(pairs + 93 * 8, '\0');
    stream.resize(1024, '\0');

    std::vector<std::string> bytes;
    std::uint32_t characters = 0;
    std::vector<std::uint32_t> positions{0};
    for (const Piece& piece : pieces) {
        const std::string units = testing::utf16(piece.text, false, false);
        std::string stored;
        for (std::size_t i = 0; i < units.size(); i += 2) {
            if (!piece.compressed) {
                stored += units.substr(i, 2);
            } else {
                const unsigned value = static_cast<unsigned char>(units[i]) | static_cast<unsigned char>(units[i + 1])
                                                                                  << 8;
                // The quotes “ and ” are stored as 0x93 and 0x94, as Windows-1252 has them.
                stored += static_cast<char>(value == 0x201C ? 0x93 : value == 0x201D ? 0x94 : value);
            }
        }
        characters += static_cast<std::uint32_t>(units.size() / 2);
        positions.push_back(characters);
        bytes.push_back(stored);
    }
    std::vector<std::uint32_t> offsets(pieces.size());
    for (std::size_t i = pieces.size(); i-- > 0;) {
        offsets[i] = static_cast<std::uint32_t>(stream.size());
        stream += bytes[i];
    }
    std::string plc;
    for (const std::uint32_t position : positions) append_le32(plc, position);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        append_le16(plc, 0);
        append_le32(plc, pieces[i].compressed ? (offsets[i] * 2) | 0x40000000 : offsets[i]);
        append_le16(plc, 0);
    }
    std::string table = "\x02";
    append_le32(table, static_cast<std::uint32_t>(plc.size()));
    table += plc;
    const auto put32 = [&stream](std::size_t at, std::uint32_t value) { testing::put_le32(stream, at, value); };
    put32(longs + 12, main);
    put32(longs + 28, characters - main);
    put32(pairs + 33 * 8, 0);
    put32(pairs + 33 * 8 + 4, static_cast<std::uint32_t>(table.size()));
    return {stream, table, 5, 5 + 4 * positions.size()};
}

std::string word_document(const std::vector<Piece>& pieces, std::uint32_t main, std::uint16_t flags = 0,
                          std::uint16_t version = 0xC1) {
    const WordStreams streams = word_streams(pieces, main, flags, version);
    return build_compound_file({{"WordDocument", streams.word_document}, {"0Table", streams.table}});
}

// Pieces stored one byte a character (Windows-1252) and as UTF-16 make one text in piece table
// order; field codes are left out at any nesting and the results kept; comments are joined.
TEST(DocReader, APieceTableOfBothEncodingsWithFields) {
    TempDir dir;
    const std::string text = "caf\u00e9 \u201cq\u201d\r";
    const std::string path = dir.file("pieces.doc");
    const std::vector<Piece> pieces = {
        {text, true},
        {"東京\x13 HYPERLINK \"東京\" \x14結果\x15\x13 IF \x13 PAGE \x14 1\x15 = 1 \x14見える\x15\r", false},
        {"tail\x13 no separator\x15\r", true},
        {"\x05注記\r\x05東京", false},
    };
    std::uint32_t main = 0;
    for (std::size_t i = 0; i < 3; ++i)
        main += static_cast<std::uint32_t>(testing::utf16(pieces[i].text, false, false).size() / 2);
    write_file(path, word_document(pieces, main));
    const ExtractedText extracted = extract_doc(path);
    EXPECT_FALSE(extracted.problem());
    EXPECT_EQ(extracted.match("caf\u00e9"), (FileMatches{{{"行1", 1, "caf\u00e9 \u201cq\u201d"}}, 1}));
    EXPECT_EQ(extracted.match("東京"), (FileMatches{{{"行2", 1, "東京結果見える"}, {"コメント", 1, "注記東京"}}, 2}));
    EXPECT_EQ(extracted.match("tail"), (FileMatches{{{"行3", 1, "tail"}}, 1}));
    EXPECT_EQ(extracted.match("PAGE"), FileMatches{});
    EXPECT_EQ(extracted.match("separator"), FileMatches{});
}

// A document of two main paragraphs with shapes anchored in them, and after the main text the
// text box sub-document: story 0 "箱A" shown by shape 30 (anchored in paragraph 2), story 1
// "箱B" and "二" by shape 10 (paragraph 1), story 2 "箱C" kept for reuse by no shape, and the
// closing story. `patch` may damage the table stream before the file is built.
template <typename Patch>
std::string document_with_text_boxes(Patch patch) {
    const std::string main = "前\x08\r後\x08\x08\r";
    // Each story closes with a mark of its own after its last paragraph's.
    const std::string boxes = "箱A\r\r箱B\r二\r\r箱C\r\r\r";
    WordStreams streams = word_streams({{main, false}, {boxes, false}}, 7);
    testing::put_le32(streams.word_document, 64 + 28, 0);   // no comments
    testing::put_le32(streams.word_document, 64 + 36, 15);  // the text box sub-document
    const auto add_table = [&streams](std::size_t pair, const std::string& bytes) {
        testing::put_le32(streams.word_document, 154 + pair * 8, static_cast<std::uint32_t>(streams.table.size()));
        testing::put_le32(streams.word_document, 154 + pair * 8 + 4, static_cast<std::uint32_t>(bytes.size()));
        streams.table += bytes;
    };
    std::string shapes;
    for (const std::uint32_t position : {1, 4, 5, 7}) append_le32(shapes, position);
    for (const std::uint32_t shape : {10, 20, 30}) {
        append_le32(shapes, shape);
        shapes.append(22, '\0');
    }
    std::string stories;
    for (const std::uint32_t position : {0, 4, 10, 14, 15}) append_le32(stories, position);
    const std::pair<std::uint32_t, bool> records[] = {{30, false}, {10, false}, {20, true}, {0, false}};
    for (const auto& [shape, reusable] : records) {
        append_le32(stories, 1);
        append_le32(stories, 0);
        append_le16(stories, reusable ? 1 : 0);
        append_le32(stories, 0);
        append_le32(stories, shape);
        append_le32(stories, 0);
    }
    add_table(40, shapes);
    add_table(56, stories);
    patch(streams);
    return build_compound_file({{"WordDocument", streams.word_document}, {"0Table", streams.table}});
}

// Each text box's paragraphs follow the paragraph its shape is anchored in, in the order of the
// anchors, whatever the order of the stories; a story no shape shows is not read.
TEST(DocReader, TextBoxesFollowTheParagraphsOfTheirAnchors) {
    TempDir dir;
    const std::string path = dir.file("boxes.doc");
    write_file(path, document_with_text_boxes([](WordStreams&) {}));
    const ExtractedText extracted = extract_doc(path);
    EXPECT_FALSE(extracted.problem());
    EXPECT_EQ(extracted.match("箱"), (FileMatches{{{"行2", 1, "箱B"}, {"行5", 1, "箱A"}}, 2}));
    EXPECT_EQ(extracted.match("二"), (FileMatches{{{"行3", 1, "二"}}, 1}));
    EXPECT_EQ(extracted.match("後"), (FileMatches{{{"行4", 1, "後"}}, 1}));
}

// A damaged table of text boxes loses the text boxes only: the main text is numbered as if it
// had none, and the file counts as read in part.
TEST(DocReader, DamagedTextBoxTablesLoseTheTextBoxesOnly) {
    TempDir dir;
    const std::string path = dir.file("boxes.doc");
    write_file(path, document_with_text_boxes([](WordStreams& streams) {
                   // The second story's end past the sub-document's 15 characters.
                   const std::size_t stories = streams.table.size() - (5 * 4 + 4 * 22);
                   testing::put_le32(streams.table, stories + 8, 99);
               }));
    const ExtractedText extracted = extract_doc(path);
    EXPECT_EQ(extracted.match("後"), (FileMatches{{{"行2", 1, "後"}}, 1}));
    EXPECT_EQ(extracted.match("箱"), FileMatches{});
    ASSERT_TRUE(extracted.problem());
    EXPECT_EQ(extracted.problem()->kind, ProblemKind::partly_read);
    EXPECT_NE(extracted.problem()->detail.find("text boxes"), std::string::npos);
}

// Documents that cannot be read: one diagnostic each, no places, and the kind of problem.
TEST(DocReader, DamagedAndHostileDocuments) {
    TempDir dir;
    const std::vector<Piece> one = {{"東京\r", false}};
    const auto patched = [](const std::vector<Piece>& pieces, std::uint32_t main, auto patch) {
        WordStreams streams = word_streams(pieces, main);
        patch(streams);
        return build_compound_file({{"WordDocument", streams.word_document}, {"0Table", streams.table}});
    };
    const std::vector<Piece> two = {{"東京\r", false}, {"大阪\r", false}};
    // 100 000 pieces of 5 000 characters, all over the same bytes: 500 million characters.
    const std::string many = patched({{std::string(5000, 'a'), true}}, 500000000, [](WordStreams& streams) {
        std::string plc;
        for (std::uint32_t i = 0; i <= 100000; ++i) append_le32(plc, 5000 * i);
        const std::string descriptor = streams.table.substr(streams.descriptors_at, 8);
        for (int i = 0; i < 100000; ++i) plc += descriptor;
        streams.table = "\x02";
        append_le32(streams.table, static_cast<std::uint32_t>(plc.size()));
        streams.table += plc;
        testing::put_le32(streams.word_document, 154 + 33 * 8 + 4, static_cast<std::uint32_t>(streams.table.size()));
    });
    struct Case {
        const char* name;
        std::string bytes;
        ProblemKind kind;
        const char* cause;
    };
    const Case cases[] = {
        {"encrypted", word_document(one, 3, 0x0100), ProblemKind::password_protected, "encrypted"},
        {"obfuscated", word_document(one, 3, 0x8000), ProblemKind::password_protected, "encrypted"},
        {"word 95", word_document(one, 3, 0, 0x65), ProblemKind::damaged, "Word 6.0/95"},
        {"no table stream", word_document(one, 3, 0x0200), ProblemKind::damaged, "1Table"},
        {"no word stream", build_compound_file({{"Other", "x"}}), ProblemKind::damaged, "WordDocument"},
        {"piece outside the stream",
         patched(one, 3, [](WordStreams& w) { testing::put_le32(w.table, w.descriptors_at + 2, 0x3FFFFFF0); }),
         ProblemKind::damaged, "outside the document stream"},
        {"positions backwards",
         patched(two, 6, [](WordStreams& w) { testing::put_le32(w.table, w.piece_positions_at + 8, 1); }),
         ProblemKind::damaged, "backwards"},
        {"piece table past the table stream",
         patched(one, 3, [](WordStreams& w) { testing::put_le32(w.table, 1, 0x7FFFFFF0); }), ProblemKind::damaged,
         "size"},
        {"500 million characters", many, ProblemKind::over_limit, "characters"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("case.doc");
        write_file(path, c.bytes);
        ::testing::internal::CaptureStderr();
        const ExtractedText text = extract_doc(path);
        const std::string diagnostics = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(text.match("東京"), FileMatches{}) << c.name;
        ASSERT_TRUE(text.problem()) << c.name;
        EXPECT_EQ(text.problem()->kind, c.kind) << c.name;
        EXPECT_NE(diagnostics.find(c.cause), std::string::npos) << c.name << ": " << diagnostics;
    }
}

TEST(DocReader, ADocumentSavedWithAPasswordIsPasswordProtected) {
    ::testing::internal::CaptureStderr();
    const ExtractedText text = extract_doc(FIXTURES + "/doc/encrypted.doc");
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(text.problem());
    EXPECT_EQ(text.problem()->kind, ProblemKind::password_protected);
    EXPECT_NE(diagnostics.find("read DOC"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
