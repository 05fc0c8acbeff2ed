// Counting, snippets, tag removal, trimming, splitting and the extension rule.
#include <gtest/gtest.h>

#include <random>

#include "base/unicode_text.hpp"
#include "base/utf8_validation.hpp"
#include "search/match/snippet.hpp"
#include "search/match/text_rules.hpp"
#include "tests/support/reader_entry_points.hpp"

namespace quorvane {
namespace {

TEST(CountOccurrences, NonOverlappingCaseSensitiveExact) {
    struct Case {
        const char* text;
        const char* keyword;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"aaaa", "aa", 2},         {"aaa", "aa", 1},     {"", "a", 0},   {"Abc abc", "abc", 1},
        {"東京都東京", "東京", 2}, {"ＡＢＣ", "ABC", 0}, {"abc", "", 0}, {"a&amp;b", "&", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(count_occurrences(c.text, c.keyword), c.expected) << c.text;
}

TEST(MakePreview, WindowHoldsTwentyFiveCharactersEachSide) {
    // Japanese text so that characters and bytes differ: the radius counts characters.
    std::u32string chars;
    for (int i = 0; i < 100; ++i) chars += static_cast<char32_t>(0x4E00 + i);
    const auto utf8 = [](std::u32string_view s) {
        std::string out;
        for (const char32_t c : s) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        return out;
    };
    const std::string text = utf8(chars);
    struct Case {
        std::size_t index;
        std::size_t first;
        std::size_t last;
    };
    for (const Case& c : {Case{60, 35, 88}, Case{10, 0, 38}, Case{90, 65, 99}}) {
        const std::string keyword = utf8(std::u32string_view(chars).substr(c.index, 4));
        EXPECT_EQ(make_preview(text, keyword), utf8(std::u32string_view(chars).substr(c.first, c.last - c.first + 1)))
            << "keyword at " << c.index;
    }
}

TEST(MakePreview, WhitespaceRunsBecomeOneSpaceAndEndsAreNotTrimmed) {
    struct Case {
        const char* text;
        const char* keyword;
        const char* expected;
    };
    const Case cases[] = {
        {"  key rest", "key", " key rest"},
        {"before key\n", "key", "before key "},
        {"a\t\t\nkey", "key", "a key"},
        {"x\u3000\u3000key\r\ny", "key", "x key y"},
        {"no hit here", "key", ""},
        {"", "key", ""},
        {"first key, second key", "key", "first key, second key"},
        // Whitespace of every lead byte that has some, beside look-alikes that are none.
        {"a\u00A0\u0085key", "key", "a key"},
        {"\u1680key\u2000\u200A\u2028\u2029\u202F\u205Fz", "key", " key z"},
        {"\u3001\u3000key\u3042\u00A9\u2010", "key", "\u3001 key\u3042\u00A9\u2010"},
        // Bytes that start no sequence, or a cut one, are kept as they are.
        {"\xFF \x80key\xE3\x80 x", "key", "\xFF \x80key\xE3\x80 x"},
    };
    for (const Case& c : cases) EXPECT_EQ(make_preview(c.text, c.keyword), c.expected) << c.text;
}

// The snippet rule spelled out one character at a time: the copy of make_preview that runs
// over runs of bytes must give the same bytes on any text, UTF-8 or not.
std::string preview_one_character_at_a_time(std::string_view text, std::string_view keyword, int radius) {
    if (text.empty() || keyword.empty()) return {};
    const std::size_t hit = text.find(keyword);
    if (hit == std::string_view::npos) return {};
    const auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    std::size_t begin = hit;
    for (int i = 0; i < radius && begin > 0; ++i) {
        --begin;
        while (begin > 0 && continuation(begin)) --begin;
    }
    std::size_t end = hit + keyword.size();
    for (int i = 0; i < radius && end < text.size(); ++i) {
        std::size_t len = 0;
        decode_utf8_at(text, end, len);
        end += len;
    }
    std::string out;
    bool in_space_run = false;
    for (std::size_t pos = begin; pos < end;) {
        std::size_t len = 0;
        const char32_t c = decode_utf8_at(text, pos, len);
        if (is_whitespace(c)) {
            if (!in_space_run) out += ' ';
            in_space_run = true;
        } else {
            out.append(text.substr(pos, len));
            in_space_run = false;
        }
        pos += len;
    }
    return out;
}

TEST(MakePreview, EqualsTheRuleTakenOneCharacterAtATimeOnAnyText) {
    // Pieces that build texts with every kind of character near the edges of the window:
    // whitespace of each lead byte, look-alikes, cut and stray sequences, the keyword itself.
    const std::string_view pieces[] = {
        "k",      "ey",       " ",      "\t\r\n", "\u3000",           "\u00A0", "\u2028", "\u3042",   "\u00A9",
        "\u2010", "\xE3\x80", "\x80",   "\xFF",   "\xF0\x9F\x98\x80", "x",      "\xC2",   "\xE2\x80", "key",
        "\u1680", "\u205F",   "\u200A", "\u200B", "\u0085",           "\u2029", "\u202F", "\u3001"};
    std::uint32_t state = 12345;
    const auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // Short texts, and some long enough for the windows to span many blocks of bytes.
        const std::uint32_t count = next() % (round % 4 == 0 ? 240 : 60);
        for (std::uint32_t i = 0; i < count; ++i) text += pieces[next() % std::size(pieces)];
        // Keywords that are whole characters, and bytes that are not (a sequence's tail, a cut one).
        const std::string_view keywords[] = {"k", "key", "key", "\u3042", "\x80", "\xE3\x80", "\x98\x80"};
        const std::string_view keyword = keywords[next() % std::size(keywords)];
        const int radius = static_cast<int>(next() % 30);
        const std::string expected = preview_one_character_at_a_time(text, keyword, radius);
        ASSERT_EQ(make_preview(text, keyword, radius), expected)
            << "text " << ::testing::PrintToString(text) << " radius " << radius;
        // Where the text is known to be valid, the snippet skips its own check and must not differ.
        if (const std::size_t hit = text.find(keyword); hit != std::string::npos && validate_utf8(text)) {
            std::string in_valid_text = "before ";
            make_preview_in_valid_text_at(text, hit, keyword.size(), in_valid_text, radius);
            ASSERT_EQ(in_valid_text, "before " + expected)
                << "text " << ::testing::PrintToString(text) << " radius " << radius;
        }
    }
}

TEST(MakePreview, InValidTextEqualsTheRuleTakenOneCharacterAtATime) {
    // Valid texts only, long enough and with radii wide enough for the window's ends to lie
    // several 64-byte blocks away from the hit; whitespace of every form near the edges.
    const std::string_view pieces[] = {"k",      "ey",     " ",      "\t\r\n", "\u3000", "\u00A0",     "\u2028",
                                       "\u3042", "\u00A9", "\u2010", "x",      "\u1680", "\u205F",     "\u200A",
                                       "\u200B", "\u0085", "\u2029", "\u202F", "\u3001", "\U0001F600", "漢字"};
    std::mt19937 random(99);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t count = random() % 200;
        for (std::size_t i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
        const std::string_view keywords[] = {"k", "key", "\u3042", "漢字", "\u3000"};
        const std::string_view keyword = keywords[random() % std::size(keywords)];
        const std::size_t hit = text.find(keyword);
        if (hit == std::string::npos) continue;
        const int radius = static_cast<int>(random() % 90);
        std::string preview = "before ";
        make_preview_in_valid_text_at(text, hit, keyword.size(), preview, radius);
        ASSERT_EQ(preview, "before " + preview_one_character_at_a_time(text, keyword, radius))
            << "text " << ::testing::PrintToString(text) << " radius " << radius;
    }
}

TEST(StripTags, RemovesTagsFromTheLeftmostLessThanToTheNextGreaterThan) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"<w:t>ab</w:t><w:t>cd</w:t>", "abcd"},
        {"<?xml version=\"1.0\"?><a x=\"k\">t</a>", "t"},
        {"a <b", "a <b"},
        {"a<>b", "a<>b"},
        {"a<<b>c", "ac"},
        {"x<a\nb>y", "xy"},
        {"&amp;<t> </t>", "&amp; "},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_tags(c.text), c.expected) << c.text;
}

TEST(Whitespace, TrimAndSplitUseTheWholeSet) {
    EXPECT_EQ(trim_whitespace("\u3000 abc\t\u00A0"), "abc");
    EXPECT_EQ(trim_whitespace(" a  b "), "a  b");
    EXPECT_EQ(trim_whitespace("\u2028\u205F"), "");
    EXPECT_EQ(split_at_whitespace("報告\u3000会議  議事録\u2003x"),
              (std::vector<std::string>{"報告", "会議", "議事録", "x"}));
    EXPECT_TRUE(split_at_whitespace(" \t ").empty());
    // Characters outside the set stay inside a keyword.
    EXPECT_EQ(split_at_whitespace("a\u200Bb").size(), 1u);
    for (const char32_t c :
         {0x09, 0x0D, 0x1C, 0x1F, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
        EXPECT_TRUE(is_whitespace(c)) << std::hex << static_cast<unsigned>(c);
    for (const char32_t c : {0x08, 0x0E, 0x1B, 0x21, 0x200B, 0x2060, 0xFEFF})
        EXPECT_FALSE(is_whitespace(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(Utf8, ValidationAndRepair) {
    EXPECT_TRUE(is_valid_utf8("plain ascii and 日本語"));
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // surrogate
    EXPECT_FALSE(is_valid_utf8("abc\xE6\x97"));   // truncated at the end
    EXPECT_EQ(drop_invalid_utf8("a\xFF"
                                "b\xE6\x97"),
              "ab");
    EXPECT_EQ(replace_invalid_utf8("a\xFF"
                                   "b"),
              "a\uFFFD"
              "b");
}

TEST(FileExtension, LastDotOfTheNameLowerCased) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/d/REPORT.TXT", ".txt"}, {"a.b.Docx", ".docx"}, {"/d/.txt", ""},          {"/d/..txt", ""}, {"readme", ""},
        {"report.", "."},          {"dir.x/file", ""},    {"/a/Notes.Txt", ".txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(file_extension(c.path), c.expected) << c.path;
    EXPECT_EQ(target_exts().count(".pptx"), HAS_PPTX ? 1u : 0u);
    EXPECT_EQ(target_exts().size(), HAS_PPTX ? 10u : 9u);
}

}  // namespace
}  // namespace quorvane
