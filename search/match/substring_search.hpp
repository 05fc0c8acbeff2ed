// Fast search for one byte string (a keyword) in text: two rare bytes of it filter many places at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// The vector instructions a search can use, narrowest first.
enum class VectorWidth { scalar, sse2, avx2, avx512 };

// The widths this processor can run, the scalar one first; the searches below use the widest.
std::vector<VectorWidth> available_vector_widths();

// The last of available_vector_widths(), asked of the processor once.
VectorWidth widest_vector_width();

// Finds a fixed byte string. The constructor picks two bytes of the needle that are rare in
// Japanese and English text; the search compares those two bytes at 16, 32 or 64 candidate places at
// once and checks the whole needle only where both agree, so text without the needle is
// skipped at a few instructions per 16 bytes whatever the needle's first byte.
class SubstringFinder {
public:
    // `needle` is copied; it may be empty (then nothing is ever found).
    explicit SubstringFinder(std::string_view needle);

    // The offset of the first occurrence of the needle in `haystack` at or after `from`, or
    // std::string_view::npos when there is none.
    std::size_t find(std::string_view haystack, std::size_t from = 0) const;

    // find with the given width, which must be one of available_vector_widths().
    std::size_t find_with(VectorWidth width, std::string_view haystack, std::size_t from = 0) const;

    std::string_view needle() const { return needle_; }

private:
    std::size_t find_scalar(const char* begin, const char* end, const char* from) const;

    std::string needle_;
    std::size_t rare1_ = 0;  // offsets in the needle of the two bytes compared first
    std::size_t rare2_ = 0;
};

// Counts the line ends in `text` in one pass: each LF, and each CR that no LF follows (so CR LF
// counts once, at its LF; a CR that ends the text counts).
std::size_t count_line_ends(std::string_view text);

// count_line_ends with the given width, which must be one of available_vector_widths().
std::size_t count_line_ends_with(VectorWidth width, std::string_view text);

}  // namespace quorvane
