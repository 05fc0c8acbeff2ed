// Simple case folding: a two-level lookup in the table that the build generates from CaseFolding.txt.
#include "search/match/case_folding.hpp"

#include <cstddef>
#include <cstdint>

namespace quorvane {

namespace {

// CASE_FOLDING_VERSION, CASE_FOLDING_LAST, CASE_FOLDING_BLOCK_BITS, CASE_FOLDING_BLOCK_INDEX and
// CASE_FOLDING_DELTAS, written by scripts/generate_case_folding.py into the build folder.
#include "search/match/case_folding_table.inc"

}  // namespace

char32_t simple_case_fold(char32_t c) {
    if (c > CASE_FOLDING_LAST) return c;
    const std::size_t block = CASE_FOLDING_BLOCK_INDEX[c >> CASE_FOLDING_BLOCK_BITS];
    const std::size_t within = c & ((char32_t{1} << CASE_FOLDING_BLOCK_BITS) - 1);
    return static_cast<char32_t>(static_cast<std::int32_t>(c) +
                                 CASE_FOLDING_DELTAS[(block << CASE_FOLDING_BLOCK_BITS) + within]);
}

std::array<int, 3> case_folding_unicode_version() {
    return {CASE_FOLDING_VERSION[0], CASE_FOLDING_VERSION[1], CASE_FOLDING_VERSION[2]};
}

}  // namespace quorvane
