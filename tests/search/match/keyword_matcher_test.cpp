// Matching one keyword under the matching options: counts, the first occurrence's original span and its snippet.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/unicode_text.hpp"
#include "search/match/keyword_matcher.hpp"
#include "search/match/snippet.hpp"
#include "search/match/text_fold.hpp"
#include "search/match/text_rules.hpp"

namespace quorvane {
namespace {

constexpr MatchOptions NONE{};
constexpr MatchOptions CASE{true, false, false};
constexpr MatchOptions WIDTH{false, true, false};
constexpr MatchOptions KANA{false, false, true};
constexpr MatchOptions ALL{true, true, true};

std::string snippet_of(std::string_view text, const Occurrences& found) {
    std::string out;
    if (found.count > 0) append_occurrence_preview(text, found, out);
    return out;
}

TEST(KeywordMatcher, CountsAndFirstOccurrenceUnderEachFold) {
    struct Case {
        const char* text;
        const char* keyword;
        MatchOptions options;
        std::int64_t count;
        const char* before;   // the original text before the first occurrence
        const char* matched;  // the first occurrence as the original has it
    };
    const Case cases[] = {
        // Letter case, in Latin, Greek, Cyrillic and full-width Latin.
        {"Hello HELLO hello", "hello", CASE, 3, "", "Hello"},
        {"Hello HELLO hello", "hello", NONE, 1, "Hello HELLO ", "hello"},
        {"ΣΊΣΥΦΟΣ και σίσυφος", "σίσυφος", CASE, 2, "", "ΣΊΣΥΦΟΣ"},
        {"Город МОСКВА", "москва", CASE, 1, "Город ", "МОСКВА"},
        {"ＱＵＯＲＶＡＮＥ", "ｑｕｏｒｖａｎｅ", CASE, 1, "", "ＱＵＯＲＶＡＮＥ"},
        {"ＱＵＯＲＶＡＮＥ", "quorvane", CASE, 0, "", ""},
        {"ＱＵＯＲＶＡＮＥ", "quorvane", ALL, 1, "", "ＱＵＯＲＶＡＮＥ"},
        {"straße STRASSE", "STRASSE", CASE, 1, "straße ", "STRASSE"},  // no full folding: ß stays
        // Width, both directions.
        {"品番ＡＢＣ123", "ABC１２３", WIDTH, 1, "品番", "ＡＢＣ123"},
        {"abc ABC", "ＡＢＣ", WIDTH, 1, "abc ", "ABC"},
        {"ｶﾞｲﾄﾞﾌﾞｯｸ", "ガイドブック", WIDTH, 1, "", "ｶﾞｲﾄﾞﾌﾞｯｸ"},
        {"新ガイドブック", "ｶﾞｲﾄﾞﾌﾞｯｸ", WIDTH, 1, "新", "ガイドブック"},
        {"ﾊﾟﾝとパン", "パン", WIDTH, 2, "", "ﾊﾟﾝ"},
        {"ｳﾞｧｲｵﾘﾝ", "ヴァイオリン", WIDTH, 1, "", "ｳﾞｧｲｵﾘﾝ"},
        {"ｶﾞ", "ガ", NONE, 0, "", ""},
        {"価格：￥１，０００", "¥1,000", WIDTH, 1, "価格：", "￥１，０００"},
        {"｢ﾃｽﾄ｣", "「テスト」", WIDTH, 1, "", "｢ﾃｽﾄ｣"},
        // A mark without a voiced kana stays a mark of its own.
        {"ｱﾞｰ", "ア゛", WIDTH, 1, "", "ｱﾞ"},
        {"ｱﾞｰ", "ア", WIDTH, 1, "", "ｱ"},
        {"ｶﾟ", "カ", WIDTH, 1, "", "ｶ"},
        // A kana never matches as the first half of a kana with its mark.
        {"ｶﾞ", "カ", WIDTH, 0, "", ""},
        {"ｶﾞ", "ｶ", WIDTH, 0, "", ""},
        {"ｶﾞ", "ﾞ", WIDTH, 0, "", ""},
        {"ｶﾞｶ", "ｶ", WIDTH, 1, "ｶﾞ", "ｶ"},
        {"ﾊﾟﾊﾞﾊ", "ハ", ALL, 1, "ﾊﾟﾊﾞ", "ﾊ"},
        // Kana, both directions, and the iteration marks.
        {"ひらがなとヒラガナ", "ひらがな", KANA, 2, "", "ひらがな"},
        {"ひらがなとヒラガナ", "ヒラガナ", KANA, 2, "", "ひらがな"},
        {"いすゞ", "イスヾ", KANA, 1, "", "いすゞ"},
        {"ヴァ", "ゔぁ", KANA, 1, "", "ヴァ"},
        {"ｶﾀｶﾅ", "かたかな", KANA, 0, "", ""},
        {"ｶﾀｶﾅ", "かたかな", ALL, 1, "", "ｶﾀｶﾅ"},
        // All three together, counted without overlap in the folded text.
        {"東京ＴＯＫＹＯﾄｳｷｮｳ", "tokyoとうきょう", ALL, 1, "東京", "ＴＯＫＹＯﾄｳｷｮｳ"},
        {"ＡａAa", "aa", ALL, 2, "", "Ａａ"},
        {"ＡａA", "aa", ALL, 1, "", "Ａａ"},
        {"xｶﾞyガzが", "が", ALL, 3, "x", "ｶﾞ"},
        {"①㈱", "1(株)", ALL, 0, "", ""},
        {"", "a", ALL, 0, "", ""},
        {"abc", "", ALL, 0, "", ""},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        const Occurrences found = KeywordMatcher(c.keyword, c.options).find_in(text);
        EXPECT_EQ(found.count, c.count) << c.text << " / " << c.keyword;
        if (found.count == 0 || c.count == 0) continue;
        ASSERT_LE(found.first_begin, found.first_end);
        ASSERT_LE(found.first_end, text.size());
        EXPECT_EQ(text.substr(0, found.first_begin), c.before) << c.text << " / " << c.keyword;
        EXPECT_EQ(text.substr(found.first_begin, found.first_end - found.first_begin), c.matched)
            << c.text << " / " << c.keyword;
    }
}

TEST(KeywordMatcher, SnippetRadiusCountsOriginalCharacters) {
    // Each ﾊﾟ is two original characters folded to one: the snippet takes 25 original
    // characters on each side, so it starts in the middle of a pair and ends in one.
    std::string pairs;
    for (int i = 0; i < 30; ++i) pairs += "ﾊﾟ";
    const std::string text = pairs + "ＫＥＹ" + pairs;
    const Occurrences found = KeywordMatcher("key", ALL).find_in(text);
    ASSERT_EQ(found.count, 1);
    std::string twelve;
    for (int i = 0; i < 12; ++i) twelve += "ﾊﾟ";
    EXPECT_EQ(snippet_of(text, found), "ﾟ" + twelve + "ＫＥＹ" + twelve + "ﾊ");

    struct Case {
        const char* text;
        const char* keyword;
        MatchOptions options;
        int radius;
        const char* expected;
    };
    const Case cases[] = {
        {"ａｂｃ\t\n DEF ｇｈｉ", "def", ALL, 25, "ａｂｃ DEF ｇｈｉ"},
        {"0123456789ＡＢＣ0123456789", "abc", ALL, 3, "789ＡＢＣ012"},
        {"ｶﾞｷﾞｸﾞｹﾞｺﾞ", "ぐ", ALL, 2, "ｷﾞｸﾞｹﾞ"},
        {"ｶﾞｷﾞｸﾞｹﾞｺﾞ", "ぐ", ALL, 1, "ﾞｸﾞｹ"},
    };
    for (const Case& c : cases) {
        const Occurrences at = KeywordMatcher(c.keyword, c.options).find_in(c.text);
        ASSERT_GT(at.count, 0) << c.text;
        std::string out;
        append_occurrence_preview(c.text, at, out, c.radius);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(KeywordMatcher, ExactSearchSufficesForIdeographsOnly) {
    struct Case {
        const char* keyword;
        MatchOptions options;
        bool suffices;
    };
    const Case cases[] = {
        {"報告", ALL, true},      {"報告書", CASE, true},    {"㐀龥", WIDTH, true},  {"報告", NONE, true},
        {"ほうこく", NONE, true}, {"ほうこく", KANA, false}, {"報告2", CASE, false}, {"報告ｶ", WIDTH, false},
        {"\xE5\xA0", ALL, false}, {"", ALL, false},          {"々", ALL, false},     {"〇", ALL, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeywordMatcher(c.keyword, c.options).exact_search_suffices(), c.suffices) << c.keyword;

    // Where it suffices, the exact search finds what the folded one finds, on any text.
    std::mt19937 random(3);
    static const char* const alphabet[] = {"報", "告", "書", "ｶ", "ﾞ", "Ａ", "a", " ", "\n", "ほ", "ホ"};
    for (int round = 0; round < 500; ++round) {
        std::string text;
        for (int i = 0; i < round % 40; ++i) text += alphabet[random() % std::size(alphabet)];
        for (const char* keyword : {"報告", "報", "告書報"}) {
            const Occurrences exact = KeywordMatcher(keyword).find_in(text);
            EXPECT_EQ(KeywordMatcher(keyword, ALL).find_in(text), exact) << text;
            FoldedText folded(text, ALL);
            EXPECT_EQ(KeywordMatcher(keyword, ALL).find_in(folded), exact) << text;
        }
    }
}

// Random texts of characters that the folds treat differently, whitespace and line ends among them.
std::string random_text(std::mt19937& random, int length) {
    static const char* const alphabet[] = {"a",  "A",  "b",  "Ａ", "ａ", " ", "\n", "\t", "ｶ", "ﾞ", "ﾟ",  "ﾊ",
                                           "カ", "か", "ガ", "が", "東", "ß", "Σ",  "σ",  "ς", "😀", "　", "ｱ"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    std::string text;
    for (int i = 0; i < length; ++i) text += alphabet[pick(random)];
    return text;
}

TEST(KeywordMatcher, AllOptionsOffGivesTheExactPathByteForByte) {
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random_text(random, round % 90);
        std::string keyword = random_text(random, 1 + round % 3);
        if (round % 2 == 0 && !text.empty()) {
            // A keyword the text surely holds: a piece of it cut on byte offsets (it may even
            // start or end inside a character, which the exact path matches byte-wise too).
            const std::size_t from = random() % text.size();
            keyword = text.substr(from, 1 + random() % 9);
        }
        const KeywordMatcher matcher(keyword, NONE);
        const Occurrences found = matcher.find_in(text);
        ASSERT_EQ(found.count, count_occurrences(text, keyword)) << text << " / " << keyword;
        ASSERT_EQ(snippet_of(text, found), make_preview(text, keyword)) << text << " / " << keyword;
        if (found.count > 0) {
            ASSERT_EQ(found.first_begin, text.find(keyword));
            ASSERT_EQ(found.first_end, found.first_begin + keyword.size());
        }
    }
}

TEST(KeywordMatcher, OccurrencesFoldToTheKeywordAndLieOnWholeCharacters) {
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        const MatchOptions options{(round & 1) != 0, (round & 2) != 0, (round & 4) != 0};
        const std::string text = random_text(random, round % 60);
        const std::string keyword = random_text(random, 1 + round % 3);
        const Occurrences found = KeywordMatcher(keyword, options).find_in(text);
        // The count is the counting rule's in the folded text, as no occurrence there can fall
        // inside a unit of the fold.
        ASSERT_EQ(found.count, count_occurrences(fold_text(text, options), fold_text(keyword, options)))
            << text << " / " << keyword;
        if (found.count == 0) continue;
        const std::string_view span =
            std::string_view(text).substr(found.first_begin, found.first_end - found.first_begin);
        ASSERT_TRUE(is_valid_utf8(span)) << text << " / " << keyword;
        ASSERT_EQ(fold_text(span, options), fold_text(keyword, options)) << text << " / " << keyword;
        // No occurrence starts earlier: the fold of the text before it does not hold the keyword.
        const std::string before = fold_text(std::string_view(text).substr(0, found.first_begin), options);
        ASSERT_EQ(before.find(fold_text(keyword, options)), std::string::npos) << text << " / " << keyword;
    }
}

TEST(KeywordMatcher, KeywordsSharingOneFoldFindWhatEachFindsAlone) {
    const std::string text = "ﾃﾞｰﾀとデータ、ＤＡＴＡ and data; ﾊﾟﾝ";
    const char* const keywords[] = {"データ", "data", "ぱん", "ﾃﾞ", "ー", "と", "xyz"};
    for (const MatchOptions options : {NONE, CASE, WIDTH, KANA, ALL}) {
        FoldedText folded(text, options);
        for (const char* keyword : keywords) {
            const KeywordMatcher matcher(keyword, options);
            EXPECT_EQ(matcher.find_in(folded), matcher.find_in(text)) << keyword;
        }
    }
}

TEST(KeywordMatcher, KeywordThatIsNotUtf8NeverMatchesInsideACharacter) {
    // "\xAB" is the last byte of ｫ (EF BD AB): with an option on, only whole characters match.
    EXPECT_EQ(KeywordMatcher("\xAB", WIDTH).find_in("\xEF\xBD\xAB").count, 0);
    EXPECT_EQ(KeywordMatcher("\xAB", CASE).find_in("\xEF\xBD\xAB").count, 0);
    // With all options off, matching stays byte-wise, as count_occurrences counts.
    EXPECT_EQ(KeywordMatcher("\xAB", NONE).find_in("\xEF\xBD\xAB").count, 1);
}

}  // namespace
}  // namespace quorvane
