// The keyword history file "history.json": the last keyword texts, newest first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quorvane {

inline constexpr std::size_t MAX_HISTORY_ENTRIES = 20;

// The data folder joined with "history.json" (creates the data folder). Throws
// std::runtime_error when the data folder cannot be made.
std::string get_history_path();

// The history list, always a JSON array: the file's array as stored (entries neither checked,
// cut nor made unique); empty when the file is absent or holds something other than an array;
// empty with a diagnostic when the file cannot be read, is not UTF-8, begins with a byte-order
// mark or is not JSON. Never throws (short of running out of memory).
nlohmann::ordered_json load_history();

// Writes `entries` (a JSON array) whole to the history file, atomically. A failure prints a
// diagnostic and is otherwise ignored. Never throws (short of running out of memory).
void save_history(const nlohmann::ordered_json& entries);

// Puts `keyword_text`, trimmed, at the head of the history: removes the first equal entry,
// inserts the text first and keeps MAX_HISTORY_ENTRIES entries. A text that is empty after
// trimming changes nothing and touches no file.
void add_history(std::string_view keyword_text);

// How an entry is shown in the history list: a text as itself; an entry of a hand-edited file
// that is not a text as its compact JSON form.
std::string history_entry_text(const nlohmann::ordered_json& entry);

}  // namespace quorvane
