// The record types every reader produces: one place of a hit, and a file's result for one keyword.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_stamp.hpp"
#include "base/read_failure.hpp"

namespace quorvane {

// One place of a hit inside one file. `location` is a label, not a key: several records of
// one file may carry the same label (several shapes of one slide, several comment parts).
struct MatchRecord {
    std::string location;
    std::int64_t count = 0;  // occurrences at this place, at least 1
    std::string preview;     // snippet around the first occurrence, may be empty

    bool operator==(const MatchRecord&) const = default;
};

// The lines of a plain-text file that hold hits, in a compact form: each stands for the record
// "行{number}" with its count, and the snippets follow one another in one text. A search that
// reports a line every few lines then makes no string per line: writing each record's strings
// into memory of their own was most of the cost of such a search.
struct LineMatches {
    struct Line {
        std::int64_t number = 0;
        std::int64_t count = 0;
        std::size_t preview_end = 0;  // the snippet: previews from the line before's end to this

        bool operator==(const Line&) const = default;
    };
    std::vector<Line> lines;
    std::string previews;

    // The snippet of lines[i].
    std::string_view preview_of(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : lines[i - 1].preview_end;
        return std::string_view(previews).substr(begin, lines[i].preview_end - begin);
    }

    bool operator==(const LineMatches&) const = default;
};

// What a reader returns for one file and one keyword. `total` is always the sum of the
// counts of the records and the compact lines, so both are empty exactly when `total` is 0.
// A search gives compact lines only when asked for them, and never with records as well.
// `problem` is what kept the file from being searched whole, the same for every keyword.
struct FileMatches {
    std::vector<MatchRecord> records;
    std::int64_t total = 0;
    LineMatches lines{};
    std::optional<ReadProblem> problem{};
    // The file's size and modification time taken just before it was read, when the caller
    // asked for them (a search run's worker does).
    std::optional<FileStamp> stamp{};

    // The places of hits: the records and the compact lines.
    std::size_t places() const { return records.size() + lines.lines.size(); }

    // The empty result of a file whose search failed, with the failure as its problem when
    // there is memory left to note it. Never throws.
    static FileMatches failed(ProblemKind kind, const char* cause) noexcept;

    bool operator==(const FileMatches&) const = default;
};

// The label of the record of line `number`: "行{number}".
std::string line_label(std::int64_t number);

// The records that `lines` stands for, in order.
std::vector<MatchRecord> records_of(const LineMatches& lines);

}  // namespace quorvane
