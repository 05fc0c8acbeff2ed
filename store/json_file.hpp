// Reading and writing the program's small JSON files (settings and history).
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace quorvane {

// Files larger than this are refused when read: the program's own files stay far below it.
inline constexpr std::size_t MAX_JSON_FILE_BYTES = 8 * 1024 * 1024;
// Deeper nesting is refused when read, so that no document can exhaust the stack.
inline constexpr int MAX_JSON_DEPTH = 256;

// Reads the regular file at `path` as one UTF-8 JSON document. Throws std::runtime_error whose
// message names the cause when the file cannot be opened or read, is larger than
// MAX_JSON_FILE_BYTES, begins with a byte-order mark, is not valid UTF-8, is not valid JSON or
// nests deeper than MAX_JSON_DEPTH.
nlohmann::ordered_json read_json_file(const std::string& path);

// Replaces the file at `path` with `document` in the files' JSON layout (format_json). The new
// content goes to a temporary file in the same folder that is then renamed over the old file,
// so a failed write leaves the old file whole. Throws std::runtime_error with the cause.
void write_json_file(const std::string& path, const nlohmann::ordered_json& document);

}  // namespace quorvane
