// ResultRow, ProblemRow and WorkerMessage: what a search run hands from its worker to its consumer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/file_stamp.hpp"
#include "base/read_failure.hpp"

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
    // The file as the search read it, when the search noted it (the preview tells from it that
    // the file changed since); not part of the row's values, the table's or the CSV's.
    std::optional<FileStamp> stamp{};

    // The seven values; the stamp is left out.
    bool operator==(const ResultRow& other) const {
        return no == other.no && filename == other.filename && location == other.location &&
               count_unit == other.count_unit && count_file == other.count_file && preview == other.preview &&
               path == other.path;
    }
};

// One entry of the list of what could not be searched, or not whole: a file, or a folder the
// collection could not list.
struct ProblemRow {
    std::string filename;  // last component of `path`
    ProblemKind kind = ProblemKind::damaged;
    std::string detail;  // what failed, in the reader's words
    std::string path;    // as the collection built it

    bool operator==(const ProblemRow&) const = default;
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

// "problem": a file that could not be searched whole; sent after the file's rows, before its
// "status".
struct ProblemMessage {
    ProblemRow problem;
    bool operator==(const ProblemMessage&) const = default;
};

using WorkerMessage = std::variant<StatusMessage, RowMessage, DoneMessage, ProblemMessage>;

}  // namespace quorvane
