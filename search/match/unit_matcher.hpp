// Matching a document's places against the keywords as the reader hands them over, keeping only the hits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/match/keyword_matcher.hpp"
#include "search/match/match_options.hpp"
#include "search/match/match_types.hpp"
#include "search/match/unit_sink.hpp"

namespace quorvane {

// Gives for each keyword exactly the records that ExtractedText::match gives for the same
// places, without keeping the places: a workbook of a million cells is matched in the memory
// of its hits. Texts and locations that are not valid UTF-8 are matched as ExtractedText
// stores them (ill-formed sequences as U+FFFD). Under matching options each place's text (and
// each count-only text) is folded once for all the keywords and counted as KeywordMatcher
// counts; the snippet is cut from the place's original text.
class UnitMatcher final : public UnitSink {
public:
    explicit UnitMatcher(const std::vector<std::string>& keywords, MatchOptions options = {});

    void add_unit(std::string_view location, std::string_view text) override;
    void add_valid_unit(std::string_view location, std::string_view text) override;
    void add_count_only(std::string_view text) override;
    void restart() override;

    // Each keyword's records and total, in the keywords' order. The matcher is spent.
    std::vector<FileMatches> take_results();

private:
    // Opens the place `location` with `text`, both well-formed UTF-8.
    void open_place(std::string_view location, std::string_view text);
    // Records the open place for each keyword that it holds, and closes it.
    void close_place();

    MatchOptions options_;
    bool folding_ = false;                  // whether a keyword needs the texts folded
    std::vector<KeywordMatcher> matchers_;  // with all options off, their finders are the keywords'
    std::vector<FileMatches> results_;
    // The open place: it takes count-only texts until the next place opens.
    bool open_ = false;
    std::string location_;
    std::vector<std::int64_t> counts_;   // per keyword
    std::vector<std::string> previews_;  // per keyword, where the place's own text holds it
};

}  // namespace quorvane
