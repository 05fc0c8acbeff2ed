// Finding the nearest line break (CR or LF) forwards or backwards, many bytes at a time.
#pragma once

#include <cstddef>
#include <string_view>

#include "search/match/substring_search.hpp"

namespace quorvane {

// The offset of the first CR or LF in `text` at or after `from`, or the size of `text` when
// there is none (or `from` is past the end). One pass for both bytes: a line of plain text may
// end with either, and a file of lone CRs must not make a search for LF run to its end.
std::size_t find_line_break(std::string_view text, std::size_t from);

// The offset of the last CR or LF in text[from, to), or std::string_view::npos when there is
// none. `to` is cut to the size of `text`.
std::size_t find_last_line_break(std::string_view text, std::size_t from, std::size_t to);

// The two searches with the given width, which must be one of available_vector_widths().
std::size_t find_line_break_with(VectorWidth width, std::string_view text, std::size_t from);
std::size_t find_last_line_break_with(VectorWidth width, std::string_view text, std::size_t from, std::size_t to);

}  // namespace quorvane
