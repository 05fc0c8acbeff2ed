// Line-break search: CR and LF compared together, 64, 32 or 16 bytes at a time.
#include "search/match/line_break_search.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
// Set only where the build targets SSE2, the baseline of the 16-byte helpers; without it the two
// searches keep just their byte loops. The wider helpers need no build flag, as each names its
// instruction set in a target attribute.
#define QUORVANE_LINE_BREAK_VECTORS 1
#endif

namespace quorvane {

namespace {

bool is_line_break(char c) { return c == '\n' || c == '\r'; }

#ifdef QUORVANE_LINE_BREAK_VECTORS
// Compiles the marked functions for AVX-512 whatever the rest of the file is built for, so they
// may run only where the processor has it: the callers enter them for VectorWidth::avx512 alone.
#define QUORVANE_AVX512 __attribute__((target("avx512f,avx512bw")))

// The CR and LF bytes among the 64 at `p`, of which only those in `in` are read.
QUORVANE_AVX512 inline std::uint64_t breaks_512(const char* p, __mmask64 in) {
    // Bytes outside the mask are not touched and cannot fault, so a block may reach past the end
    // of the text.
    const __m512i block = _mm512_maskz_loadu_epi8(in, p);
    return _mm512_mask_cmpeq_epi8_mask(in, block, _mm512_set1_epi8('\n')) |
           _mm512_mask_cmpeq_epi8_mask(in, block, _mm512_set1_epi8('\r'));
}

// The mask of the first `n` (at most 64) bytes.
inline std::uint64_t first_bytes(std::size_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

QUORVANE_AVX512 std::size_t find_line_break_512(const char* begin, std::size_t size, std::size_t from) {
    for (std::size_t at = from; at < size; at += 64) {
        // The last block is cut by its mask, so no byte loop follows: with 70 bytes from 0, the
        // second round starts at 64 and looks at 6.
        const std::uint64_t breaks = breaks_512(begin + at, first_bytes(size - at));
        if (breaks != 0) return at + static_cast<std::size_t>(std::countr_zero(breaks));
    }
    return size;
}

QUORVANE_AVX512 std::size_t find_last_line_break_512(const char* begin, std::size_t from, std::size_t to) {
    // Blocks of 64 that end at `to`, then the bytes left at the start under a mask.
    while (to - from >= 64) {
        const std::uint64_t breaks = breaks_512(begin + to - 64, ~std::uint64_t{0});
        // Bit i stands for byte i of the block, so the last break is the highest bit set: with
        // bits 3 and 10 set, 53 zeros lead and 63 - 53 gives 10.
        if (breaks != 0) return to - 64 + static_cast<std::size_t>(63 - std::countl_zero(breaks));
        to -= 64;
    }
    // Between 0 and 63 bytes are left here. With none, the mask is empty, nothing is read and the
    // result is npos.
    const std::uint64_t breaks = breaks_512(begin + from, first_bytes(to - from));
    return breaks == 0 ? std::string_view::npos : from + static_cast<std::size_t>(63 - std::countl_zero(breaks));
}

__attribute__((target("avx2"))) inline unsigned breaks_256(const char* p) {
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i either = _mm256_or_si256(_mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n')),
                                           _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\r')));
    // Made unsigned because the 32nd byte's flag lands in the sign bit, and the bit counts of
    // <bit> take unsigned types only.
    return static_cast<unsigned>(_mm256_movemask_epi8(either));
}

inline unsigned breaks_128(const char* p) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i either =
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\r')));
    return static_cast<unsigned>(_mm_movemask_epi8(either));
}

// The whole blocks of 32 bytes from `from` on; returns the break, or the size with `from`
// moved to the first byte not yet looked at.
__attribute__((target("avx2"))) std::size_t find_line_break_256(const char* begin, std::size_t size,
                                                                std::size_t& from) {
    // `from` never passes `size`, as it moves by 32 only when that many bytes are left; otherwise
    // the unsigned difference would wrap.
    for (; size - from >= 32; from += 32)
        if (const unsigned breaks = breaks_256(begin + from); breaks != 0)
            return from + static_cast<std::size_t>(std::countr_zero(breaks));
    return size;
}

// The same with blocks of 16.
std::size_t find_line_break_128(const char* begin, std::size_t size, std::size_t& from) {
    for (; size - from >= 16; from += 16)
        if (const unsigned breaks = breaks_128(begin + from); breaks != 0)
            return from + static_cast<std::size_t>(std::countr_zero(breaks));
    return size;
}

// The same backwards: whole blocks of 32 that end at `to`, moving `to` back past those without
// a break; npos when none has one.
__attribute__((target("avx2"))) std::size_t find_last_line_break_256(const char* begin, std::size_t from,
                                                                     std::size_t& to) {
    for (; to - from >= 32; to -= 32)
        if (const unsigned breaks = breaks_256(begin + to - 32); breaks != 0)
            return to - 32 + static_cast<std::size_t>(31 - std::countl_zero(breaks));
    return std::string_view::npos;
}

std::size_t find_last_line_break_128(const char* begin, std::size_t from, std::size_t& to) {
    for (; to - from >= 16; to -= 16)
        if (const unsigned breaks = breaks_128(begin + to - 16); breaks != 0)
            return to - 16 + static_cast<std::size_t>(31 - std::countl_zero(breaks));
    return std::string_view::npos;
}
#endif

}  // namespace

std::size_t find_line_break_with(VectorWidth width, std::string_view text, std::size_t from) {
    const std::size_t size = text.size();
    // Keeps `size - from` in the helpers from wrapping.
    if (from >= size) return size;
#ifdef QUORVANE_LINE_BREAK_VECTORS
    if (width == VectorWidth::avx512) return find_line_break_512(text.data(), size, from);
    // Each width leaves its rest to the next narrower one through `from`: 57 bytes go as 32, then
    // 16, then 9 one by one. A found break lies below `size`, so `size` can only mean none.
    if (width == VectorWidth::avx2) {
        if (const std::size_t found = find_line_break_256(text.data(), size, from); found != size) return found;
    }
    if (width != VectorWidth::scalar) {
        if (const std::size_t found = find_line_break_128(text.data(), size, from); found != size) return found;
    }
#endif
    for (; from < size; ++from)
        if (is_line_break(text[from])) return from;
    return size;
}

std::size_t find_last_line_break_with(VectorWidth width, std::string_view text, std::size_t from, std::size_t to) {
    // Cut before the comparison below, so that npos as `to` means the whole text and the helpers
    // can rely on from < to.
    to = std::min(to, text.size());
    if (from >= to) return std::string_view::npos;
#ifdef QUORVANE_LINE_BREAK_VECTORS
    if (width == VectorWidth::avx512) return find_last_line_break_512(text.data(), from, to);
    if (width == VectorWidth::avx2) {
        if (const std::size_t found = find_last_line_break_256(text.data(), from, to); found != std::string_view::npos)
            return found;
    }
    if (width != VectorWidth::scalar) {
        if (const std::size_t found = find_last_line_break_128(text.data(), from, to); found != std::string_view::npos)
            return found;
    }
#endif
    // `to` is exclusive, so it is lowered before the byte is read; the byte at `from` is the last
    // one looked at.
    while (to > from)
        if (is_line_break(text[--to])) return to;
    return std::string_view::npos;
}

// The width changes only the speed, as each path gives the same offset.
std::size_t find_line_break(std::string_view text, std::size_t from) {
    return find_line_break_with(widest_vector_width(), text, from);
}

std::size_t find_last_line_break(std::string_view text, std::size_t from, std::size_t to) {
    return find_last_line_break_with(widest_vector_width(), text, from, to);
}

}  // namespace quorvane
