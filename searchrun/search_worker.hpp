// The body of a search run's worker: files in, "row", "status" and "done" messages out.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "search/reader.hpp"
#include "searchrun/message_queue.hpp"

namespace quorvane {

// What a worker owns for the life of its run.
struct SearchJob {
    std::vector<std::string> keywords;   // one or more, none empty, none holding whitespace
    std::string mode;                    // "AND" or anything else for OR
    std::vector<std::string> file_list;  // the collected paths
};

// The progress line after the file numbered `idx` of `total_files`.
std::string progress_text(std::int64_t idx, std::int64_t total_files);

// Searches every file of the job in order. Before each file and once after the last it reads
// `cancel`; a set flag ends the loop. For each searched file it sends the file's "row"
// messages (numbered across the run) and one "status" message; at the end exactly one
// "done". Never throws out of a reader failure.
void run_search_worker(const SearchJob& job, const std::atomic<bool>& cancel, MessageQueue& queue);

// The per-file work: one path to its records and total (search_file_for_keywords with the
// job's keywords and mode, unless a test puts something else in its place).
using FileSearch = std::function<FileMatches(const std::string& path, ReaderContext& context)>;

// As above, with the per-file work given.
void run_search_worker(const SearchJob& job, const std::atomic<bool>& cancel, MessageQueue& queue,
                       const FileSearch& search_file);

}  // namespace quorvane
