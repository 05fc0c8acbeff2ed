// Single-character folds: ranges and small tables for width and kana, the generated table for case.
#include "search/match/char_fold.hpp"

#include <array>
#include <cstdint>

#include "search/match/case_folding.hpp"

namespace quorvane {

namespace {

// The full-width form of each half-width character U+FF61..U+FF9F, in code point order.
constexpr std::array<std::uint16_t, 0xFF9F - 0xFF61 + 1> HALFWIDTH_TO_FULLWIDTH = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB,  // ｡｢｣､･
    0x30F2,                                  // ｦ
    0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,  // ｧｨｩｪｫ
    0x30E3, 0x30E5, 0x30E7, 0x30C3,          // ｬｭｮｯ
    0x30FC,                                  // ｰ
    0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA,  // ｱｲｳｴｵ
    0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,  // ｶｷｸｹｺ
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD,  // ｻｼｽｾｿ
    0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8,  // ﾀﾁﾂﾃﾄ
    0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE,  // ﾅﾆﾇﾈﾉ
    0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB,  // ﾊﾋﾌﾍﾎ
    0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2,  // ﾏﾐﾑﾒﾓ
    0x30E4, 0x30E6, 0x30E8,                  // ﾔﾕﾖ
    0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED,  // ﾗﾘﾙﾚﾛ
    0x30EF, 0x30F3,                          // ﾜﾝ
    0x309B, 0x309C,                          // ﾞﾟ as the spacing marks
};

// The narrow forms of ￠￡￢￣￤￥￦ (U+FFE0..U+FFE6).
constexpr std::array<std::uint16_t, 7> FULLWIDTH_SIGNS_TO_NARROW = {0x00A2, 0x00A3, 0x00AC, 0x00AF,
                                                                    0x00A6, 0x00A5, 0x20A9};

}  // namespace

char32_t fold_width(char32_t c) {
    if (c < 0xFF01) return c;
    if (c <= 0xFF5E) return c - 0xFF01 + 0x21;
    if (c >= 0xFF61 && c <= 0xFF9F) return HALFWIDTH_TO_FULLWIDTH[c - 0xFF61];
    if (c >= 0xFFE0 && c <= 0xFFE6) return FULLWIDTH_SIGNS_TO_NARROW[c - 0xFFE0];
    return c;
}

bool composes_with_halfwidth_mark(char32_t c) {
    return c == 0xFF66 || c == 0xFF73 || (c >= 0xFF76 && c <= 0xFF84) || (c >= 0xFF8A && c <= 0xFF8E) || c == 0xFF9C;
}

char32_t fold_halfwidth_voiced(char32_t base, char32_t mark) {
    if (!is_halfwidth_mark(mark) || !composes_with_halfwidth_mark(base)) return 0;
    const char32_t full = fold_width(base);
    if (mark == 0xFF9F) {
        // Only ハ行 has semi-voiced forms: ハ U+30CF, パ U+30D1 (two code points on).
        return base >= 0xFF8A && base <= 0xFF8E ? full + 2 : 0;
    }
    switch (full) {
        case 0x30A6:  // ウ
            return 0x30F4;
        case 0x30EF:  // ワ
            return 0x30F7;
        case 0x30F2:  // ヲ
            return 0x30FA;
        default:  // カ..ト and ハ..ホ: the voiced kana is the next code point
            return full + 1;
    }
}

char32_t fold_char(char32_t c, MatchOptions options) {
    if (options.ignore_width) c = fold_width(c);
    if (options.ignore_kana) c = fold_kana(c);
    if (options.ignore_case) c = simple_case_fold(c);
    return c;
}

}  // namespace quorvane
