// Folding whole texts: the folded text, the way back to original offsets, and folding in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "base/unicode_text.hpp"
#include "search/match/char_fold.hpp"
#include "search/match/text_fold.hpp"

namespace quorvane {
namespace {

constexpr MatchOptions CASE{true, false, false};
constexpr MatchOptions WIDTH{false, true, false};
constexpr MatchOptions KANA{false, false, true};
constexpr MatchOptions ALL{true, true, true};

TEST(FoldText, EachFoldAsDocumented) {
    struct Case {
        const char* text;
        MatchOptions options;
        const char* expected;
    };
    const Case cases[] = {
        {"Hello, ÉCOLE Ωμέγα ΣΊΣΥΦΟΣ МОСКВА", CASE, "hello, école ωμέγα σίσυφοσ москва"},
        {"ＡＢＣ ａｂｃ", CASE, "ａｂｃ ａｂｃ"},
        {"ＡＢＣ！？１２３", WIDTH, "ABC!?123"},
        {"ｶﾞｷﾞｸﾞﾊﾟﾋﾟｳﾞﾜﾞｦﾞ", WIDTH, "ガギグパピヴヷヺ"},
        {"ｱﾞｶﾟﾞﾟ", WIDTH, "ア゛カ゜゛゜"},  // no voiced form: the spacing marks
        {"｡｢ﾃｽﾄ｣､･ｰ", WIDTH, "。「テスト」、・ー"},
        {"￠￡￢￣￤￥￦", WIDTH, "¢£¬¯¦¥₩"},
        {"①㈱㌔　ｶ", WIDTH, "①㈱㌔　カ"},  // no compatibility decomposition
        {"カタカナ、ヴ、ヽヾ、ヷ、ー", KANA, "かたかな、ゔ、ゝゞ、ヷ、ー"},
        {"ＴＯＫＹＯﾄｳｷｮｳトウキョウ", ALL, "tokyoとうきょうとうきょう"},
        {"ｶﾞ", KANA, "ｶﾞ"},  // without ignore_width half-width kana stay
        {"A\xFF"
         "B\xE3\x81",
         CASE,
         "a\xFF"
         "b\xE3\x81"},  // ill-formed bytes stay as they are
        {"ABC ｶﾞ", MatchOptions{}, "ABC ｶﾞ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fold_text(c.text, c.options), c.expected) << c.text;
        EXPECT_EQ(FoldedText(c.text, c.options).folded(), c.expected) << c.text;
    }
}

TEST(FoldText, EveryCharacterFoldsAsFoldCharSays) {
    // The fold takes runs of ASCII and CJK characters by their bytes: each character, alone and
    // between others, must still fold as fold_char folds it, under every set of options.
    for (int bits = 0; bits < 8; ++bits) {
        const MatchOptions options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        for (char32_t c = 1; c < 0x110000; c += c < 0x10000 ? 1 : 97) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            std::string text;
            append_utf8(text, c);
            std::string expected;
            append_utf8(expected, fold_char(c, options));
            EXPECT_EQ(fold_text(text, options), expected) << std::hex << static_cast<unsigned>(c);
            const std::string between = "A" + text + "東" + text + "カ";
            EXPECT_EQ(fold_text(between, options),
                      fold_text("A", options) + expected + "東" + expected + fold_text("カ", options))
                << std::hex << static_cast<unsigned>(c);
            if (HasFailure()) return;
        }
    }
}

TEST(FoldText, LongTextsFoldCharacterByCharacterWhereverTheyStand) {
    // Every character up to U+FFFF and some beyond, in code point order (where no half-width
    // kana meets a mark), after 0 to 16 bytes of ASCII: the fold passes over long runs in blocks
    // of bytes, and each character must fold alike wherever a block starts or ends.
    for (int bits = 1; bits < 8; ++bits) {
        const MatchOptions options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        std::string text;
        std::string expected;
        for (char32_t c = 1; c < 0x110000; c += c < 0x10000 ? 1 : 89) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            append_utf8(text, c);
            append_utf8(expected, fold_char(c, options));
        }
        for (std::size_t shift = 0; shift <= 16; ++shift) {
            const std::string padding(shift, 'x');
            EXPECT_EQ(fold_text(padding + text, options), padding + expected) << bits << " " << shift;
            const FoldedText folded(padding + text, options);
            EXPECT_EQ(folded.folded(), padding + expected) << bits << " " << shift;
        }
    }
    // Runs of unchanged text with one changed character at each place of a block.
    const std::string plain = "東京の会議室でひらがなを書く。abc,def.";
    for (std::size_t at = 0; at <= plain.size(); at += 1) {
        if (at < plain.size() && (static_cast<unsigned char>(plain[at]) & 0xC0) == 0x80) continue;
        const std::string text = plain.substr(0, at) + "カＡｶﾞA" + plain.substr(at);
        EXPECT_EQ(fold_text(text, ALL), plain.substr(0, at) + "かaがa" + plain.substr(at)) << at;
    }
    // Ill-formed bytes among long runs stay as they are.
    const std::string broken = plain + plain +
                               "\xE3"
                               "A\x82\xFF\xE3\x82" +
                               plain + "\xEF\xBD" + plain;
    EXPECT_EQ(fold_text(broken, ALL), plain + plain +
                                          "\xE3"
                                          "a\x82\xFF\xE3\x82" +
                                          plain + "\xEF\xBD" + plain);
}

TEST(FoldedText, UnchangedTextIsNotCopied) {
    const std::string text = "ひらがなと漢字だけ, and lower case";
    for (const MatchOptions options : {CASE, WIDTH, KANA, ALL, MatchOptions{}}) {
        const FoldedText folded(text, options);
        EXPECT_EQ(folded.folded().data(), text.data());
        EXPECT_EQ(folded.folded().size(), text.size());
    }
}

// A piece of original text and what it folds to under ALL: one unit of the fold.
struct Unit {
    const char* original;
    const char* folded;
};

const Unit UNITS[] = {
    {"a", "a"},  {"A", "a"},  {" ", " "},  {"\n", "\n"}, {"Ａ", "a"},  {"ａ", "a"},  {"ｶﾞ", "が"}, {"ｶ", "か"},
    {"ﾟ", "゜"}, {"ﾞ", "゛"}, {"ｱ", "あ"}, {"ﾊﾟ", "ぱ"}, {"カ", "か"}, {"か", "か"}, {"東", "東"}, {"Σ", "σ"},
    {"ς", "σ"},  {"Ⱥ", "ⱥ"},  {"ẞ", "ß"},  {"K", "k"},   {"￥", "¥"},  {"😀", "😀"},   {"ﾜﾞ", "ヷ"}, {"\xFF", "\xFF"},
};

TEST(FoldedText, OriginalOffsetOfEveryFoldedOffset) {
    std::mt19937 random(24);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(UNITS) - 1);
    for (int round = 0; round < 300; ++round) {
        // The text of random units; the original offset of each folded unit boundary.
        std::string original;
        std::string expected_fold;
        std::vector<std::size_t> expected{0};
        const int length = round % 25;
        for (int i = 0; i < length; ++i) {
            const Unit& unit = UNITS[pick(random)];
            // A lone ｶ or ﾊ before a mark would compose with it: the units are kept apart by an "a".
            if (!original.empty() && (std::string_view(unit.original).starts_with("ﾞ") ||
                                      std::string_view(unit.original).starts_with("ﾟ"))) {
                original += "a";
                expected_fold += "a";
                expected.resize(expected_fold.size() + 1, std::string::npos);
                expected[expected_fold.size()] = original.size();
            }
            original += unit.original;
            expected_fold += unit.folded;
            expected.resize(expected_fold.size() + 1, std::string::npos);
            expected[expected_fold.size()] = original.size();
        }
        FoldedText folded(original, ALL);
        ASSERT_EQ(folded.folded(), expected_fold) << original;
        // In order (the walk goes on), then backwards (each one walks again from the start).
        for (std::size_t f = 0; f <= expected_fold.size() + 1; ++f) {
            const std::size_t want = f < expected.size() ? expected[f] : std::string::npos;
            EXPECT_EQ(folded.original_offset(f), want) << original << " at " << f;
        }
        for (std::size_t f = expected_fold.size() + 1; f-- > 0;)
            EXPECT_EQ(folded.original_offset(f), expected[f]) << original << " at " << f;
    }
}

TEST(FoldedText, OffsetsWhereNoCharacterChangesLength) {
    // Upper to lower case in ASCII, and kana to kana, keep every length: offsets map to themselves,
    // except inside a character.
    const std::string text = "ABC カタ def";
    FoldedText folded(text, MatchOptions{true, false, true});
    EXPECT_EQ(folded.folded(), "abc かた def");
    for (std::size_t f = 0; f <= text.size(); ++f) {
        const bool inside = f < text.size() && (static_cast<unsigned char>(text[f]) & 0xC0) == 0x80;
        EXPECT_EQ(folded.original_offset(f), inside ? std::string::npos : f) << f;
    }
    EXPECT_EQ(folded.original_offset(text.size() + 1), std::string::npos);
}

TEST(FoldBytesToHoldBack, KanaThatCouldTakeAMarkWaitsForTheNextPiece) {
    struct Case {
        const char* piece;
        MatchOptions options;
        std::size_t expected;
    };
    const Case cases[] = {
        {"abcｶ", WIDTH, 3}, {"abcﾊ", ALL, 3},  {"ｳ", WIDTH, 3},  {"ｶﾞ", WIDTH, 0},  {"ｱ", WIDTH, 0},
        {"abcｶ", CASE, 0},  {"abcｶ", KANA, 0}, {"カ", WIDTH, 0}, {"ｶ\n", WIDTH, 0}, {"", WIDTH, 0},
        {"a", WIDTH, 0},    {"ﾜ", WIDTH, 3},   {"ｦ", WIDTH, 3},  {"ﾝ", WIDTH, 0},   {"ﾞ", WIDTH, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fold_bytes_to_hold_back(c.piece, c.options), c.expected) << c.piece;
}

TEST(FoldBytesToHoldBack, FoldingInPiecesEqualsFoldingTheWhole) {
    const char* const alphabet[] = {"ｶ", "ﾊ", "ｱ", "ﾞ", "ﾟ", "a", "Ａ", "\n", "カ", "ｳ"};
    std::mt19937 random(2024);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    for (int round = 0; round < 400; ++round) {
        std::string text;
        std::vector<std::size_t> boundaries{0};
        for (int i = 0; i < 12; ++i) {
            text += alphabet[pick(random)];
            boundaries.push_back(text.size());
        }
        for (const MatchOptions options : {WIDTH, ALL, CASE}) {
            const std::string whole = fold_text(text, options);
            for (const std::size_t cut : boundaries) {
                const std::string_view first = std::string_view(text).substr(0, cut);
                const std::size_t held = fold_bytes_to_hold_back(first, options);
                const std::string pieces = fold_text(first.substr(0, cut - held), options) +
                                           fold_text(std::string_view(text).substr(cut - held), options);
                ASSERT_EQ(pieces, whole) << text << " cut at " << cut;
            }
        }
    }
}

}  // namespace
}  // namespace quorvane
