// The text rules every reader shares: whitespace, UTF-8 code points, counting, snippets, tag removal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/substring_search.hpp"

namespace quorvane {

// Radius of a snippet in characters on each side of the first occurrence.
inline constexpr int PREVIEW_RADIUS = 25;

// True for the program's whitespace set: U+0009..U+000D, U+001C..U+001F, U+0020, U+0085,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_whitespace(char32_t c);

// Decodes the code point that starts at `pos` of valid UTF-8 `text` and returns its length in
// bytes through `length`. Invalid input yields U+FFFD with a length of 1.
char32_t decode_utf8_at(std::string_view text, std::size_t pos, std::size_t& length);

// Appends the UTF-8 form of code point `c` (which must not be a surrogate) to `out`.
void append_utf8(std::string& out, char32_t c);

// True when `text` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Returns `text` with every ill-formed byte sequence dropped.
std::string drop_invalid_utf8(std::string_view text);

// Returns `text` with every ill-formed byte sequence replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view text);

// `text` itself when it is valid UTF-8; otherwise its replace_invalid_utf8 form, kept in `storage`.
std::string_view as_valid_utf8(std::string_view text, std::string& storage);

// Returns `text` without whitespace at both ends; the inside is untouched.
std::string_view trim_whitespace(std::string_view text);

// Cuts `text` at every run of whitespace; the pieces in order, empty pieces dropped.
std::vector<std::string> split_at_whitespace(std::string_view text);

// Non-overlapping, case-sensitive occurrences of `keyword` in `text`, scanning from the left.
// An empty keyword or text holds none. Both must be valid UTF-8 for the count to be the
// count of code-point matches (a match of valid UTF-8 in valid UTF-8 always starts and ends
// on character boundaries).
std::int64_t count_occurrences(std::string_view text, std::string_view keyword);

// The same count with a finder made once for a keyword that is counted in many texts.
std::int64_t count_occurrences(std::string_view text, const SubstringFinder& keyword);

// The snippet around the first occurrence of `keyword`: up to `radius` characters before it,
// the keyword, and up to `radius` after, with every whitespace run replaced by one SPACE.
// Empty when `text` is empty or does not hold the keyword.
std::string make_preview(std::string_view text, std::string_view keyword, int radius = PREVIEW_RADIUS);

// The same snippet, appended to `out`, where the first occurrence is known to start at `hit` (a
// caller that has just found it need not search again). `hit + keyword_size` must not pass the
// text's end.
void make_preview_at(std::string_view text, std::size_t hit, std::size_t keyword_size, std::string& out,
                     int radius = PREVIEW_RADIUS);

// make_preview_at for a text the caller knows to be valid UTF-8 (a checked piece of a file), so
// that the window around the hit is not checked again (unless the hit starts inside a character).
void make_preview_in_valid_text_at(std::string_view text, std::size_t hit, std::size_t keyword_size, std::string& out,
                                   int radius = PREVIEW_RADIUS);

// Removes every tag: a "<", one or more characters other than ">", then ">". A "<" directly
// followed by ">", or one that is never closed, stays in the text.
std::string strip_tags(std::string_view text);

}  // namespace quorvane
