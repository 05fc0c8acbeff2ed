// The record types every reader produces: one place of a hit, and a file's result for one keyword.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane {

// One place of a hit inside one file. `location` is a label, not a key: several records of
// one file may carry the same label (several shapes of one slide, several comment parts).
struct MatchRecord {
    std::string location;
    std::int64_t count = 0;  // occurrences at this place, at least 1
    std::string preview;     // snippet around the first occurrence, may be empty

    bool operator==(const MatchRecord&) const = default;
};

// What a reader returns for one file and one keyword. `total` is always the sum of the
// records' counts, so `records` is empty exactly when `total` is 0.
struct FileMatches {
    std::vector<MatchRecord> records;
    std::int64_t total = 0;

    bool operator==(const FileMatches&) const = default;
};

}  // namespace quorvane
