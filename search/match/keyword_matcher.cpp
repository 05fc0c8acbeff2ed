// Counting a keyword in a folded text and mapping the first occurrence back to the original text.
#include "search/match/keyword_matcher.hpp"

#include "base/unicode_text.hpp"

namespace quorvane {

namespace {

// Counts the finder's needle in `haystack` by the counting rule. `to_original` maps a haystack
// offset to the original text's, or gives npos where no occurrence may start or end; it is asked
// about the first occurrence only, unless `check_each` asks for every hit to be checked.
template <typename ToOriginal>
Occurrences count_hits(std::string_view haystack, const SubstringFinder& finder, bool check_each,
                       ToOriginal&& to_original) {
    Occurrences found;
    const std::size_t length = finder.needle().size();
    if (length == 0) return found;
    std::size_t hit = finder.find(haystack);
    while (hit != std::string_view::npos) {
        if (check_each || found.count == 0) {
            const std::size_t begin = to_original(hit);
            const std::size_t end = begin == std::string_view::npos ? begin : to_original(hit + length);
            if (end == std::string_view::npos) {
                hit = finder.find(haystack, hit + 1);
                continue;
            }
            if (found.count == 0) {
                found.first_begin = begin;
                found.first_end = end;
            }
        }
        ++found.count;
        hit = finder.find(haystack, hit + length);
    }
    return found;
}

// Whether `keyword` is made of CJK unified ideographs only (U+3400..U+4DBF, U+4E00..U+9FFF):
// characters that every fold leaves as they are and that no other character folds to.
bool only_ideographs(std::string_view keyword) {
    if (keyword.empty() || !is_valid_utf8(keyword)) return false;
    for (std::size_t pos = 0; pos < keyword.size();) {
        std::size_t length = 0;
        const char32_t c = decode_utf8_at(keyword, pos, length);
        if (!((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF))) return false;
        pos += length;
    }
    return true;
}

}  // namespace

KeywordMatcher::KeywordMatcher(std::string_view keyword, MatchOptions options)
    : keyword_(keyword), options_(options), finder_(fold_text(keyword, options)) {
    check_boundaries_ = options_.any() && !is_valid_utf8(finder_.needle());
    exact_suffices_ = !options_.any() || only_ideographs(keyword_);
}

Occurrences KeywordMatcher::find_in(std::string_view text) const {
    if (!options_.any()) return count_hits(text, finder_, false, [](std::size_t offset) { return offset; });
    FoldedText folded(text, options_);
    return find_in(folded);
}

Occurrences KeywordMatcher::find_in(FoldedText& text) const {
    return count_hits(text.folded(), finder_, check_boundaries_,
                      [&text](std::size_t offset) { return text.original_offset(offset); });
}

Occurrences KeywordMatcher::find_in_part(FoldedText& text, std::size_t folded_begin, std::size_t folded_end) const {
    return count_hits(
        text.folded().substr(folded_begin, folded_end - folded_begin), finder_, check_boundaries_,
        [&text, folded_begin](std::size_t offset) { return text.original_offset(folded_begin + offset); });
}

void append_occurrence_preview(std::string_view text, const Occurrences& found, std::string& out, int radius) {
    make_preview_at(text, found.first_begin, found.first_end - found.first_begin, out, radius);
}

}  // namespace quorvane
