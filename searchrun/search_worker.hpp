// The body of a search run's worker: files in, "row", "status" and "done" messages out.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cache/extraction_cache.hpp"
#include "search/match/extracted_text.hpp"
#include "search/match/match_options.hpp"
#include "search/reader.hpp"
#include "searchrun/keywords.hpp"
#include "searchrun/message_queue.hpp"

namespace quorvane {

// What a worker owns for the life of its run.
// How the worker hands a file's hits to the consumer.
enum class HandOver {
    // As rows made on the worker, which a consumer that keeps every row (the window) takes over
    // in blocks without work of its own; a file whose rows do not fit in memory fails alone on
    // the worker.
    rows,
    // As the file's results, its UTF-8 plain-text lines compact (LineForm::compact), for a
    // consumer that makes each row as it writes it out and keeps none (quorvane-cli): the worker,
    // which bounds a run's speed, then does nothing per row for the hand-over.
    file_results,
};

struct SearchJob {
    std::vector<std::string> keywords;  // one or more, none empty, none holding whitespace
    SearchMode mode = SearchMode::all_keywords;
    std::vector<std::string> file_list;  // the collected paths
    unsigned threads = 0;                // search threads; 0 for default_search_threads()
    HandOver hand_over = HandOver::rows;
    MatchOptions options{};  // letter case, width and kana; all off by default
    // The extraction cache's place and bound; none: documents are read without it. The worker
    // opens it on its own thread and closes it (writing what is queued) after "done".
    std::optional<CacheSettings> cache{};
};

// Searches every file of the job and reports them in file order. Before reporting each file
// and once after the last it reads `cancel`; a set flag ends the loop. For each reported file
// it sends the file's "row" messages (numbered across the run), a "problem" message when the
// file could not be searched whole, and one "status" message; at the end exactly one "done". Files are searched on the
// job's threads, ahead of the report, yet the messages are exactly those of searching one file after the other. Never
// throws out of a reader failure.
void run_search_worker(const SearchJob& job, const std::atomic<bool>& cancel, MessageQueue& queue);

// The per-file work: one path to its records and total (search_file_for_keywords with the
// job's keywords, mode and matching options, unless a test puts something else in its place).
using FileSearch = std::function<FileMatches(const std::string& path, ReaderContext& context)>;

// As above, with the per-file work and the number of search threads given (1: every file is
// searched on the calling thread).
void run_search_worker(const SearchJob& job, const std::atomic<bool>& cancel, MessageQueue& queue,
                       const FileSearch& search_file, unsigned threads);

}  // namespace quorvane
