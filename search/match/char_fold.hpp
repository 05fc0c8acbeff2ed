// The folds of single characters behind the matching options: width, kana kind and letter case.
#pragma once

#include "search/match/match_options.hpp"

namespace quorvane {

// The width fold, one character to one character. Each pair is folded toward one side:
//  - full-width ASCII U+FF01..U+FF5E to ASCII U+0021..U+007E (Ａ to A, ！ to !);
//  - the full-width signs ￠￡￢￣￤￥￦ (U+FFE0..U+FFE6) to ¢ £ ¬ ¯ ¦ ¥ ₩;
//  - half-width punctuation ｡｢｣､･ (U+FF61..U+FF65) to 。「」、・;
//  - half-width katakana U+FF66..U+FF9D to full-width katakana (ｱ to ア, ｯ to ッ, ｰ to ー);
//  - the half-width voiced and semi-voiced marks ﾞﾟ (U+FF9E, U+FF9F) to the spacing full-width
//    marks ゛゜ (U+309B, U+309C). A half-width mark takes a cell of its own, as the spacing
//    marks do, and these are the ones typed as ゛ and ゜; a mark that follows a kana with a
//    voiced form is not folded alone but composed with it (fold_halfwidth_voiced).
// Every other character is returned as it is: no compatibility decomposition (① and ㈱ stay).
char32_t fold_width(char32_t c);

// The one full-width kana that a half-width katakana `base` and a following half-width mark
// `mark` (U+FF9E voiced, U+FF9F semi-voiced) stand for: ｶﾞ gives ガ, ﾊﾟ gives パ, ｳﾞ gives ヴ,
// ﾜﾞ gives ヷ, ｦﾞ gives ヺ. Returns 0 when Unicode has no such kana (ｱﾞ, ｶﾟ) or when `base` or
// `mark` is not of that kind.
char32_t fold_halfwidth_voiced(char32_t base, char32_t mark);

// True for the half-width katakana that compose with a following mark: ｦ ｳ ｶ..ﾄ ﾊ..ﾎ ﾜ.
bool composes_with_halfwidth_mark(char32_t c);

// True for the half-width voiced and semi-voiced marks, U+FF9E and U+FF9F.
constexpr bool is_halfwidth_mark(char32_t c) { return c == 0xFF9E || c == 0xFF9F; }

// The kana fold, toward hiragana: katakana U+30A1..U+30F6 to hiragana U+3041..U+3096, and the
// iteration marks ヽヾ (U+30FD, U+30FE) to ゝゞ (U+309D, U+309E). Everything else is returned as
// it is (ヷ..ヺ, which have no hiragana, and ー stay).
constexpr char32_t fold_kana(char32_t c) {
    if (c >= 0x30A1 && c <= 0x30F6) return c - 0x60;
    if (c == 0x30FD || c == 0x30FE) return c - 0x60;
    return c;
}

// The fold of one character under `options`: width first, so that a half-width katakana reaches
// the kana fold as a full-width one, then kana, then case. Folding a folded character again
// changes nothing.
char32_t fold_char(char32_t c, MatchOptions options);

}  // namespace quorvane
