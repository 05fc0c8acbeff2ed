// The single-character folds checked against ICU: case folding, the width transliterators, NFC and the kana
// transliterator.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <memory>
#include <string>

#include "search/match/char_fold.hpp"

namespace quorvane {
namespace {

// The code points in ICU's form.
icu::UnicodeString icu_text(std::u32string_view text) {
    icu::UnicodeString out;
    for (const char32_t c : text) out.append(static_cast<UChar32>(c));
    return out;
}

std::u32string from_icu(const icu::UnicodeString& text) {
    std::u32string out;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) out += static_cast<char32_t>(text.char32At(i));
    return out;
}

std::string hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// An ICU transliterator by its ID; the test fails when ICU has none.
std::unique_ptr<icu::Transliterator> transliterator(const char* id) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
    EXPECT_TRUE(U_SUCCESS(status)) << id << ": " << u_errorName(status);
    return made;
}

std::u32string transliterated(const icu::Transliterator& by, std::u32string_view text) {
    icu::UnicodeString s = icu_text(text);
    by.transliterate(s);
    return from_icu(s);
}

constexpr bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

TEST(WidthFold, FullwidthFormsEqualIcuFullwidthHalfwidth) {
    const auto to_half = transliterator("Fullwidth-Halfwidth");
    ASSERT_TRUE(to_half);
    for (char32_t c = 0xFF01; c <= 0xFF5E; ++c)
        EXPECT_EQ(std::u32string(1, fold_width(c)), transliterated(*to_half, std::u32string(1, c))) << hex(c);
    for (char32_t c = 0xFFE0; c <= 0xFFE6; ++c)
        EXPECT_EQ(std::u32string(1, fold_width(c)), transliterated(*to_half, std::u32string(1, c))) << hex(c);
    // And back: the narrow forms are what the wide ones fold to, so the pairs meet.
    const auto to_full = transliterator("Halfwidth-Fullwidth");
    ASSERT_TRUE(to_full);
    for (char32_t c = 0x21; c <= 0x7E; ++c) {
        const std::u32string wide = transliterated(*to_full, std::u32string(1, c));
        ASSERT_EQ(wide.size(), 1u) << hex(c);
        EXPECT_EQ(fold_width(wide[0]), c) << hex(c);
    }
}

TEST(WidthFold, HalfwidthKatakanaEqualsIcuHalfwidthFullwidth) {
    const auto to_full = transliterator("Halfwidth-Fullwidth");
    ASSERT_TRUE(to_full);
    for (char32_t c = 0xFF61; c <= 0xFF9F; ++c) {
        std::u32string expected = transliterated(*to_full, std::u32string(1, c));
        // ICU gives the combining marks; the fold gives the spacing ones (see fold_width).
        if (expected == U"\u3099") expected = U"\u309B";
        if (expected == U"\u309A") expected = U"\u309C";
        EXPECT_EQ(std::u32string(1, fold_width(c)), expected) << hex(c);
    }
}

TEST(WidthFold, KanaWithMarkComposesExactlyWhereNfcComposes) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    ASSERT_TRUE(U_SUCCESS(status));
    const auto to_full = transliterator("Halfwidth-Fullwidth");
    ASSERT_TRUE(to_full);
    for (char32_t base = 0xFF61; base <= 0xFF9F; ++base) {
        for (const char32_t mark : {char32_t{0xFF9E}, char32_t{0xFF9F}}) {
            // ICU widens both (and may compose them itself); NFC composes the kana and the
            // combining mark where Unicode has the voiced kana.
            UErrorCode normalized = U_ZERO_ERROR;
            const std::u32string composed =
                from_icu(nfc->normalize(icu_text(transliterated(*to_full, std::u32string{base, mark})), normalized));
            ASSERT_TRUE(U_SUCCESS(normalized));
            const char32_t expected = composed.size() == 1 ? composed[0] : 0;
            EXPECT_EQ(fold_halfwidth_voiced(base, mark), expected) << hex(base) << " " << hex(mark);
            // Every kana with a semi-voiced form has a voiced one too.
            if (mark == 0xFF9E) {
                EXPECT_EQ(composes_with_halfwidth_mark(base), expected != 0) << hex(base);
            }
        }
    }
    EXPECT_EQ(fold_halfwidth_voiced(U'ｶ', U'ﾞ'), U'ガ');
    EXPECT_EQ(fold_halfwidth_voiced(U'ﾊ', U'ﾟ'), U'パ');
    EXPECT_EQ(fold_halfwidth_voiced(U'ｳ', U'ﾞ'), U'ヴ');
    EXPECT_EQ(fold_halfwidth_voiced(U'ｱ', U'ﾞ'), 0u);
    EXPECT_EQ(fold_halfwidth_voiced(U'ｶ', U'ﾟ'), 0u);
    EXPECT_EQ(fold_halfwidth_voiced(U'カ', U'ﾞ'), 0u);  // a full-width kana is left alone
}

TEST(WidthFold, NothingOutsideTheNamedRangesChanges) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const bool named = (c >= 0xFF01 && c <= 0xFF5E) || (c >= 0xFF61 && c <= 0xFF9F) || (c >= 0xFFE0 && c <= 0xFFE6);
        if (!named) {
            ASSERT_EQ(fold_width(c), c) << hex(c);
        }
    }
    // No compatibility decomposition: circled digits, parenthesised ideographs, ideographic space.
    for (const char32_t c : {U'①', U'㈱', U'㌔', U'\u3000', U'ヷ'})
        EXPECT_EQ(fold_char(c, MatchOptions{true, true, true}), c) << hex(c);
}

TEST(KanaFold, KatakanaFoldsToTheHiraganaIcuPairsItWith) {
    const auto to_katakana = transliterator("Hiragana-Katakana");
    ASSERT_TRUE(to_katakana);
    for (char32_t hiragana = 0x3041; hiragana <= 0x3096; ++hiragana) {
        if (hiragana == U'ゕ' || hiragana == U'ゖ') {
            // ICU leaves the small ka and ke as they are; the fold pairs them with ヵ and ヶ, as
            // it pairs the whole ranges code point by code point.
            EXPECT_EQ(transliterated(*to_katakana, std::u32string(1, hiragana)), std::u32string(1, hiragana));
            EXPECT_EQ(fold_kana(hiragana + 0x60), hiragana);
            continue;
        }
        const std::u32string katakana = transliterated(*to_katakana, std::u32string(1, hiragana));
        ASSERT_EQ(katakana.size(), 1u) << hex(hiragana);
        EXPECT_EQ(katakana[0], hiragana + 0x60) << hex(hiragana);
        EXPECT_EQ(fold_kana(katakana[0]), hiragana) << hex(hiragana);
        EXPECT_EQ(fold_kana(hiragana), hiragana) << hex(hiragana);
    }
    EXPECT_EQ(fold_kana(U'ヽ'), U'ゝ');
    EXPECT_EQ(fold_kana(U'ヾ'), U'ゞ');
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const bool named = (c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE;
        if (!named) {
            ASSERT_EQ(fold_kana(c), c) << hex(c);
        }
    }
}

TEST(CharFold, FoldsAppliedInTurnAndFoldingTwiceChangesNothing) {
    struct Case {
        char32_t from;
        MatchOptions options;
        char32_t to;
    };
    const MatchOptions all{true, true, true};
    const Case cases[] = {
        {U'Ａ', {true, false, false}, U'ａ'},
        {U'Ａ', {false, true, false}, U'A'},
        {U'Ａ', all, U'a'},
        {U'ｱ', {false, true, false}, U'ア'},
        {U'ｱ', {false, false, true}, U'ｱ'},
        {U'ｱ', all, U'あ'},
        {U'カ', {false, false, true}, U'か'},
        {U'ﾞ', all, U'゛'},
        {U'￥', all, U'¥'},
        {U'ｶ', MatchOptions{}, U'ｶ'},
    };
    for (const Case& c : cases) EXPECT_EQ(fold_char(c.from, c.options), c.to) << hex(c.from);
    for (int bits = 1; bits < 8; ++bits) {
        const MatchOptions options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (is_surrogate(c)) continue;
            const char32_t once = fold_char(c, options);
            ASSERT_EQ(fold_char(once, options), once) << hex(c) << " options " << bits;
            ASSERT_FALSE(is_surrogate(once)) << hex(c);
        }
    }
}

}  // namespace
}  // namespace quorvane
