// Searching a plain-text file in pieces that stay in the processor's cache.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/file_access.hpp"
#include "search/match/extracted_text.hpp"
#include "search/match/keyword_matcher.hpp"
#include "search/match/match_options.hpp"
#include "search/match/match_types.hpp"

namespace quorvane {

// Searches a UTF-8 plain-text file as it is read, a few hundred KiB at a time, instead of
// reading it whole first: each piece ends just after a line end, is checked as UTF-8 and is
// matched with the line numbers carried on from the pieces before it. The records are exactly
// those of the whole file's text (ExtractedText::match). A file that is not UTF-8 (CP932), or
// that holds a line longer than `longest_line` bytes, is left to the reader that takes it whole.
class TextPieceSearch {
public:
    static constexpr std::size_t PIECE_BYTES = std::size_t{256} << 10;
    static constexpr std::size_t LONGEST_LINE = std::size_t{16} << 20;

    explicit TextPieceSearch(const std::vector<std::string>& keywords, std::size_t piece_bytes = PIECE_BYTES,
                             std::size_t longest_line = LONGEST_LINE);

    // The same search under matching options: each piece is folded once for all the keywords,
    // searched and counted in its fold (match_text_lines for a FoldedText), its snippets cut from
    // the original bytes. With all options off it is the search above.
    TextPieceSearch(const std::vector<std::string>& keywords, MatchOptions options,
                    std::size_t piece_bytes = PIECE_BYTES, std::size_t longest_line = LONGEST_LINE);

    // Each keyword's matches in the file at `path`, in the keywords' order; std::nullopt when
    // the file must be read whole instead (not UTF-8, a line too long, or unreadable: the
    // reader then decides what the file gives). `buffer` is scratch space that the caller
    // keeps from file to file. Throws std::bad_alloc when the records do not fit in memory.
    // The lines with hits come in the given form.
    std::optional<std::vector<FileMatches>> search(const std::string& path, ReadBuffer& buffer,
                                                   LineForm form = LineForm::records) const;

private:
    MatchOptions options_;
    bool folding_ = false;                  // whether a keyword needs the pieces folded
    std::vector<KeywordMatcher> matchers_;  // with all options off, their finders are the keywords'
    std::size_t piece_bytes_;
    std::size_t longest_line_;
};

}  // namespace quorvane
