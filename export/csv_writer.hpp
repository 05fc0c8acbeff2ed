// The CSV export format: UTF-8 without byte-order mark, every field quoted, CR LF row ends.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "searchrun/result_row.hpp"

namespace quorvane {

// The local date and time as "YYYY-MM-DD HH:MM:SS".
std::string format_timestamp(std::chrono::system_clock::time_point when);

// Rows 1 and 2: the keyword text with the export time, then the seven headings.
std::string csv_header_rows(std::string_view keyword_text, std::string_view timestamp);

// One result row: seven quoted fields and CR LF.
std::string csv_result_row(const ResultRow& row);

// Appends csv_result_row(row) to `out`.
void append_csv_result_row(std::string& out, const ResultRow& row);

// Writes the whole export to `path` atomically (the previous file stays whole on failure).
// Throws std::runtime_error whose message is the cause.
void write_results_csv(const std::string& path, std::string_view keyword_text, std::string_view timestamp,
                       const std::vector<ResultRow>& rows);
// The same, with the rows in consecutive blocks, written block after block.
void write_result_blocks_csv(const std::string& path, std::string_view keyword_text, std::string_view timestamp,
                             std::span<const std::vector<ResultRow>> row_blocks);

// The list of problems as CSV: the heading row "No","ファイル名","理由","詳細","ファイルパス", then
// one row per entry numbered from 1 (the reason as problem_kind_text gives it, the detail in
// Japanese as problem_detail_text words it).
std::string problems_csv(const std::vector<ProblemRow>& problems);

// Writes problems_csv(problems) to `path` atomically, also when there are none (the heading
// only). Throws std::runtime_error whose message is the cause.
void write_problems_csv(const std::string& path, const std::vector<ProblemRow>& problems);

}  // namespace quorvane
