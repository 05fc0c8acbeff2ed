// The matching options a search can switch on: letter case, character width and kana kind.
#pragma once

namespace quorvane {

// How a keyword is compared with a text. Each option, when on, folds the text and the keyword the
// same way before they are compared; with all of them off the comparison is exact, code point by
// code point (see search/match/char_fold.hpp for what each fold does).
struct MatchOptions {
    bool ignore_case = false;   // 大文字と小文字を区別しない: Unicode simple case folding
    bool ignore_width = false;  // 全角と半角を区別しない: full-width ASCII, half-width kana and symbols
    bool ignore_kana = false;   // ひらがなとカタカナを区別しない: katakana as hiragana

    // True when at least one option is on, so that texts must be folded before they are searched.
    constexpr bool any() const { return ignore_case || ignore_width || ignore_kana; }

    bool operator==(const MatchOptions&) const = default;
};

}  // namespace quorvane
