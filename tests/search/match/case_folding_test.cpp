// The generated case folding table checked against ICU's simple case folding over every code point.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <array>
#include <cstdio>
#include <string>

#include "search/match/case_folding.hpp"

namespace quorvane {
namespace {

std::string hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

constexpr bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

TEST(CaseFolding, EqualsIcuSimpleFoldingForEveryCodePoint) {
    // Characters newer than the table's CaseFolding.txt are left out: ICU may know them, the
    // table cannot. (Case folding never changes for a character once assigned.)
    const std::array<int, 3> version = case_folding_unicode_version();
    ASSERT_GE(version[0], 15);
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (is_surrogate(c)) continue;
        UVersionInfo age;
        u_charAge(static_cast<UChar32>(c), age);
        if (std::array<int, 3>{age[0], age[1], age[2]} > version) continue;
        const auto expected = static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
        ASSERT_EQ(simple_case_fold(c), expected) << hex(c);
    }
}

TEST(CaseFolding, KnownFoldsOfSeveralScripts) {
    struct Case {
        char32_t from;
        char32_t to;
    };
    const Case cases[] = {
        {U'A', U'a'},
        {U'z', U'z'},
        {U'É', U'é'},
        {U'Σ', U'σ'},
        {U'ς', U'σ'},
        {U'Ж', U'ж'},
        {U'Ё', U'ё'},
        {U'Ａ', U'ａ'},
        {U'\u212A', U'k'},
        {U'ẞ', U'ß'},
        {U'ß', U'ß'},                    // full folding ("ss") is not applied
        {U'İ', U'İ'},                    // only a full or Turkic fold: left as it is
        {U'\U00010400', U'\U00010428'},  // Deseret
        {U'あ', U'あ'},
        {U'1', U'1'},
        {0x110000, 0x110000},
    };
    for (const Case& c : cases) EXPECT_EQ(simple_case_fold(c.from), c.to) << hex(c.from);
}

}  // namespace
}  // namespace quorvane
