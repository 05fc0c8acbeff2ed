// Plain-text search in pieces: UTF-8 checked, lines counted and keywords matched per piece.
#include "search/match/text_piece_search.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "base/utf8_validation.hpp"
#include "search/match/extracted_text.hpp"
#include "search/match/text_fold.hpp"

namespace quorvane {

namespace {

// Where the whole lines among the `held` bytes end: just after the last line end whose form is
// settled by the bytes held (an LF, or a CR with a byte after it that is not an LF), or 0 when
// there is none. The bytes before `fresh` were looked at before and held no settled line end,
// so only a CR as their last byte may have become one; the scan starts there.
std::size_t end_of_whole_lines(const char* data, std::size_t fresh, std::size_t held) {
    const std::size_t from = fresh == 0 ? 0 : fresh - 1;
    const void* lf = memrchr(data + from, '\n', held - from);
    const std::size_t after_lf =
        lf == nullptr ? from : static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
    // A CR after the last LF is a lone line end when a byte follows it (that byte is no LF).
    if (held - after_lf >= 2) {
        const void* cr = memrchr(data + after_lf, '\r', held - after_lf - 1);
        if (cr != nullptr) return static_cast<std::size_t>(static_cast<const char*>(cr) - data) + 1;
    }
    return lf == nullptr ? 0 : after_lf;
}

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The line ends in the file's bytes [from, to), read again with pread in pieces of
// `piece_bytes` into `scratch` (allocated at first use); nothing when a read fails. `to` must
// end a piece of the search (never inside a CR LF); a CR LF cut between two reads counts once.
std::optional<std::int64_t> count_line_ends_again(const FileDescriptor& fd, std::uint64_t from, std::uint64_t to,
                                                  std::size_t piece_bytes, ReadBuffer& scratch) {
    std::int64_t ends = 0;
    bool after_cr = false;  // the bytes read before ended with a CR
    if (scratch.size() < piece_bytes) scratch.resize(piece_bytes);
    while (from < to) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(to - from, piece_bytes));
        const long n = read_some_at(fd, scratch.data(), wanted, from);
        if (n <= 0) return std::nullopt;
        const std::string_view bytes(scratch.data(), static_cast<std::size_t>(n));
        // A CR that ended the bytes before was counted as a lone one; with an LF after it, the
        // pair is one line end, counted now at its LF.
        if (after_cr && bytes.front() == '\n') --ends;
        ends += count_text_line_ends(bytes);
        after_cr = bytes.back() == '\r';
        from += static_cast<std::uint64_t>(n);
    }
    return ends;
}

}  // namespace

TextPieceSearch::TextPieceSearch(const std::vector<std::string>& keywords, std::size_t piece_bytes,
                                 std::size_t longest_line)
    : TextPieceSearch(keywords, MatchOptions{}, piece_bytes, longest_line) {}

TextPieceSearch::TextPieceSearch(const std::vector<std::string>& keywords, MatchOptions options,
                                 std::size_t piece_bytes, std::size_t longest_line)
    : options_(options),
      piece_bytes_(std::max<std::size_t>(piece_bytes, 1)),
      longest_line_(std::max(longest_line, piece_bytes_)) {
    matchers_.reserve(keywords.size());
    for (const std::string& keyword : keywords) matchers_.emplace_back(keyword, options);
    folding_ = std::any_of(matchers_.begin(), matchers_.end(),
                           [](const KeywordMatcher& matcher) { return !matcher.exact_search_suffices(); });
}

std::optional<std::vector<FileMatches>> TextPieceSearch::search(const std::string& path, ReadBuffer& buffer,
                                                                LineForm form) const {
    FileDescriptor fd;
    std::uint64_t size = 0;  // when opened
    try {
        fd = open_regular_file_nonblocking(path, size);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    std::vector<FileMatches> results(matchers_.size());
    const bool folding = folding_;
    std::string fold_scratch;  // the memory each piece's fold is written into, when folding
    // A buffer grown for an earlier file's long line is not kept for the files after it.
    if (buffer.size() > 4 * piece_bytes_) buffer.release();
    if (buffer.size() < piece_bytes_) buffer.resize(piece_bytes_);
    // A read fills the room left after the line under way, up to a piece; the buffer grows
    // only when a line takes most of it.
    const std::size_t least_room = std::max<std::size_t>(piece_bytes_ / 4, 1);
    std::size_t held = 0;           // bytes in the buffer: the start of a line, then what follows
    std::int64_t lines_before = 0;  // line ends in the file's bytes before `counted_to`
    // Line ends are counted only once a piece holds a hit: the pieces without one since the last
    // count are read again then (most files of a search hold no hit, and are never counted).
    std::uint64_t counted_to = 0;  // the file offset up to which line ends are counted
    std::uint64_t piece_at = 0;    // the file offset of the buffer's first byte
    ReadBuffer scratch;            // for reading uncounted pieces again
    bool at_start = true;
    bool at_end = false;
    while (!at_end) {
        if (buffer.size() - held < least_room) {
            // The line under way fills the buffer: make room for it, up to the longest line.
            if (held > longest_line_) return std::nullopt;
            buffer.resize(std::max(held + piece_bytes_, buffer.size() * 2), held);
        }
        // One piece at a time, however large the buffer has grown, so that it stays in the cache.
        const std::size_t wanted = std::min(piece_bytes_, buffer.size() - held);
        const long n = read_some(fd, buffer.data() + held, wanted);
        if (n < 0) return std::nullopt;
        // A read that comes back short once the file's length is reached is the end: no further
        // call is needed to learn it. (A file that grows meanwhile is read to its new end.)
        at_end =
            n == 0 || (static_cast<std::size_t>(n) < wanted && piece_at + held + static_cast<std::uint64_t>(n) >= size);
        const std::size_t fresh = held;
        held += static_cast<std::size_t>(n);
        const std::size_t whole = at_end ? held : end_of_whole_lines(buffer.data(), fresh, held);
        if (whole == 0) continue;

        std::string_view piece(buffer.data(), whole);
        if (at_start && piece.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
            piece.remove_prefix(BYTE_ORDER_MARK.size());
        at_start = false;
        // A piece starts and ends between characters, so the file is UTF-8 when every piece is.
        if (!validate_utf8(piece)) return std::nullopt;
        // Under options the piece is folded first: whether it holds a hit, and where, is a matter
        // of its fold. Pieces end after a line end, where no fold joins characters.
        std::optional<FoldedText> folded;
        if (folding) folded.emplace(piece, options_, std::move(fold_scratch));
        const std::string_view searched = folding ? folded->folded() : piece;
        const bool has_hit = std::any_of(matchers_.begin(), matchers_.end(), [&](const KeywordMatcher& matcher) {
            return matcher.folded_finder().find(searched, 0) != std::string_view::npos;
        });
        if (has_hit) {
            if (counted_to < piece_at) {
                const std::optional<std::int64_t> skipped =
                    count_line_ends_again(fd, counted_to, piece_at, piece_bytes_, scratch);
                if (!skipped) return std::nullopt;
                lines_before += *skipped;
            }
            // The line ends that a matcher counted on its way are not counted again.
            LineEndsCounted counted;
            for (std::size_t k = 0; k < matchers_.size(); ++k) {
                const LineEndsCounted by_matcher =
                    folding ? match_text_lines(*folded, matchers_[k], lines_before + 1, results[k], form)
                            : match_text_lines(piece, matchers_[k].folded_finder(), lines_before + 1, results[k], form);
                if (by_matcher.up_to > counted.up_to) counted = by_matcher;
            }
            lines_before += counted.line_ends + count_text_line_ends(searched, counted.up_to);
            counted_to = piece_at + whole;
        }
        if (folding) fold_scratch = folded->release_buffer();
        piece_at += whole;
        std::memmove(buffer.data(), buffer.data() + whole, held - whole);
        held -= whole;
    }
    return results;
}

}  // namespace quorvane
