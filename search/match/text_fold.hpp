// Folding whole texts under the matching options, and finding where a place of a folded text lies in the original.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "search/match/match_options.hpp"

namespace quorvane {

// Appends to `out` the fold of `text` under `options`: each character folded by fold_char, and
// with ignore_width a half-width katakana followed by a half-width mark folded as the one voiced
// kana where one exists (fold_halfwidth_voiced). So each character of the folded text comes from
// one whole character of the original, or from two (a kana and its mark); no original character
// is ever split. The text should be valid UTF-8 (every text a matcher gets is made so first,
// ill-formed sequences replaced by U+FFFD); a byte that starts no well-formed sequence is copied
// as it is, as a unit of its own, so that the fold never fails.
void append_folded(std::string_view text, MatchOptions options, std::string& out);

// The fold of `text` under `options` (append_folded to an empty string).
std::string fold_text(std::string_view text, MatchOptions options);

// A text and its fold, with the way back from an offset in the fold to one in the text. The fold
// is kept only where it differs: a text that the options leave as it is (most texts for most
// keywords) is not copied. Offsets are mapped back by folding again from the last place asked
// for, so a search that asks for a few places in order costs one walk over the text at most,
// and a text whose characters all keep their length in bytes needs no walk at all.
class FoldedText {
public:
    // Folds `original`, which must stay alive and unchanged while this object is used. The fold,
    // when one is written, goes into the memory of `scratch` (see release_buffer), so that a text
    // folded in pieces takes no new memory for each piece.
    FoldedText(std::string_view original, MatchOptions options, std::string scratch = {});

    std::string_view original() const { return original_; }
    // The folded text: append_folded's result.
    std::string_view folded() const { return changed_ ? std::string_view(buffer_) : original_; }

    // The offset in the original text where the folded text's offset `folded_offset` lies:
    // where the unit that starts there came from, or the original's size for the folded text's
    // end. Returns std::string_view::npos when `folded_offset` falls inside a folded character
    // or past the end, as such a place has no original counterpart. Cheapest when the offsets
    // asked for grow from call to call.
    std::size_t original_offset(std::size_t folded_offset);

    // Gives back the memory the fold was written into, for the next FoldedText; the object is
    // spent afterwards.
    std::string release_buffer() { return std::move(buffer_); }

private:
    std::string_view original_;
    MatchOptions options_;
    std::string buffer_;        // the folded text, when it differs from the original
    bool changed_ = false;      // whether the fold differs from the original
    bool same_offsets_ = true;  // whether each folded unit has its original's length in bytes
    // Where the last walk stopped: a unit boundary, in the original and in the fold.
    std::size_t walked_original_ = 0;
    std::size_t walked_folded_ = 0;
};

// How many bytes at the end of `piece` must wait for the text that follows before they are
// folded, when a text is folded in pieces: 3 when ignore_width is on and the piece ends with a
// half-width katakana that a half-width mark at the start of the next piece would compose with,
// otherwise 0. Folding the piece without those bytes, then those bytes followed by the next
// piece, gives the fold of the whole. A piece that ends with a line end never holds any back.
std::size_t fold_bytes_to_hold_back(std::string_view piece, MatchOptions options);

}  // namespace quorvane
