// The search run's worker loop.
#include "searchrun/search_worker.hpp"

#include <optional>
#include <utility>

#include "cache/cached_documents.hpp"
#include "search/reader.hpp"
#include "searchrun/keywords.hpp"
#include "searchrun/parallel_search.hpp"

namespace quorvane {

namespace {

std::string last_component(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void run_search_worker(const SearchJob& job, const std::atomic<bool>& cancel, MessageQueue& queue) {
    // Declared first, so closed last: after the search threads and the "done" message.
    std::optional<ExtractionCache> cache;
    std::optional<CachedDocuments> documents;
    if (job.cache) {
        cache.emplace(*job.cache);
        if (cache->usable()) documents.emplace(*cache);
    }
    DocumentSource* const source = documents ? &*documents : nullptr;
    run_search_worker(
        job, cancel, queue,
        [&job, source](const std::string& path, ReaderContext& context) {
            // Taken before the reading, so that a change while the file is read shows as one.
            std::optional<FileStamp> stamp = file_stamp(path);
            FileMatches matches = search_file_for_keywords(
                path, job.keywords, job.mode, context,
                job.hand_over == HandOver::file_results ? LineForm::compact : LineForm::records, job.options, source);
            matches.stamp = stamp;
            return matches;
        },
        job.threads == 0 ? default_search_threads() : job.threads);
}

void run_search_worker(const SearchJob& job, const std::atomic<bool>& cancel, MessageQueue& queue,
                       const FileSearch& search_file, unsigned threads) {
    const auto total_files = static_cast<std::int64_t>(job.file_list.size());
    std::int64_t matched_files = 0;
    std::int64_t next_row = 1;
    ReaderContext context;
    // Destroyed after "done" is sent: the report never waits for look-ahead searches that a
    // cancel made useless.
    std::optional<ParallelFileSearch> ahead;
    if (threads > 1 && job.file_list.size() > 1) ahead.emplace(job.file_list, search_file, cancel, threads);

    std::int64_t idx = 0;
    for (const std::string& path : job.file_list) {
        ++idx;
        if (cancel.load()) break;
        FileMatches matches = ahead ? ahead->take(static_cast<std::size_t>(idx - 1)) : search_file(path, context);
        if (matches.total > 0) {
            ++matched_files;
            // The records and lines are not needed after this: they move into the queue, or their
            // texts into the rows.
            const auto places = static_cast<std::int64_t>(matches.places());
            if (job.hand_over == HandOver::file_results) {
                queue.push_file(FileRows{next_row,
                                         last_component(path),
                                         path,
                                         matches.total,
                                         std::move(matches.records),
                                         std::move(matches.lines),
                                         {}});
            } else {
                // Compact lines (only a search of its own asks for them here) become records first.
                for (MatchRecord& record : records_of(matches.lines)) matches.records.push_back(std::move(record));
                const std::string filename = last_component(path);
                std::vector<ResultRow> rows;
                rows.reserve(matches.records.size());
                std::int64_t no = next_row;
                for (MatchRecord& record : matches.records)
                    rows.push_back(ResultRow{no++, filename, std::move(record.location), record.count, matches.total,
                                             std::move(record.preview), path, matches.stamp});
                queue.push_rows(std::move(rows));
            }
            next_row += places;
        }
        if (matches.problem)
            queue.push(ProblemMessage{
                ProblemRow{last_component(path), matches.problem->kind, std::move(matches.problem->detail), path}});
        queue.push(StatusMessage{idx, total_files});
    }
    queue.push(DoneMessage{total_files, matched_files, cancel.load()});
}

}  // namespace quorvane
