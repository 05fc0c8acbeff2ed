// Searching the files of a run on several threads while results are taken in file order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "search/match/match_types.hpp"
#include "search/reader.hpp"

namespace quorvane {

// Searches files ahead of the consumer on `threads` threads, each with its own ReaderContext:
// `threads` - 1 threads of its own, and the consumer's thread inside take() while the file it
// waits for is not done. Never more than a window of files ahead of the file the consumer waits
// for, and no further while the results held ahead have many places of hits. Results are taken
// strictly in file order.
// The threads stop claiming files once `cancel` is set or the searcher is destroyed;
// destruction waits for the files being searched at that moment.
class ParallelFileSearch {
public:
    using Search = std::function<FileMatches(const std::string& path, ReaderContext& context)>;

    ParallelFileSearch(const std::vector<std::string>& files, Search search, const std::atomic<bool>& cancel,
                       unsigned threads);
    ~ParallelFileSearch();
    ParallelFileSearch(const ParallelFileSearch&) = delete;
    ParallelFileSearch& operator=(const ParallelFileSearch&) = delete;

    // Waits for the result of the file at `index` (the next one in order) and gives it.
    FileMatches take(std::size_t index);

private:
    void run_thread();
    // Whether the next file may be claimed now, within the window and the bound of places held.
    bool may_claim_ahead_locked() const;
    // Claims the next file and gives its index.
    std::size_t claim_locked();
    // Searches the file at `index` and keeps its result for take().
    void search_and_store(std::size_t index, ReaderContext& context);

    const std::vector<std::string>& files_;
    const Search search_;
    const std::atomic<bool>& cancel_;
    const std::size_t window_;
    // Files may be searched this far ahead of the consumer: far enough that a large file does
    // not leave the other threads idle behind it.
    static constexpr std::size_t FILES_AHEAD_PER_THREAD = 16;
    // No file is claimed ahead while the results waiting hold this many places of hits (records
    // and compact lines) or more.
    static constexpr std::size_t PLACES_HELD_MAX = 100000;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_to_claim_ = 0;                // guarded by mutex_
    std::size_t next_to_take_ = 0;                 // guarded by mutex_
    std::deque<std::optional<FileMatches>> done_;  // guarded by mutex_; results from next_to_take_ on
    std::size_t places_held_ = 0;                  // guarded by mutex_; places of hits in done_
    bool stopping_ = false;                        // guarded by mutex_
    ReaderContext own_context_;                    // for the files that take() searches, on the taking thread
    std::vector<std::thread> threads_;
};

// The number of search threads for this machine: its cores, at least 2.
unsigned default_search_threads();

}  // namespace quorvane
