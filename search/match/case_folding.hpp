// Unicode simple case folding, from a table generated at build time out of CaseFolding.txt.
#pragma once

#include <array>

namespace quorvane {

// The simple case fold of `c` (the C and S entries of CaseFolding.txt): 'A' gives 'a', 'Σ' and
// 'ς' give 'σ', 'Ａ' gives 'ａ', 'K' (U+212A KELVIN SIGN) gives 'k'. A code point without an
// entry, or that is not one (above U+10FFFF), is returned as it is. Never changes the number of
// characters: the full folds (status F, such as 'ß' to "ss") are not applied.
char32_t simple_case_fold(char32_t c);

// The Unicode version of the CaseFolding.txt the table was made from: major, minor, update.
std::array<int, 3> case_folding_unicode_version();

}  // namespace quorvane
