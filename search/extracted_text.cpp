// Matching of extracted text against one keyword: per line for plain text, per place otherwise.
#include "search/extracted_text.hpp"

#include <cstring>

#include "search/text_rules.hpp"

namespace quorvane {

ExtractedText ExtractedText::from_lines(std::string text) {
    ExtractedText extracted;
    extracted.is_lines_ = true;
    extracted.buffer_ = std::move(text);
    return extracted;
}

ExtractedText::Span ExtractedText::append(std::string_view text) {
    Span span{buffer_.size(), 0};
    if (is_valid_utf8(text)) {
        buffer_.append(text);
    } else {
        buffer_.append(replace_invalid_utf8(text));
    }
    span.length = buffer_.size() - span.offset;
    return span;
}

void ExtractedText::add_unit(std::string_view location, std::string_view text) {
    Unit unit;
    unit.location = append(location);
    unit.text = append(text);
    unit.first_extra = static_cast<std::uint32_t>(extras_.size());
    units_.push_back(unit);
}

void ExtractedText::add_count_only(std::string_view text) {
    if (units_.empty() || text.empty()) return;
    extras_.push_back(append(text));
    ++units_.back().extra_count;
}

std::string_view ExtractedText::unit_location(std::size_t i) const { return view(units_.at(i).location); }

std::string_view ExtractedText::unit_text(std::size_t i) const { return view(units_.at(i).text); }

FileMatches ExtractedText::match(std::string_view keyword) const {
    if (keyword.empty()) return {};
    return is_lines_ ? match_lines(keyword) : match_units(keyword);
}

FileMatches ExtractedText::match_units(std::string_view keyword) const {
    FileMatches result;
    for (const Unit& unit : units_) {
        const std::string_view text = view(unit.text);
        const std::int64_t text_count = count_occurrences(text, keyword);
        std::int64_t count = text_count;
        for (std::uint32_t e = 0; e < unit.extra_count; ++e)
            count += count_occurrences(view(extras_[unit.first_extra + e]), keyword);
        if (count == 0) continue;
        result.records.push_back(MatchRecord{std::string(view(unit.location)), count,
                                             text_count > 0 ? make_preview(text, keyword) : std::string()});
        result.total += count;
    }
    return result;
}

namespace {

// Counts line ends in [from, to): CR LF, lone CR and lone LF each end one line. `text` is the
// whole buffer so that a CR at the end of the range can look at the byte after it.
std::int64_t count_line_ends(std::string_view text, std::size_t from, std::size_t to) {
    std::int64_t ends = 0;
    const char* p = text.data() + from;
    const char* const stop = text.data() + to;
    while (p < stop) {
        const auto remaining = static_cast<std::size_t>(stop - p);
        const void* lf = std::memchr(p, '\n', remaining);
        const void* cr = std::memchr(p, '\r', remaining);
        const char* next = nullptr;
        if (lf == nullptr && cr == nullptr) break;
        if (lf == nullptr || (cr != nullptr && cr < lf)) {
            next = static_cast<const char*>(cr);
            // A CR directly followed by LF ends one line; the LF is counted instead.
            if (next + 1 < text.data() + text.size() && next[1] == '\n') {
                p = next + 1;
                continue;
            }
        } else {
            next = static_cast<const char*>(lf);
        }
        ++ends;
        p = next + 1;
    }
    return ends;
}

std::size_t line_end_at_or_after(std::string_view text, std::size_t pos) {
    const std::size_t end = text.find_first_of("\r\n", pos);
    return end == std::string_view::npos ? text.size() : end;
}

}  // namespace

FileMatches ExtractedText::match_lines(std::string_view keyword) const {
    // A keyword never holds a line end, so no occurrence spans two lines and a scan of the
    // whole buffer counts exactly what a line-by-line scan counts.
    FileMatches result;
    const std::string_view text = buffer_;
    if (keyword.find_first_of("\r\n") != std::string_view::npos) return result;

    std::int64_t line_number = 1;
    std::size_t counted_up_to = 0;  // line ends before this offset are in line_number
    std::size_t pos = 0;
    while (pos + keyword.size() <= text.size()) {
        const void* found = memmem(text.data() + pos, text.size() - pos, keyword.data(), keyword.size());
        if (found == nullptr) break;
        const auto hit = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());

        line_number += count_line_ends(text, counted_up_to, hit);
        // The line holding the hit starts after the last line end before it.
        std::size_t line_start = hit;
        while (line_start > 0 && text[line_start - 1] != '\n' && text[line_start - 1] != '\r') --line_start;
        const std::size_t line_end = line_end_at_or_after(text, hit);
        const bool has_line_end = line_end < text.size();

        const std::int64_t count = count_occurrences(text.substr(hit, line_end - hit), keyword);

        // The snippet needs at most PREVIEW_RADIUS characters (4 bytes each) on either side of
        // the first hit, so only that window of a possibly huge line is copied. The line's text
        // ends with one LF standing for its line end, whatever its form.
        constexpr std::size_t reach = 4 * PREVIEW_RADIUS;
        std::size_t window_begin = hit - line_start > reach ? hit - reach : line_start;
        while (window_begin < hit && (static_cast<unsigned char>(text[window_begin]) & 0xC0) == 0x80) ++window_begin;
        const std::size_t window_end = line_end - hit > keyword.size() + reach ? hit + keyword.size() + reach : line_end;
        std::string window(text.substr(window_begin, window_end - window_begin));
        if (window_end == line_end && has_line_end) window += '\n';
        result.records.push_back(MatchRecord{"行" + std::to_string(line_number), count,
                                             make_preview(window, keyword)});
        result.total += count;

        counted_up_to = line_end;
        pos = line_end;
    }
    return result;
}

}  // namespace quorvane
