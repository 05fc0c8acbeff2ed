// The line label and the records that compact plain-text lines stand for.
#include "search/match/match_types.hpp"

#include <array>
#include <charconv>

#include "search/match/place_labels.hpp"

namespace quorvane {

std::string line_label(std::int64_t number) {
    // Made in place: the label fits the string's own room, so it takes no memory of its own.
    using place_label::LINE;
    std::array<char, LINE.size() + 20> label{};
    LINE.copy(label.data(), LINE.size());
    const char* const end = std::to_chars(label.data() + LINE.size(), label.data() + label.size(), number).ptr;
    return std::string(label.data(), static_cast<std::size_t>(end - label.data()));
}

std::vector<MatchRecord> records_of(const LineMatches& lines) {
    std::vector<MatchRecord> records;
    records.reserve(lines.lines.size());
    for (std::size_t i = 0; i < lines.lines.size(); ++i)
        records.push_back(
            MatchRecord{line_label(lines.lines[i].number), lines.lines[i].count, std::string(lines.preview_of(i))});
    return records;
}

FileMatches FileMatches::failed(ProblemKind kind, const char* cause) noexcept {
    FileMatches result;
    try {
        result.problem = ReadProblem{kind, cause};
    } catch (...) {
        // No memory for the note: the file stays without rows all the same.
    }
    return result;
}

}  // namespace quorvane
