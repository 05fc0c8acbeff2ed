// The one JSON layout of the settings and history files: two-space indent, order kept.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvane {

// The platform's text line end: CR LF on Windows, LF elsewhere.
#ifdef _WIN32
inline constexpr std::string_view PLATFORM_LINE_END = "\r\n";
#else
inline constexpr std::string_view PLATFORM_LINE_END = "\n";
#endif

// Writes `value` in the files' layout: every member and element on its own line, indented two
// spaces per level; "key": value members; "[]" and "{}" for empty containers; keys in document
// order; non-ASCII text as UTF-8; `"` and `\` escaped with a backslash, \b \t \n \f \r for those
// controls and \u00xx (lower-case hex) for the other characters below U+0020; no line end after
// the last bracket. Ill-formed UTF-8 in a text is written as U+FFFD so the file always parses.
// Never throws except std::bad_alloc.
std::string format_json(const nlohmann::ordered_json& value, std::string_view line_end = PLATFORM_LINE_END);

}  // namespace quorvane
