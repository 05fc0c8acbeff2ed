// The vector UTF-8 check and the two-byte filtered substring finder agree with plain
// reference implementations, across block boundaries and on random inputs; line numbers of
// plain-text hits agree with a line-by-line count on random line-end mixes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "search/match/extracted_text.hpp"
#include "search/match/line_break_search.hpp"
#include "search/match/substring_search.hpp"

#include "base/utf8_validation.hpp"

namespace quorvane {
namespace {

TEST(Utf8Validation, EveryFormAtEveryOffsetOfABlock) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"\xE6\x97\xA5", true},
        {"\xC2\x80", true},
        {"\xDF\xBF", true},
        {"\xE0\xA0\x80", true},
        {"\xED\x9F\xBF", true},
        {"\xEE\x80\x80", true},
        {"\xF0\x90\x80\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xEF\xBB\xBF", true},
        {"\xC0\xAF", false},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xED\xA0\x80", false},
        {"\xED\xBF\xBF", false},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},
        {"\xBF\xBF", false},
        {"\xE6\x97", false},
        {"\xF0\x90\x80", false},
        {"\xC2", false},
        {"\xE6\x97\xA5\xA5", false},
        {"\xC2\xC2\x80", false},
        {"\xE6\x41\xA5", false},
        {"\xF0\x90\x80\x80\x80", false},
    };
    // The checks take blocks of up to 64 bytes, and skip groups of four blocks that are all ASCII:
    // each form stands at every offset of the first blocks and around the ends of the first
    // groups, followed by nothing, by a short tail, or by a whole group of ASCII.
    std::vector<std::size_t> offsets;
    for (const auto& [from, to] : {std::pair{0, 40}, {120, 136}, {250, 262}, {506, 518}})
        for (int at = from; at < to; ++at) offsets.push_back(static_cast<std::size_t>(at));
    const std::string tails[] = {"", "tail 文字", std::string(300, 't')};
    for (const Case& c : cases) {
        for (const char* filler : {"a", "日"}) {
            for (const std::size_t before : offsets) {
                for (const std::string& tail : tails) {
                    std::string text;
                    while (text.size() < before) text += filler;
                    text += c.bytes;
                    text += tail;
                    EXPECT_EQ(validate_utf8(text), c.valid) << "case " << (&c - cases) << " after " << before;
                    for (const Utf8Check check : available_utf8_checks())
                        EXPECT_EQ(validate_utf8_with(check, text), c.valid)
                            << "check " << static_cast<int>(check) << " case " << (&c - cases) << " after " << before
                            << " tail " << tail.size();
                }
            }
        }
    }
}

TEST(Utf8Validation, VectorAndScalarChecksAgreeOnRandomBytes) {
    // Bytes that sit on the edges of the UTF-8 classes, so that random strings hit every rule.
    const unsigned char alphabet[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                      0xC2, 0xDF, 0xE0, 0xE3, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> length(0, 100);
    int valid = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string text(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : text) c = static_cast<char>(alphabet[pick(random)]);
        const bool expected = validate_utf8_scalar(text);
        valid += expected ? 1 : 0;
        for (const Utf8Check check : available_utf8_checks())
            ASSERT_EQ(validate_utf8_with(check, text), expected)
                << "check " << static_cast<int>(check) << " " << ::testing::PrintToString(text);
    }
    EXPECT_GT(valid, 100);  // the draw must also give valid strings for the test to mean anything
}

TEST(Utf8Validation, LongMostlyAsciiTextsAgreeWithTheScalarCheck) {
    // Long runs of ASCII, so that whole groups of blocks are skipped, with a few characters or
    // stray bytes anywhere between them.
    const std::string characters[] = {"日", "\xC3\xA9", "\xF0\xA0\x80\x8B", "\xE6\x97", "\x80", "\xFF", "\xC2"};
    std::mt19937 random(20261217);
    int valid = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const std::size_t size = random() % 1500;
        while (text.size() < size) {
            if (random() % 300 == 0)
                text += characters[random() % std::size(characters)];
            else
                text += 'a';
        }
        const bool expected = validate_utf8_scalar(text);
        valid += expected ? 1 : 0;
        for (const Utf8Check check : available_utf8_checks())
            ASSERT_EQ(validate_utf8_with(check, text), expected)
                << "check " << static_cast<int>(check) << " " << ::testing::PrintToString(text);
    }
    EXPECT_GT(valid, 200);
    EXPECT_LT(valid, 3800);
}

TEST(SubstringFinder, AgreesWithTheStandardSearchOnRandomText) {
    // A small alphabet of ASCII and of the bytes of two kanji gives many partial matches.
    const std::vector<std::string> pieces = {"a", "b", " ", "\n", "報", "告", "\xE5"};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    for (int round = 0; round < 3000; ++round) {
        std::string haystack;
        const std::size_t haystack_pieces = random() % 150;
        for (std::size_t i = 0; i < haystack_pieces; ++i) haystack += pieces[piece(random)];
        std::string needle;
        const std::size_t needle_pieces = 1 + random() % 6;
        for (std::size_t i = 0; i < needle_pieces; ++i) needle += pieces[piece(random)];
        const SubstringFinder finder(needle);
        const std::string_view view(haystack);
        for (const VectorWidth width : available_vector_widths())
            for (std::size_t from = 0; from <= haystack.size() + 1; ++from)
                ASSERT_EQ(finder.find_with(width, view, from), view.find(needle, from))
                    << haystack << " / " << needle << " @" << from << " width " << static_cast<int>(width);
    }
}

TEST(SubstringFinder, NeedlesLongerThanABlockAndAtTheVeryEnd) {
    const std::string needle = "0123456789abcdefghijklmnopqrstuvwxyz報告";
    for (const VectorWidth width : available_vector_widths()) {
        for (std::size_t before = 0; before < 140; ++before) {
            const std::string haystack = std::string(before, 'x') + needle;
            EXPECT_EQ(SubstringFinder(needle).find_with(width, haystack), before);
            EXPECT_EQ(SubstringFinder(needle).find_with(width, haystack.substr(0, haystack.size() - 1)),
                      std::string_view::npos);
        }
    }
    EXPECT_EQ(SubstringFinder("").find("abc"), std::string_view::npos);
    EXPECT_EQ(SubstringFinder("abc").find("abc", 4), std::string_view::npos);
}

TEST(CountLineEnds, CountsAcrossBlocksAndLongRuns) {
    for (const std::size_t size : {0u,  1u,   15u,  16u,  17u,   31u,   32u,   33u,    63u,    64u,
                                   65u, 127u, 128u, 129u, 4095u, 8160u, 8161u, 16320u, 16321u, 4096u * 5 + 3}) {
        std::string text(size, 'x');
        std::size_t expected = 0;
        for (std::size_t i = 0; i < size; i += 3) {
            text[i] = '\n';
            ++expected;
        }
        for (const VectorWidth width : available_vector_widths())
            EXPECT_EQ(count_line_ends_with(width, text), expected) << size << " width " << static_cast<int>(width);
    }
    for (const VectorWidth width : available_vector_widths()) {  // more than 255 blocks of line ends
        EXPECT_EQ(count_line_ends_with(width, std::string(10000, '\n')), 10000u);
        EXPECT_EQ(count_line_ends_with(width, std::string(10001, '\r')), 10001u);
    }
}

TEST(CountLineEnds, AgreesWithAByteByByteCountAtEveryWidth) {
    // Line ends of every form at every offset of a block: an LF counts, and a CR unless an LF
    // follows it. Texts end anywhere, so the last block of every width is cut everywhere.
    std::mt19937 random(11);
    const char alphabet[] = {'\r', '\n', 'x', '\r'};
    for (int round = 0; round < 600; ++round) {
        std::string text(random() % 300, 'x');
        for (char& c : text) c = alphabet[random() % 4];
        std::size_t expected = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            expected += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ? 1 : 0;
        for (const VectorWidth width : available_vector_widths()) {
            ASSERT_EQ(count_line_ends_with(width, text), expected)
                << ::testing::PrintToString(text) << " width " << static_cast<int>(width);
            // A view that stops before an LF does not see it: its last CR is lone.
            if (!text.empty()) {
                const std::string_view cut = std::string_view(text).substr(0, text.size() - 1);
                std::size_t cut_expected = 0;
                for (std::size_t i = 0; i < cut.size(); ++i)
                    cut_expected +=
                        cut[i] == '\n' || (cut[i] == '\r' && (i + 1 == cut.size() || cut[i + 1] != '\n')) ? 1 : 0;
                ASSERT_EQ(count_line_ends_with(width, cut), cut_expected) << " width " << static_cast<int>(width);
            }
        }
    }
}

TEST(LineBreakSearch, FindsTheNearestCrOrLfAtEveryWidth) {
    // Sparse and dense breaks at every offset of the blocks of each width, searched forwards
    // from every start and backwards over every range.
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 200, 'x');
        const unsigned density = 1 + random() % 60;
        for (char& c : text) {
            const unsigned r = random() % (3 * density);
            c = r == 0 ? '\n' : r == 1 ? '\r' : r == 2 ? '\xE6' : 'x';
        }
        for (std::size_t from = 0; from <= text.size() + 1; ++from) {
            const std::size_t next = std::min(text.find_first_of("\r\n", from), text.size());
            for (const VectorWidth width : available_vector_widths())
                ASSERT_EQ(find_line_break_with(width, text, from), next)
                    << ::testing::PrintToString(text) << " from " << from << " width " << static_cast<int>(width);
        }
        for (std::size_t from = 0; from <= text.size(); from += 1 + random() % 7) {
            for (std::size_t to = from; to <= text.size() + 2; ++to) {
                const std::size_t end = std::min(to, text.size());
                const std::size_t last = end == from ? std::string::npos : text.find_last_of("\r\n", end - 1);
                const std::size_t expected = last == std::string::npos || last < from ? std::string::npos : last;
                for (const VectorWidth width : available_vector_widths())
                    ASSERT_EQ(find_last_line_break_with(width, text, from, to), expected)
                        << ::testing::PrintToString(text) << " [" << from << ", " << to << ") width "
                        << static_cast<int>(width);
            }
        }
    }
}

TEST(PlainTextLines, LineNumbersAgreeWithALineByLineCount) {
    const char* const ends[] = {"\n", "\r\n", "\r"};
    std::mt19937 random(42);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        std::vector<std::int64_t> hit_lines;
        const int lines = 1 + static_cast<int>(random() % 300);
        for (int line = 1; line <= lines; ++line) {
            const int hits = random() % 7 == 0 ? 1 + static_cast<int>(random() % 3) : 0;
            const std::size_t line_start = text.size();
            text += std::string(random() % 40, 'x');
            for (int h = 0; h < hits; ++h) text += "報告" + std::string(random() % 5, ' ');
            if (hits > 0) hit_lines.push_back(line);
            // Empty lines and runs of CRs make lone CRs next to CR LF pairs. An empty line after
            // a lone CR ends with a CR too: an LF there would join that CR into one line end.
            const char* end = ends[random() % 3];
            if (text.size() == line_start && line_start > 0 && text.back() == '\r') end = "\r";
            if (line < lines || random() % 2 == 0) text += end;
        }
        const FileMatches matches = ExtractedText::from_lines(text).match("報告");
        std::vector<std::int64_t> found;
        for (const MatchRecord& record : matches.records) found.push_back(std::stoll(record.location.substr(3)));
        EXPECT_EQ(found, hit_lines) << "round " << round;
    }
}

}  // namespace
}  // namespace quorvane
