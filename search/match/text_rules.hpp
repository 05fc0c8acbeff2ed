// The counting rule and tag removal that every reader shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "search/match/substring_search.hpp"

namespace quorvane {

// Non-overlapping, case-sensitive occurrences of `keyword` in `text`, scanning from the left.
// An empty keyword or text holds none. Both must be valid UTF-8 for the count to be the
// count of code-point matches (a match of valid UTF-8 in valid UTF-8 always starts and ends
// on character boundaries).
std::int64_t count_occurrences(std::string_view text, std::string_view keyword);

// The same count with a finder made once for a keyword that is counted in many texts.
std::int64_t count_occurrences(std::string_view text, const SubstringFinder& keyword);

// Removes every tag: a "<", one or more characters other than ">", then ">". A "<" directly
// followed by ">", or one that is never closed, stays in the text.
std::string strip_tags(std::string_view text);

}  // namespace quorvane
