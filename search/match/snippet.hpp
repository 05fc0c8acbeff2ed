// Snippets: the characters around the first occurrence of a keyword, whitespace runs collapsed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {

// Radius of a snippet in characters on each side of the first occurrence.
inline constexpr int PREVIEW_RADIUS = 25;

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

}  // namespace quorvane
