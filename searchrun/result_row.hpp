// ResultRow and WorkerMessage: what a search run hands from its worker to its consumer.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace quorvane {

// One row of the result table and of the CSV export.
struct ResultRow {
    std::int64_t no = 0;          // running number within the run, from 1
    std::string filename;         // last component of `path`
    std::string location;         // the record's location label
    std::int64_t count_unit = 0;  // occurrences at the location
    std::int64_t count_file = 0;  // the file's total
    std::string preview;          // snippet, may be empty
    std::string path;             // the file's path as the collection built it

    bool operator==(const ResultRow&) const = default;
};

// "status": the progress, sent once after each searched file (progress_text makes its line).
struct StatusMessage {
    std::int64_t searched_files = 0;  // the files searched so far, this one included
    std::int64_t total_files = 0;
    bool operator==(const StatusMessage&) const = default;
};

// "row": one result row.
struct RowMessage {
    ResultRow row;
    bool operator==(const RowMessage&) const = default;
};

// "done": always the last message of a run.
struct DoneMessage {
    std::int64_t total_files = 0;
    std::int64_t matched_files = 0;
    bool cancelled = false;
    bool operator==(const DoneMessage&) const = default;
};

using WorkerMessage = std::variant<StatusMessage, RowMessage, DoneMessage>;

}  // namespace quorvane
