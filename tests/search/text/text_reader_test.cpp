// The plain-text reader: line ends, byte-order mark, CP932 fallback, files that cannot be read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "search/text/cp932.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;

FileMatches search_bytes(const std::string& bytes, const std::string& keyword, const std::string& name = "f.txt") {
    TempDir dir;
    write_file(dir.file(name), bytes);
    return search_in_file(dir.file(name), keyword);
}

TEST(TextReader, RecordsPerLineWithCountsAndTotal) {
    const FileMatches result = search_bytes("a\nb\nkk x kk\nc\nd\ne\nkk\n", "kk");
    EXPECT_EQ(result, (FileMatches{{{"行3", 2, "kk x kk "}, {"行7", 1, "kk "}}, 3}));
    EXPECT_EQ(search_bytes("", "kk"), FileMatches{});
    EXPECT_EQ(search_bytes("nothing here", "kk"), FileMatches{});
}

TEST(TextReader, EveryLineEndFormCountsOnceAndOthersDoNot) {
    const FileMatches lf = search_bytes("one\ntwo\nthree key\n", "key");
    EXPECT_EQ(search_bytes("one\r\ntwo\r\nthree key\r\n", "key"), lf);
    EXPECT_EQ(search_bytes("one\rtwo\rthree key\r", "key"), lf);
    EXPECT_EQ(search_bytes("one\r\n\rthree key", "key").records.at(0).location, "行3");
    // Form feed, vertical tab, NEL and the line and paragraph separators stay inside a line.
    const FileMatches inside = search_bytes("a\fb\vc\u0085d\u2028e\u2029 key\nkey", "key");
    EXPECT_EQ(inside.records.at(0).location, "行1");
    EXPECT_EQ(inside.records.at(1).location, "行2");
    // The last line has no line end, so its snippet has no trailing space.
    EXPECT_EQ(inside.records.at(1).preview, "key");
}

TEST(TextReader, ByteOrderMarkIsNotPartOfTheFirstLine) {
    const FileMatches result = search_bytes("\xEF\xBB\xBFkey first\n", "key");
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records[0].preview, "key first ");
}

TEST(TextReader, LongLinesGiveTheSameSnippetAsShortOnes) {
    const std::string padding(100000, 'x');
    const FileMatches result = search_bytes(padding + "日本語key語本日" + padding + "\nkey", "key");
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.records[0].preview, std::string(22, 'x') + "日本語key語本日" + std::string(22, 'x'));
}

TEST(TextReader, Cp932FilesAreDecodedAndUtf8FilesAreNot) {
    // 東京 in CP932 and in UTF-8.
    EXPECT_EQ(search_bytes("\x93\x8c\x8b\x9e\x8e\x78\x93\x58\n", "東京").total, 1);
    EXPECT_EQ(search_bytes("東京支店\n", "東京").total, 1);
    // One stray byte makes the whole file CP932: its UTF-8 Japanese turns into other text.
    EXPECT_EQ(search_bytes("東京支店\n\xFF\n", "東京").total, 0);
    EXPECT_EQ(search_bytes("abc\nkey\xFF\n", "key").records.at(0).location, "行2");
}

TEST(Cp932, MicrosoftMappingsOfTheCodePage) {
    struct Case {
        const char* bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"\x81\x60", "\uFF5E"}, {"\x81\x5F", "\uFF3C"}, {"\x81\x7C", "\uFF0D"}, {"\x81\x91", "\uFFE0"},
        {"\x81\x92", "\uFFE1"}, {"\x81\xCA", "\uFFE2"}, {"\x87\x40", "\u2460"}, {"\xFA\x40", "\u2170"},
        {"\x82\xA0", "あ"},     {"\xB1", "ｱ"},          {"a\\~", "a\\~"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_cp932(c.bytes), c.expected) << c.expected;
}

TEST(Cp932, UndefinedSequencesAreDropped) {
    EXPECT_EQ(decode_cp932("a\x85\x40"
                           "b"),
              "ab");  // lead and trail of an undefined pair
    EXPECT_EQ(decode_cp932("a\x82\x0A"
                           "b"),
              "a\nb");                        // a lead byte before a non-trail byte
    EXPECT_EQ(decode_cp932("ab\x82"), "ab");  // an incomplete pair at the end
}

TEST(Cp932, DecodingInPiecesGivesWhatDecodingAtOnceGives) {
    // Lead bytes at every place of a piece's end: pairs, undefined pairs, a lead before a
    // non-trail byte, single-byte katakana and ASCII runs longer than eight bytes.
    const std::string bytes =
        "\x8C\xAE\x8C\xEA abcdefghijklmnop \xB1\xB2\x82\x0A\x85\x40\x88\x9F\x81\x5C"
        "x"
        "\x82\xA0\x82";
    const std::string whole = decode_cp932(bytes);
    for (std::size_t size = 1; size <= 5; ++size) {
        Cp932Decoder decoder;
        std::string out;
        for (std::size_t at = 0; at < bytes.size(); at += size)
            decoder.decode(std::string_view(bytes).substr(at, size), out);
        decoder.finish();
        EXPECT_EQ(out, whole) << "pieces of " << size;
    }
    EXPECT_EQ(whole, "鍵語 abcdefghijklmnop ｱｲ\n亜―xあ");
}

TEST(TextReader, FilesThatCannotBeReadGiveNothingSilently) {
    TempDir dir;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(search_in_file(dir.file("missing.txt"), "key"), FileMatches{});
    // A FIFO named like a document is never opened for reading, so it cannot block the run.
    ASSERT_EQ(mkfifo(dir.file("pipe.txt").c_str(), 0600), 0);
    EXPECT_EQ(search_in_file(dir.file("pipe.txt"), "key"), FileMatches{});
    EXPECT_EQ(search_in_file(dir.path().string() + "/", "key"), FileMatches{});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(Dispatch, ByExtensionOnly) {
    TempDir dir;
    const std::string body = "<a href=\"key\">x</a>\n";
    for (const char* name : {"a.html", "B.HTM", "c.xml", "d.md", "e.csv", "f.Txt"}) {
        write_file(dir.file(name), body);
        EXPECT_EQ(search_in_file(dir.file(name), "key").total, 1) << name;
    }
    for (const char* name : {".txt", "g.log", "h", "i.txt.bak"}) {
        write_file(dir.file(name), body);
        EXPECT_EQ(search_in_file(dir.file(name), "key"), FileMatches{}) << name;
    }
    // A plain-text file named .pptx is never read as text.
    write_file(dir.file("j.pptx"), body);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(search_in_file(dir.file("j.pptx"), "key"), FileMatches{});
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace quorvane
