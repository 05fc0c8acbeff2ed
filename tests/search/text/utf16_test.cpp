// UTF-16 text files: both byte orders, surrogate pairs, what is dropped, and the reader's rules.
#include <gtest/gtest.h>

#include "search/match/match_options.hpp"
#include "search/text/utf16.hpp"
#include "searchrun/keywords.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;

// `text` (UTF-8, BMP and beyond) as UTF-16 in `order`, with its byte-order mark.
std::string utf16_file(const std::u16string& text, Utf16Order order) {
    // Neither mark holds a zero byte, so building the string from a plain literal keeps both
    // bytes.
    std::string bytes = order == Utf16Order::little_endian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        // Braces build the string from exactly two characters, so a zero byte is kept: u'a'
        // becomes 61 00 in little endian and 00 61 in big endian.
        bytes += order == Utf16Order::little_endian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

// Expects `bytes` without the byte-order mark. One decoder takes the whole input in a single call,
// which makes this the reference for the test that feeds pieces.
std::string decode(std::string_view bytes, Utf16Order order) {
    Utf16Decoder decoder(order);
    std::string out;
    decoder.decode(bytes, out);
    decoder.finish();
    return out;
}

TEST(Utf16, ByteOrderMarkDecidesAndUnpairedSurrogatesAreDropped) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string expected;
    };
    // 𠮷 is U+20BB7, stored as the pair D842 DFB7. With two highs before the low, the first is
    // dropped and the second still pairs. The NUL case gives its length, 3, because the literal
    // would otherwise end at the NUL.
    const Case cases[] = {
        {"kana and ASCII", u"報告 abc\r\n", "報告 abc\r\n"},
        {"a pair", u"𠮷野家", "𠮷野家"},
        {"a high surrogate before a letter", std::u16string{0xD842, u'a', u'b'}, "ab"},
        {"a low surrogate alone", std::u16string{u'a', 0xDFB7, u'b'}, "ab"},
        {"two highs, then a low", std::u16string{0xD842, 0xD842, 0xDFB7}, "𠮷"},
        {"a high at the end", std::u16string{u'a', 0xD842}, "a"},
        {"NUL stays", std::u16string{u'a', 0, u'b'}, std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        for (const Utf16Order order : {Utf16Order::little_endian, Utf16Order::big_endian}) {
            const std::string bytes = utf16_file(c.text, order);
            // Asserted, because the decoded text means nothing once the order is wrong.
            ASSERT_EQ(utf16_order_of(bytes), order) << c.name;
            EXPECT_EQ(decode(std::string_view(bytes).substr(2), order), c.expected) << c.name;
            // An odd byte at the end is dropped.
            EXPECT_EQ(decode(std::string_view(bytes + "\x41").substr(2), order), c.expected) << c.name;
        }
    }
    // The UTF-8 mark and half of a UTF-16 mark both name no order.
    EXPECT_EQ(utf16_order_of("\xEF\xBB\xBF"), std::nullopt);
    EXPECT_EQ(utf16_order_of("\xFF"), std::nullopt);
}

TEST(Utf16, DecodingInPiecesGivesWhatDecodingAtOnceGives) {
    // The middle holds a high surrogate before a letter and a low one alone, so the expected text
    // has just "ab" there.
    const std::u16string text = u"報告𠮷a" + std::u16string{0xD842, u'b', 0xDC00} + u"会議𠮷";
    for (const Utf16Order order : {Utf16Order::little_endian, Utf16Order::big_endian}) {
        const std::string bytes = utf16_file(text, order).substr(2);
        const std::string whole = decode(bytes, order);
        EXPECT_EQ(whole, "報告𠮷ab会議𠮷");
        // Odd sizes end pieces inside a code unit, and size 2 parts the surrogate pairs. Size 4
        // keeps the pairs whole but ends a piece on the unpaired high, so its fate depends on the
        // next call.
        for (std::size_t size = 1; size <= 5; ++size) {
            Utf16Decoder decoder(order);
            std::string out;
            // substr shortens the last piece: 24 bytes in pieces of 5 end with one of 4.
            for (std::size_t at = 0; at < bytes.size(); at += size)
                decoder.decode(std::string_view(bytes).substr(at, size), out);
            decoder.finish();
            EXPECT_EQ(out, whole) << "pieces of " << size;
        }
    }
}

// Goes through a real file, so that recognising the encoding is tested along with the search. Each
// call has its own context and carries nothing over from the one before.
FileMatches search_file_bytes(const std::string& bytes, const std::vector<std::string>& keywords,
                              MatchOptions options = {}) {
    TempDir dir;
    write_file(dir.file("f.txt"), bytes);
    ReaderContext context;
    return search_file_for_keywords(dir.file("f.txt"), keywords, SearchMode::all_keywords, context, LineForm::records,
                                    options);
}

// A UTF-16 file gives the rows its UTF-8 form gives: lines, counts, snippets, options.
TEST(TextReader, Utf16FilesGiveTheRowsOfTheirUtf8Text) {
    // The third line is empty: it gives no row but is counted, which is why the last match is in
    // 行4. `utf8` below must stay the same text.
    const std::u16string text = u"報告書\r\n会議の報告 𠮷 ﾎｳｺｸ\r\n\r\nreport 報告";
    const std::string utf8 = "報告書\r\n会議の報告 𠮷 ﾎｳｺｸ\r\n\r\nreport 報告";
    const MatchOptions all{true, true, true};
    for (const Utf16Order order : {Utf16Order::little_endian, Utf16Order::big_endian}) {
        const std::string bytes = utf16_file(text, order);
        EXPECT_EQ(
            search_file_bytes(bytes, {"報告"}),
            (FileMatches{{{"行1", 1, "報告書 "}, {"行2", 1, "会議の報告 𠮷 ﾎｳｺｸ "}, {"行4", 1, "report 報告"}}, 3}));
        // The rows were spelled out just above, so this equality cannot hold between two empty
        // results.
        EXPECT_EQ(search_file_bytes(bytes, {"報告"}), search_file_bytes(utf8, {"報告"}));
        EXPECT_EQ(search_file_bytes(bytes, {"𠮷", "REPORT"}, all), search_file_bytes(utf8, {"𠮷", "REPORT"}, all));
        // With the options on, the hiragana keyword finds the half-width ﾎｳｺｸ in the second line.
        EXPECT_EQ(search_file_bytes(bytes, {"ほうこく"}, all).total, 1);
    }
    // Without a byte-order mark UTF-16 is not recognised: the bytes are not UTF-8, so CP932.
    EXPECT_EQ(search_file_bytes(utf16_file(text, Utf16Order::little_endian).substr(2), {"報告"}).total, 0);
}

// A file too large to be decoded from the bytes read is read again in pieces, mark skipped.
TEST(TextReader, LargeUtf16FilesAreDecodedAsTheyAreReadAgain) {
    std::u16string text(std::size_t{17} << 20, u'x');  // 34 MiB of UTF-16
    // The keyword stands behind all the filler, so it is found only if reading gets to the end,
    // and 行2 shows that lines are still counted there.
    text += u"\n報告𠮷";
    const FileMatches found = search_file_bytes(utf16_file(text, Utf16Order::big_endian), {"報告𠮷"});
    // Asserted, because the lines below index the first record.
    ASSERT_EQ(found.records.size(), 1u);
    EXPECT_EQ(found.records[0].location, "行2");
    EXPECT_EQ(found.records[0].preview, "報告𠮷");
}

}  // namespace
}  // namespace quorvane
