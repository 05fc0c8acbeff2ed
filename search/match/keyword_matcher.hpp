// One keyword's occurrences in a text under the matching options: the count, and where the first one lies in the
// original.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "search/match/match_options.hpp"
#include "search/match/snippet.hpp"
#include "search/match/substring_search.hpp"
#include "search/match/text_fold.hpp"

namespace quorvane {

// The occurrences of a keyword in one text.
struct Occurrences {
    std::int64_t count = 0;
    // The first occurrence as byte offsets [first_begin, first_end) of the original text, when
    // count > 0: whole original characters, however the fold joined or resized them.
    std::size_t first_begin = 0;
    std::size_t first_end = 0;

    bool operator==(const Occurrences&) const = default;
};

// Matches one keyword under MatchOptions. Occurrences are counted by the counting rule (from
// the left, non-overlapping) in the folded text against the folded keyword, and each one covers
// whole characters of the original text. With all options off nothing is folded or copied and
// the results are those of count_occurrences and make_preview, byte for byte.
class KeywordMatcher {
public:
    // `keyword` is copied; an empty one never matches.
    explicit KeywordMatcher(std::string_view keyword, MatchOptions options = {});

    std::string_view keyword() const { return keyword_; }
    MatchOptions options() const { return options_; }
    // The finder of the folded keyword, for searches in texts folded with options().
    const SubstringFinder& folded_finder() const { return finder_; }

    // True when the exact search finds exactly the occurrences that the folded search finds, so
    // that texts need not be folded for this keyword: with all options off, or for a keyword of
    // CJK ideographs only (報告), which no fold changes and no other character folds to. Then
    // folded_finder() searches for the keyword itself.
    bool exact_search_suffices() const { return exact_suffices_; }

    // The count of the keyword in `text` and the original span of the first occurrence.
    // `text` should be valid UTF-8, as the texts of every reader are made; see append_folded.
    Occurrences find_in(std::string_view text) const;

    // find_in for a text already folded with options(), so that several keywords share one
    // fold of it. The offsets are those of `text.original()`.
    Occurrences find_in(FoldedText& text) const;

    // find_in for the part [folded_begin, folded_end) of a folded text, which must start and end
    // between folded characters (a line of it, say). The offsets are those of `text.original()`.
    // Parts asked for in order of their place map back with one walk over the text at most.
    Occurrences find_in_part(FoldedText& text, std::size_t folded_begin, std::size_t folded_end) const;

private:
    std::string keyword_;
    MatchOptions options_;
    SubstringFinder finder_;
    // With options on, a folded keyword that is not valid UTF-8 could match from or to the inside
    // of a character: then each hit is checked to fall on character boundaries.
    bool check_boundaries_ = false;
    bool exact_suffices_ = true;
};

// Appends to `out` the snippet of `text` around the first occurrence of `found` (which must come
// from find_in on the same text and have a count above 0): `radius` original characters before
// it, the occurrence as the original has it, and `radius` characters after, whitespace runs
// collapsed as make_preview does.
void append_occurrence_preview(std::string_view text, const Occurrences& found, std::string& out,
                               int radius = PREVIEW_RADIUS);

}  // namespace quorvane
