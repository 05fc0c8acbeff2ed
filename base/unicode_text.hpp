// Unicode text as every layer meets it: the whitespace set, UTF-8 walking, checking and repair.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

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

}  // namespace quorvane
