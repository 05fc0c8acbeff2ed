// One fuzz input through the plain-text reader, and through the text rules, with reference checks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode_text.hpp"
#include "fuzz/fuzz_support.hpp"
#include "search/match/keyword_matcher.hpp"
#include "search/match/snippet.hpp"
#include "search/match/text_fold.hpp"
#include "search/match/text_rules.hpp"
#include "tests/support/reader_entry_points.hpp"

namespace quorvane::fuzzing {

// The plain-text matcher's result computed the slow, obvious way: cut the text into lines at
// CR LF, CR and LF, count in each line, and take the snippet from the line's text with one LF
// standing for its line end.
inline FileMatches reference_line_matches(std::string_view text, std::string_view keyword) {
    FileMatches result;
    std::int64_t number = 1;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        const bool has_end = end != std::string_view::npos;
        if (!has_end) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (const std::int64_t count = count_occurrences(line, keyword); count > 0) {
            const std::string line_text = std::string(line) + (has_end ? "\n" : "");
            result.records.push_back({"行" + std::to_string(number), count, make_preview(line_text, keyword)});
            result.total += count;
        }
        if (!has_end) break;
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        ++number;
    }
    return result;
}

// Writes the input as a text file, reads it with the plain-text reader and checks the result
// for several keywords against reference_line_matches.
inline void run_text_reader_input(std::span<const std::uint8_t> data, const ScratchDir& scratch) {
    const std::string path = scratch.file("input.txt");
    write_bytes(path, as_text(data));
    const ExtractedText extracted = extract_text_based(path);
    check(extracted.is_lines(), "a plain text read as places");
    const std::string_view text = extracted.lines_text();
    const std::uint32_t seed = data.size() >= 2 ? (data[0] * 256u + data[1]) : 0u;
    const std::string extra = keyword_from(text, seed);
    check_extracted(extracted, extra);

    std::vector<std::string> keywords = fixed_keywords();
    if (!extra.empty()) keywords.push_back(extra);
    for (const std::string& keyword : keywords) {
        const FileMatches expected = reference_line_matches(text, keyword);
        check(extracted.match(keyword) == expected, "plain-text matches differ from the line-by-line reference");
    }
}

// Non-overlapping occurrences counted the obvious way.
inline std::int64_t reference_count(std::string_view text, std::string_view keyword) {
    if (keyword.empty()) return 0;
    std::int64_t count = 0;
    for (std::size_t pos = text.find(keyword); pos != std::string_view::npos;
         pos = text.find(keyword, pos + keyword.size()))
        ++count;
    return count;
}

// Tags removed the obvious way: "<", one or more characters other than ">", then ">".
inline std::string reference_strip_tags(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos && close > i + 1) {
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// The text without any whitespace character.
inline std::string without_whitespace(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = 0;
        const char32_t c = decode_utf8_at(text, pos, length);
        if (!is_whitespace(c)) out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

// Input layout: byte 0 gives the snippet radius, byte 1 where the rest is cut into the text
// and the keyword. Raw bytes go through every rule (no crash on invalid UTF-8); valid UTF-8
// is also checked against the reference implementations above.
// The matching options on a valid text and keyword: the first occurrence lies on whole characters
// and folds to the keyword, no place before it does, the fold is settled after one pass, every
// folded offset maps back in order, and with no option on the count is the exact one.
inline void check_matching_options(std::string_view text, std::string_view keyword, int radius, MatchOptions options) {
    const KeywordMatcher matcher(keyword, options);
    const Occurrences found = matcher.find_in(text);
    const std::string folded_keyword = fold_text(keyword, options);
    const std::string folded_text = fold_text(text, options);
    check(fold_text(folded_text, options) == folded_text, "folding a folded text changed it");
    if (!options.any()) check(found.count == count_occurrences(text, keyword), "options off: another count");
    if (found.count > 0) {
        check(found.first_begin < found.first_end && found.first_end <= text.size(), "an occurrence outside the text");
        check(is_valid_utf8(text.substr(0, found.first_begin)) &&
                  is_valid_utf8(text.substr(found.first_begin, found.first_end - found.first_begin)),
              "an occurrence that cuts a character");
        check(fold_text(text.substr(found.first_begin, found.first_end - found.first_begin), options) == folded_keyword,
              "an occurrence that does not fold to the keyword");
        std::string preview;
        append_occurrence_preview(text, found, preview, radius);
        check(is_valid_utf8(preview), "a folded match's snippet that is not valid UTF-8");
    } else {
        check(folded_keyword.empty() || folded_text.find(folded_keyword) == std::string::npos || !options.any(),
              "no occurrence although the folded text holds the folded keyword");
    }
    FoldedText walk(text, options);
    std::size_t last = 0;
    for (std::size_t offset = 0; offset <= walk.folded().size(); ++offset) {
        const std::size_t original = walk.original_offset(offset);
        if (original == std::string_view::npos) continue;
        check(original >= last && original <= text.size(), "folded offsets map back out of order");
        last = original;
    }
}

inline void run_text_rules_input(std::span<const std::uint8_t> data) {
    if (data.size() < 2) return;
    const int radius = data[0] % 64;
    const std::string_view rest = as_text(data.subspan(2));
    const std::size_t cut = rest.empty() ? 0 : (data[1] * rest.size()) / 256;
    const std::string_view text = rest.substr(0, cut);
    const std::string_view keyword = rest.substr(cut);

    // Memory safety on arbitrary bytes.
    (void)count_occurrences(text, keyword);
    (void)make_preview(text, keyword, radius);
    (void)split_at_whitespace(text);

    const std::string_view trimmed = trim_whitespace(text);
    check(trimmed.empty() ||
              (trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + text.size()),
          "trim_whitespace gave a text outside its input");

    const std::string stripped = strip_tags(text);
    check(stripped == reference_strip_tags(text), "strip_tags differs from the reference");

    const std::string dropped = drop_invalid_utf8(text);
    const std::string replaced = replace_invalid_utf8(text);
    check(is_valid_utf8(dropped) && is_valid_utf8(replaced), "a repaired text that is still not valid UTF-8");
    const bool valid = is_valid_utf8(text);
    if (valid) check(dropped == text && replaced == text, "repairing changed a valid text");
    if (!valid || !is_valid_utf8(keyword)) return;

    std::size_t covered = 0;
    while (covered < text.size()) {
        std::size_t length = 0;
        decode_utf8_at(text, covered, length);
        check(length >= 1 && length <= 4, "a code point length outside 1..4");
        covered += length;
    }
    check(covered == text.size(), "decoding walked past the end of the text");

    check(count_occurrences(text, keyword) == reference_count(text, keyword), "count differs from the reference");

    if (!trimmed.empty()) {
        std::size_t length = 0;
        check(!is_whitespace(decode_utf8_at(trimmed, 0, length)), "trimmed text begins with whitespace");
        std::size_t last = trimmed.size() - 1;
        while (last > 0 && (static_cast<unsigned char>(trimmed[last]) & 0xC0) == 0x80) --last;
        check(!is_whitespace(decode_utf8_at(trimmed, last, length)), "trimmed text ends with whitespace");
    }

    std::string joined;
    for (const std::string& word : split_at_whitespace(text)) {
        check(!word.empty() && without_whitespace(word) == word, "a split piece that is empty or holds whitespace");
        joined += word;
    }
    check(joined == without_whitespace(text), "split pieces do not give back the text");

    const std::string preview = make_preview(text, keyword, radius);
    check(is_valid_utf8(preview), "a snippet that is not valid UTF-8");
    const bool holds = !keyword.empty() && text.find(keyword) != std::string_view::npos;
    check(preview.empty() != holds, "a snippet present without a hit or missing with one");
    if (holds) {
        check(character_count(preview) <= character_count(keyword) + 2 * static_cast<std::size_t>(radius),
              "a snippet longer than the radius allows");
        if (without_whitespace(keyword) == keyword)
            check(preview.find(keyword) != std::string::npos, "a snippet without the keyword");
    }

    check_matching_options(text, keyword, radius,
                           MatchOptions{(data[0] & 0x20) != 0, (data[0] & 0x40) != 0, (data[0] & 0x80) != 0});
}

}  // namespace quorvane::fuzzing
