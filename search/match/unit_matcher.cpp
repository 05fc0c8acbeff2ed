// Matching places as they are read: counts per keyword, a snippet where the place's own text holds the keyword.
#include "search/match/unit_matcher.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/unicode_text.hpp"
#include "search/match/snippet.hpp"
#include "search/match/text_rules.hpp"

namespace quorvane {

UnitMatcher::UnitMatcher(const std::vector<std::string>& keywords)
    : keywords_(keywords), results_(keywords.size()), counts_(keywords.size()), previews_(keywords.size()) {
    finders_.reserve(keywords_.size());
    for (const std::string& keyword : keywords_) finders_.emplace_back(keyword);
}

void UnitMatcher::add_unit(std::string_view location, std::string_view text) {
    // Locations are labels the readers make; one that would not fit a 32-bit length is cut,
    // as ExtractedText cuts it.
    std::string replaced_location;
    location = as_valid_utf8(location.substr(0, std::min<std::size_t>(location.size(), UINT32_MAX)), replaced_location);
    std::string replaced_text;
    open_place(location, as_valid_utf8(text, replaced_text));
}

void UnitMatcher::add_valid_unit(std::string_view location, std::string_view text) {
    open_place(location.substr(0, std::min<std::size_t>(location.size(), UINT32_MAX)), text);
}

void UnitMatcher::open_place(std::string_view location, std::string_view text) {
    close_place();
    location_.assign(location);
    for (std::size_t k = 0; k < finders_.size(); ++k) {
        counts_[k] = count_occurrences(text, finders_[k]);
        if (counts_[k] > 0) previews_[k] = make_preview(text, keywords_[k]);
    }
    open_ = true;
}

void UnitMatcher::add_count_only(std::string_view text) {
    if (!open_ || text.empty()) return;
    std::string replaced;
    text = as_valid_utf8(text, replaced);
    for (std::size_t k = 0; k < finders_.size(); ++k) counts_[k] += count_occurrences(text, finders_[k]);
}

void UnitMatcher::close_place() {
    if (!open_) return;
    for (std::size_t k = 0; k < finders_.size(); ++k) {
        if (counts_[k] == 0) continue;
        results_[k].records.push_back(MatchRecord{location_, counts_[k], std::move(previews_[k])});
        results_[k].total += counts_[k];
        previews_[k].clear();
    }
    open_ = false;
}

std::vector<FileMatches> UnitMatcher::take_results() {
    close_place();
    return std::move(results_);
}

}  // namespace quorvane
