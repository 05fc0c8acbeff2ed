// Matching of extracted text against one keyword: per line for plain text, per place otherwise.
#include "search/match/extracted_text.hpp"

#include <algorithm>
#include <cstdint>

#include "base/unicode_text.hpp"
#include "search/match/line_break_search.hpp"
#include "search/match/snippet.hpp"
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

FileMatches ExtractedText::match(std::string_view keyword) const {
    if (keyword.empty()) return {};
    return is_lines_ ? match_lines(keyword) : match_units(keyword);
}

FileMatches ExtractedText::match_units(std::string_view keyword) const {
    // The places are handed to the matcher that searches them as a reader reads them, so a
    // search that keeps the places and one that does not give the same records.
    UnitMatcher matcher({std::string(keyword)});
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

}  // namespace

FileMatches ExtractedText::match_lines(std::string_view keyword) const {
    FileMatches result;
    match_text_lines(lines_, SubstringFinder(keyword), 1, result);
    return result;
}

LineEndsCounted match_text_lines(std::string_view text, const SubstringFinder& finder, std::int64_t first_line,
                                 FileMatches& result, LineForm form) {
    // A keyword never holds a line end, so no occurrence spans two lines and a scan of the
    // whole buffer counts exactly what a line-by-line scan counts.
    const std::string_view keyword = finder.needle();
    if (keyword.find_first_of("\r\n") != std::string_view::npos) return {};

    std::int64_t line_number = first_line;
    std::size_t counted_up_to = 0;  // line ends before this offset are in line_number
    std::size_t pos = 0;
    while (pos + keyword.size() <= text.size()) {
        const std::size_t hit = finder.find(text, pos);
        if (hit == std::string_view::npos) break;

        line_number += line_ends_between(text, counted_up_to, hit);
        // The line ends at the first line break after the hit (the keyword holds none).
        const std::size_t after = hit + keyword.size();
        const std::size_t line_end = find_line_break(text, after);
        const bool has_line_end = line_end < text.size();

        const std::int64_t count = 1 + count_occurrences(text.substr(after, line_end - after), finder);

        // The snippet needs at most PREVIEW_RADIUS characters (4 bytes each) on either side of
        // the first hit, so only that window of a possibly huge line is looked at: it starts
        // `reach` bytes before the hit, or at the line's start where that is nearer. A window that
        // reaches the line's end takes the first byte of the line end with it (CR or LF), one
        // whitespace character whatever the line end's form.
        constexpr std::size_t reach = 4 * PREVIEW_RADIUS;
        const std::size_t reach_start = hit > reach ? hit - reach : 0;
        const std::size_t break_before = find_last_line_break(text, reach_start, hit);
        std::size_t window_begin = break_before == std::string_view::npos ? reach_start : break_before + 1;
        while (window_begin < hit && (static_cast<unsigned char>(text[window_begin]) & 0xC0) == 0x80) ++window_begin;
        std::size_t window_end = line_end - hit > keyword.size() + reach ? hit + keyword.size() + reach : line_end;
        if (window_end == line_end && has_line_end) ++window_end;
        const std::string_view window = text.substr(window_begin, window_end - window_begin);
        if (form == LineForm::compact) {
            LineMatches& lines = result.lines;
            make_preview_in_valid_text_at(window, hit - window_begin, keyword.size(), lines.previews);
            lines.lines.push_back(LineMatches::Line{line_number, count, lines.previews.size()});
        } else {
            std::string preview;
            make_preview_in_valid_text_at(window, hit - window_begin, keyword.size(), preview);
            result.records.push_back(MatchRecord{line_label(line_number), count, std::move(preview)});
        }
        result.total += count;

        counted_up_to = line_end;
        pos = line_end;
    }
    // The line ends before the last hit's line end; that one starts the rest.
    return {counted_up_to, line_number - first_line};
}

std::int64_t count_text_line_ends(std::string_view text, std::size_t from) {
    return line_ends_between(text, from, text.size());
}

}  // namespace quorvane
