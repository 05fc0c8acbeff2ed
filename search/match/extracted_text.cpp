// Matching of extracted text against one keyword: per line for plain text, per place otherwise.
#include "search/match/extracted_text.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/unicode_text.hpp"
#include "search/match/keyword_matcher.hpp"
#include "search/match/line_break_search.hpp"
#include "search/match/snippet.hpp"
#include "search/match/text_fold.hpp"
#include "search/match/text_rules.hpp"
#include "search/match/unit_matcher.hpp"

namespace quorvane {

ExtractedText ExtractedText::from_lines(std::string text) {
    ExtractedText extracted;
    extracted.is_lines_ = true;
    extracted.lines_ = std::move(text);
    return extracted;
}

ExtractedText::Span ExtractedText::append(std::string_view first, std::string_view second) {
    std::string replaced;
    second = as_valid_utf8(second, replaced);
    const std::size_t size = first.size() + second.size();
    if (blocks_.empty() || blocks_.back().size() + size > BLOCK_BYTES) {
        blocks_.emplace_back();
        // Only what is written is touched: a reserved block costs address space, not memory.
        blocks_.back().reserve(std::max(BLOCK_BYTES, size));
    }
    std::string& block = blocks_.back();
    const Span span{static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size()), size};
    block.append(first);
    block.append(second);
    return span;
}

void ExtractedText::restart() {
    blocks_.clear();
    units_.clear();
    extras_.clear();
    forget_problem();
}

void ExtractedText::add_unit(std::string_view location, std::string_view text) {
    // Locations are labels the readers make ("Sheet1!A1"); one that would not fit the field is
    // cut, as no label comes near 4 GiB.
    location = location.substr(0, std::min<std::size_t>(location.size(), UINT32_MAX));
    std::string replaced;
    location = as_valid_utf8(location, replaced);
    const Span span = append(location, text);
    Unit unit;
    unit.block = span.block;
    unit.offset = span.offset;
    unit.location_length = static_cast<std::uint32_t>(location.size());
    unit.text_length = span.length - location.size();
    units_.push_back(unit);
}

void ExtractedText::add_count_only(std::string_view text) {
    if (units_.empty() || text.empty()) return;
    extras_.push_back(append({}, text));
    ++units_.back().extra_count;
}

std::string_view ExtractedText::unit_location(std::size_t i) const { return location_of(units_.at(i)); }

std::string_view ExtractedText::unit_text(std::size_t i) const { return text_of(units_.at(i)); }

FileMatches ExtractedText::match(std::string_view keyword, MatchOptions options) const {
    if (keyword.empty()) return {};
    return is_lines_ ? match_lines(keyword, options) : match_units(keyword, options);
}

FileMatches ExtractedText::match_units(std::string_view keyword, MatchOptions options) const {
    // The places are handed to the matcher that searches them as a reader reads them, so a
    // search that keeps the places and one that does not give the same records.
    UnitMatcher matcher({std::string(keyword)}, options);
    auto extra = extras_.begin();
    for (const Unit& unit : units_) {
        matcher.add_unit(location_of(unit), text_of(unit));
        for (std::uint32_t e = 0; e < unit.extra_count; ++e, ++extra) matcher.add_count_only(view(*extra));
    }
    return std::move(matcher.take_results().front());
}

namespace {

// Counts line ends in [from, to): CR LF, lone CR and lone LF each end one line. `text` is the
// whole buffer so that a CR at the end of the range can look at the byte after it.
std::int64_t line_ends_between(std::string_view text, std::size_t from, std::size_t to) {
    const std::string_view range = text.substr(from, to - from);
    // A CR ends a line of its own unless an LF follows it; CR LF is counted at its LF.
    auto ends = static_cast<std::int64_t>(count_line_ends(range));
    // A CR that ends the range is followed by the byte after it.
    if (!range.empty() && range.back() == '\r' && to < text.size() && text[to] == '\n') --ends;
    return ends;
}

// The hits of one line: the count from its first hit on, the first one's span in the original
// text, and where the line ends there (at its line break, or at the text's end).
struct LineHits {
    std::int64_t count = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t line_end = 0;
};

// The lines of `searched` that hold the finder's needle, as records or compact lines whose
// snippets are cut from `original`. `searched` is `original` itself, or its fold: the two have
// the same line ends. `hits_of_line(hit, line_end)` gives the LineHits of the line in which
// the first hit after the line before lies at `hit` and which ends at `line_end` (offsets of
// `searched`); a count of 0 passes the line over.
template <typename HitsOfLine>
LineEndsCounted match_lines(std::string_view searched, std::string_view original, const SubstringFinder& finder,
                            HitsOfLine&& hits_of_line, std::int64_t first_line, FileMatches& result, LineForm form) {
    // A keyword never holds a line end, so no occurrence spans two lines and a scan of the
    // whole buffer counts exactly what a line-by-line scan counts.
    const std::string_view keyword = finder.needle();
    if (keyword.find_first_of("\r\n") != std::string_view::npos) return {};

    std::int64_t line_number = first_line;
    std::size_t counted_up_to = 0;  // line ends before this offset are in line_number
    std::size_t pos = 0;
    while (pos + keyword.size() <= searched.size()) {
        const std::size_t hit = finder.find(searched, pos);
        if (hit == std::string_view::npos) break;

        // The line ends at the first line break after the hit (the keyword holds none).
        const std::size_t line_end = find_line_break(searched, hit + keyword.size());
        const LineHits found = hits_of_line(hit, line_end);
        if (found.count == 0) {
            pos = line_end;
            continue;
        }
        line_number += line_ends_between(searched, counted_up_to, hit);
        const bool has_line_end = found.line_end < original.size();

        // The snippet needs at most PREVIEW_RADIUS characters (4 bytes each) on either side of
        // the first hit, so only that window of a possibly huge line is looked at: it starts
        // `reach` bytes before the hit, or at the line's start where that is nearer. A window that
        // reaches the line's end takes the first byte of the line end with it (CR or LF), one
        // whitespace character whatever the line end's form.
        constexpr std::size_t reach = 4 * PREVIEW_RADIUS;
        const std::size_t length = found.end - found.begin;
        const std::size_t reach_start = found.begin > reach ? found.begin - reach : 0;
        const std::size_t break_before = find_last_line_break(original, reach_start, found.begin);
        std::size_t window_begin = break_before == std::string_view::npos ? reach_start : break_before + 1;
        while (window_begin < found.begin && (static_cast<unsigned char>(original[window_begin]) & 0xC0) == 0x80)
            ++window_begin;
        std::size_t window_end =
            found.line_end - found.begin > length + reach ? found.begin + length + reach : found.line_end;
        if (window_end == found.line_end && has_line_end) ++window_end;
        const std::string_view window = original.substr(window_begin, window_end - window_begin);
        if (form == LineForm::compact) {
            LineMatches& lines = result.lines;
            make_preview_in_valid_text_at(window, found.begin - window_begin, length, lines.previews);
            lines.lines.push_back(LineMatches::Line{line_number, found.count, lines.previews.size()});
        } else {
            std::string preview;
            make_preview_in_valid_text_at(window, found.begin - window_begin, length, preview);
            result.records.push_back(MatchRecord{line_label(line_number), found.count, std::move(preview)});
        }
        result.total += found.count;

        counted_up_to = line_end;
        pos = line_end;
    }
    // The line ends before the last hit's line end; that one starts the rest.
    return {counted_up_to, line_number - first_line};
}

}  // namespace

FileMatches ExtractedText::match_lines(std::string_view keyword, MatchOptions options) const {
    return match_all({std::string(keyword)}, options).front();
}

std::vector<FileMatches> ExtractedText::match_all(const std::vector<std::string>& keywords,
                                                  MatchOptions options) const {
    std::vector<FileMatches> matches;
    matches.reserve(keywords.size());
    if (!is_lines_) {
        for (const std::string& keyword : keywords) matches.push_back(match(keyword, options));
        return matches;
    }
    // The text is folded once, for the first keyword that needs it, and kept for the others.
    std::optional<FoldedText> folded;
    for (const std::string& keyword : keywords) {
        FileMatches& result = matches.emplace_back();
        if (keyword.empty()) continue;
        const KeywordMatcher matcher(keyword, options);
        if (matcher.exact_search_suffices()) {
            match_text_lines(lines_, matcher.folded_finder(), 1, result);
            continue;
        }
        if (!folded) folded.emplace(lines_, options);
        match_text_lines(*folded, matcher, 1, result);
    }
    return matches;
}

LineEndsCounted match_text_lines(std::string_view text, const SubstringFinder& finder, std::int64_t first_line,
                                 FileMatches& result, LineForm form) {
    const std::size_t length = finder.needle().size();
    return match_lines(
        text, text, finder,
        [&](std::size_t hit, std::size_t line_end) {
            const std::size_t after = hit + length;
            return LineHits{1 + count_occurrences(text.substr(after, line_end - after), finder), hit, after, line_end};
        },
        first_line, result, form);
}

LineEndsCounted match_text_lines(FoldedText& text, const KeywordMatcher& matcher, std::int64_t first_line,
                                 FileMatches& result, LineForm form) {
    const std::string_view original = text.original();
    return match_lines(
        text.folded(), original, matcher.folded_finder(),
        [&](std::size_t hit, std::size_t line_end) {
            // Counted in the folded line from its first hit on; the span is mapped back (the
            // hits are asked for in order, so the mapping walks the text once at most), and the
            // line's end is found again in the original, after the first occurrence.
            const Occurrences found = matcher.find_in_part(text, hit, line_end);
            if (found.count == 0) return LineHits{};
            return LineHits{found.count, found.first_begin, found.first_end,
                            find_line_break(original, found.first_end)};
        },
        first_line, result, form);
}

std::int64_t count_text_line_ends(std::string_view text, std::size_t from) {
    return line_ends_between(text, from, text.size());
}

}  // namespace quorvane
