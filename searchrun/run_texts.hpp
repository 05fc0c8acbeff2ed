// The Japanese texts of a search run that the window and quorvane-cli both show: the input
// checks' messages, the progress line and the final status. One function each, so that the
// two front ends cannot drift apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "searchrun/result_row.hpp"

namespace quorvane {

// What a run starts from once its input is checked.
struct RunInput {
    std::string keyword_text;           // trimmed, inner whitespace as typed
    std::vector<std::string> keywords;  // the keyword text cut at whitespace
    std::vector<std::string> folders;   // the folder fields trimmed, empty ones left out
    std::string problem;                // empty, or the warning text that stops the run
};

// Checks the keyword text and the folder fields as typed (valid UTF-8), in this order: an empty
// keyword text, then no folder, sets `problem` to the warning to show.
RunInput check_run_input(std::string_view keyword_text, const std::vector<std::string>& folder_fields);

// The notice when the folders hold no file to search.
inline constexpr const char* NO_TARGET_FILES_TEXT = "対象ファイルが見つかりませんでした。";

// The progress line: "検索中... {searched}/{total} ファイル".
std::string progress_text(const StatusMessage& status);

// The status line at the end of a run, finished or cancelled.
std::string final_status_text(const DoneMessage& done);

// The reason shown for a problem: "パスワード保護", "破損", "読み取り不可", "上限超過",
// "一部のみ" or "テキストなし".
const char* problem_kind_text(ProblemKind kind);

// The window's link to the list of problems: "読み込めないファイル: {count} 件".
std::string problem_count_text(std::size_t count);

}  // namespace quorvane
