// The small interfaces through which the main window's panels talk to one another.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "search/file_formats.hpp"
#include "search/match/match_options.hpp"
#include "searchrun/result_row.hpp"

namespace quorvane {

// Where a run's rows are shown: the search panel tells it that a run starts and hands it the
// rows as they come (the results panel implements it).
class RunResultsView {
public:
    // A run starts: the rows of the last one go, `keyword_text` (as typed, trimmed) heads the
    // CSV exports, `keywords` are highlighted with `options`.
    virtual void begin_run(const std::string& keyword_text, const std::vector<std::string>& keywords,
                           const MatchOptions& options) = 0;
    // Appends the rows of `blocks`, in order, taking them over.
    virtual void add_row_blocks(std::vector<std::vector<ResultRow>>&& blocks) = 0;
    // The rows of the current or last run, filtered or not.
    virtual std::size_t row_count() const = 0;

protected:
    ~RunResultsView() = default;
};

// The settings a run and the text pane read (the settings controller implements it).
class ReadingChoices {
public:
    // The formats a run collects: the stored choice, or the default one; never empty.
    virtual const FormatSet& formats() const = 0;
    // Whether documents' text is kept in and read from the extraction cache.
    virtual bool cache_enabled() const = 0;

protected:
    ~ReadingChoices() = default;
};

}  // namespace quorvane
