// A file's searchable text, extracted once and matched against any number of keywords.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/match/keyword_matcher.hpp"
#include "search/match/match_options.hpp"
#include "search/match/match_types.hpp"
#include "search/match/substring_search.hpp"
#include "search/match/text_fold.hpp"
#include "search/match/unit_sink.hpp"

namespace quorvane {

// What a reader extracts from one file, independent of any keyword.
//
// Two shapes exist:
//  - lines: the whole decoded text of a plain-text file, searched line by line with the
//    location "行{n}"; line numbers and snippets are computed only where a line has hits;
//  - units: an ordered list of places (a page, a paragraph, a cell, a shape...), each with its
//    location label, the text that is counted and gives the snippet, and any further texts
//    that only add to the same place's count (a PDF page's annotations).
//
// A plain text is kept as the one string it came in. The places' texts are stored one after
// another in blocks of about a MiB, so a document of many places never copies what it holds
// to grow it. Every text added is made valid UTF-8 on the way in (ill-formed sequences become
// U+FFFD), so byte-wise matching equals code-point matching.
class ExtractedText final : public UnitSink {
public:
    // A plain-text file's decoded text. The text must be valid UTF-8.
    static ExtractedText from_lines(std::string text);

    // Appends a place with its counted text. An empty text is kept (it may still get
    // count-only texts), but on its own it never matches.
    void add_unit(std::string_view location, std::string_view text) override;

    // Adds a text to the last place that only adds to its count and never gives a snippet.
    // Does nothing when no place was added yet or `text` is empty.
    void add_count_only(std::string_view text) override;

    // Forgets the places (a plain text is kept).
    void restart() override;

    bool is_lines() const { return is_lines_; }
    std::size_t unit_count() const { return units_.size(); }
    std::string_view unit_location(std::size_t i) const;
    std::string_view unit_text(std::size_t i) const;
    std::string_view lines_text() const { return lines_; }
    // Hands over the plain text's memory (for reuse); the text is empty afterwards.
    std::string release_lines() { return std::exchange(lines_, std::string()); }

    // The records and total for one keyword, by the counting and snippet rules under `options`
    // (KeywordMatcher: counted in the folded text, snippets cut from the original).
    FileMatches match(std::string_view keyword, MatchOptions options = {}) const;

    // match for each of `keywords`, in their order; a plain text is folded once for all of them.
    std::vector<FileMatches> match_all(const std::vector<std::string>& keywords, MatchOptions options = {}) const;

private:
    // A text in the blocks. A text longer than a block has a block of its own, so offsets
    // stay below BLOCK_BYTES.
    struct Span {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint64_t length = 0;
    };
    static constexpr std::size_t BLOCK_BYTES = 1u << 20;
    // A place: its location, and its text right after it in the same block. Its count-only
    // texts follow those of the places before it in `extras_`. 24 bytes, as a workbook may
    // have millions of places.
    struct Unit {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t location_length = 0;
        std::uint32_t extra_count = 0;
        std::uint64_t text_length = 0;
    };

    // Stores `first` and `second` one after the other in one block; returns where `first` starts.
    Span append(std::string_view first, std::string_view second = {});
    std::string_view view(Span span) const { return {blocks_[span.block].data() + span.offset, span.length}; }
    std::string_view location_of(const Unit& unit) const {
        return {blocks_[unit.block].data() + unit.offset, unit.location_length};
    }
    std::string_view text_of(const Unit& unit) const {
        return {blocks_[unit.block].data() + unit.offset + unit.location_length, unit.text_length};
    }
    FileMatches match_lines(std::string_view keyword, MatchOptions options) const;
    FileMatches match_units(std::string_view keyword, MatchOptions options) const;

    bool is_lines_ = false;
    std::string lines_;
    std::vector<std::string> blocks_;
    // Deques, not vectors: a list of a million places grows without ever holding an old and a
    // new copy of itself at once.
    std::deque<Unit> units_;
    std::deque<Span> extras_;
};

// How a search of plain text gives its lines with hits: as records, or as compact lines
// (FileMatches::lines), which a search run turns into rows without a record in between.
enum class LineForm { records, compact };

// The line ends counted in the first `up_to` bytes of a text (see count_text_line_ends).
struct LineEndsCounted {
    std::size_t up_to = 0;
    std::int64_t line_ends = 0;
};

// Adds to `result` the records of the plain text `text`, whose first line is `first_line`: a
// record "行{n}" for each line with hits, as ExtractedText::match gives for a whole file.
// `text` must be valid UTF-8 and hold whole lines: it ends where the file does or just after a
// line end. Returns the line ends it counted on the way, so that a caller counting the text's
// lines need only count the rest (with count_text_line_ends(text, up_to)).
LineEndsCounted match_text_lines(std::string_view text, const SubstringFinder& finder, std::int64_t first_line,
                                 FileMatches& result, LineForm form = LineForm::records);

// match_text_lines under matching options: the lines of `text.folded()` that hold the matcher's
// folded keyword, counted there as KeywordMatcher counts (occurrences on whole original
// characters only), each line's snippet cut from `text.original()` around its first occurrence
// with the radius in original characters. The line ends returned are those of the folded text,
// which has the same line ends as the original (no fold touches CR or LF or joins across them):
// the rest is counted with count_text_line_ends(text.folded(), up_to). `matcher` must have been
// made with the options `text` was folded with.
LineEndsCounted match_text_lines(FoldedText& text, const KeywordMatcher& matcher, std::int64_t first_line,
                                 FileMatches& result, LineForm form = LineForm::records);

// The line ends in `text` from `from` on: CR LF, a lone CR and a lone LF each count one; a CR at
// the very end counts as a lone one. `from` must not split a CR LF.
std::int64_t count_text_line_ends(std::string_view text, std::size_t from = 0);

}  // namespace quorvane
