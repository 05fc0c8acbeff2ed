// Matching places as they are read: counts per keyword, a snippet where the place's own text holds the keyword.
#include "search/match/unit_matcher.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/unicode_text.hpp"
#include "search/match/snippet.hpp"
#include "search/match/text_rules.hpp"

namespace quorvane {

// Counts every keyword in a sequence of places and turns a place with hits into one record for
// each keyword found there. Opening a place first closes the one before, then sets counts and
// previews from the new text; count-only text adds to those counts until the place is closed.
// Results, counts and previews run parallel to the matchers, one slot per keyword. Once the
// results are taken, restart must run before another place is added, since it rebuilds the
// moved-out slots.
UnitMatcher::UnitMatcher(const std::vector<std::string>& keywords, MatchOptions options)
    : options_(options), results_(keywords.size()), counts_(keywords.size()), previews_(keywords.size()) {
    matchers_.reserve(keywords.size());
    for (const std::string& keyword : keywords) matchers_.emplace_back(keyword, options);
    // One keyword that needs folding sends all of them through the folded path.
    folding_ = std::any_of(matchers_.begin(), matchers_.end(),
                           [](const KeywordMatcher& matcher) { return !matcher.exact_search_suffices(); });
}

void UnitMatcher::add_unit(std::string_view location, std::string_view text) {
    // Locations are labels the readers make; one that would not fit a 32-bit length is cut,
    // as ExtractedText cuts it.
    std::string replaced_location;
    // The cut comes before the UTF-8 repair, so a character split by it is repaired too.
    location = as_valid_utf8(location.substr(0, std::min<std::size_t>(location.size(), UINT32_MAX)), replaced_location);
    std::string replaced_text;
    open_place(location, as_valid_utf8(text, replaced_text));
}

void UnitMatcher::add_valid_unit(std::string_view location, std::string_view text) {
    open_place(location.substr(0, std::min<std::size_t>(location.size(), UINT32_MAX)), text);
}

void UnitMatcher::open_place(std::string_view location, std::string_view text) {
    // Must come first: the counts and previews of the place before are overwritten below.
    close_place();
    location_.assign(location);
    open_ = true;
    if (!folding_) {
        for (std::size_t k = 0; k < matchers_.size(); ++k) {
            counts_[k] = count_occurrences(text, matchers_[k].folded_finder());
            if (counts_[k] > 0) previews_[k] = make_preview(text, matchers_[k].keyword());
        }
        return;
    }
    // Folded once for all keywords; previews are still cut from the unfolded text.
    FoldedText folded(text, options_);
    for (std::size_t k = 0; k < matchers_.size(); ++k) {
        const Occurrences found = matchers_[k].find_in(folded);
        counts_[k] = found.count;
        if (found.count > 0) append_occurrence_preview(text, found, previews_[k]);
    }
}

// Each call is searched on its own: with "ab" in the place and "cd" added here, the keyword "bc"
// counts 0. A keyword found only here gets a record with an empty preview.
void UnitMatcher::add_count_only(std::string_view text) {
    if (!open_ || text.empty()) return;
    std::string replaced;
    text = as_valid_utf8(text, replaced);
    if (!folding_) {
        for (std::size_t k = 0; k < matchers_.size(); ++k)
            counts_[k] += count_occurrences(text, matchers_[k].folded_finder());
        return;
    }
    FoldedText folded(text, options_);
    for (std::size_t k = 0; k < matchers_.size(); ++k) counts_[k] += matchers_[k].find_in(folded).count;
}

void UnitMatcher::close_place() {
    if (!open_) return;
    for (std::size_t k = 0; k < matchers_.size(); ++k) {
        if (counts_[k] == 0) continue;
        results_[k].records.push_back(MatchRecord{location_, counts_[k], std::move(previews_[k])});
        results_[k].total += counts_[k];
        // A moved-from string has no specified content, and the folded path appends to this slot.
        previews_[k].clear();
    }
    open_ = false;
}

// A place still open is dropped without a record.
void UnitMatcher::restart() {
    results_.assign(matchers_.size(), FileMatches());
    open_ = false;
    location_.clear();
    std::fill(counts_.begin(), counts_.end(), 0);
    for (std::string& preview : previews_) preview.clear();
    forget_problem();
}

std::vector<FileMatches> UnitMatcher::take_results() {
    close_place();
    return std::move(results_);
}

}  // namespace quorvane
