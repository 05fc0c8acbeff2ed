// Fast search for one byte string: a filter on two rare bytes, 64, 32 or 16 places at a time.
#include "search/match/substring_search.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/cpu_features.hpp"

#if defined(__SSE2__)
#include <immintrin.h>
#define QUORVANE_AVX2_DISPATCH 1
#endif

namespace quorvane {

namespace {

// How common each byte value is in the text this program searches (Japanese and English
// prose in UTF-8, markup); a lower rank is rarer. Only the order matters.
constexpr std::array<unsigned char, 256> make_byte_ranks() {
    std::array<unsigned char, 256> rank{};
    for (int b = 0; b < 256; ++b) {
        unsigned char r = 10;                 // control bytes and the rarely used lead bytes
        if (b >= 0x80 && b <= 0xBF) r = 60;   // continuation bytes, spread over 64 values
        if (b >= 0xE4 && b <= 0xE9) r = 120;  // lead bytes of the common kanji
        if (b == 0xE3) r = 220;               // lead byte of kana and CJK punctuation
        if (b >= 0x21 && b <= 0x7E) r = 80;   // other ASCII punctuation, digits, capitals
        if (b >= '0' && b <= '9') r = 110;
        if (b >= 'a' && b <= 'z') r = 140;
        if (b == '\n' || b == '\r' || b == '\t') r = 130;
        rank[static_cast<std::size_t>(b)] = r;
    }
    for (const char c : std::string_view("etaoinsrhl")) rank[static_cast<unsigned char>(c)] = 200;
    for (const char c : std::string_view(" <>=\"/")) rank[static_cast<unsigned char>(c)] = 230;
    return rank;
}

constexpr std::array<unsigned char, 256> BYTE_RANKS = make_byte_ranks();

unsigned rank_of(char c) { return BYTE_RANKS[static_cast<unsigned char>(c)]; }

#ifdef QUORVANE_AVX2_DISPATCH
// Whether the `n` bytes at `a` and at `b` agree. A plain loop rather than memcmp: with a call
// in a filter loop, the compiler keeps the loop's vectors and counters in memory instead of
// registers, which costs the filter half its speed.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The two-byte filter 32 candidate starts at a time from `p` on, while the loads stay inside
// [begin, end). Returns the hit, or nullptr with `p` moved to the first start not yet tried.
__attribute__((target("avx2"))) const char* find_avx2(const char*& p, const char* end, std::string_view needle,
                                                      std::size_t rare1, std::size_t rare2) {
    const __m256i first = _mm256_set1_epi8(needle[rare1]);
    const __m256i second = _mm256_set1_epi8(needle[rare2]);
    const std::size_t n = needle.size();
    const char* at = p;
    for (; static_cast<std::size_t>(end - at) >= rare2 + 32; at += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + rare1));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + rare2));
        auto mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, second))));
        for (; mask != 0; mask &= mask - 1) {
            const char* candidate = at + __builtin_ctz(mask);
            if (static_cast<std::size_t>(end - candidate) >= n && same_bytes(candidate, needle.data(), n))
                return candidate;
        }
    }
    p = at;
    return nullptr;
}

#define QUORVANE_AVX512 __attribute__((target("avx512f,avx512bw,popcnt")))

// find_avx2 with 64 candidate starts at a time, to the haystack's end: the last starts (fewer
// than 64) are read under a mask, so no narrower loop is needed after it. Returns the hit, or
// nullptr when there is none.
QUORVANE_AVX512 const char* find_avx512(const char* p, const char* end, std::string_view needle, std::size_t rare1,
                                        std::size_t rare2) {
    const __m512i first = _mm512_set1_epi8(needle[rare1]);
    const __m512i second = _mm512_set1_epi8(needle[rare2]);
    const std::size_t n = needle.size();
    const auto first_hit = [&](const char* at, std::uint64_t mask) -> const char* {
        for (; mask != 0; mask &= mask - 1) {
            const char* candidate = at + __builtin_ctzll(mask);
            if (static_cast<std::size_t>(end - candidate) >= n && same_bytes(candidate, needle.data(), n))
                return candidate;
        }
        return nullptr;
    };
    for (; static_cast<std::size_t>(end - p) >= rare2 + 64; p += 64) {
        const __m512i a = _mm512_loadu_si512(p + rare1);
        const __m512i b = _mm512_loadu_si512(p + rare2);
        const std::uint64_t mask = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(a, first), b, second);
        if (mask != 0) {
            if (const char* hit = first_hit(p, mask)) return hit;
        }
    }
    // The starts left that have room for the needle: fewer than 64, as rare2 < n.
    if (static_cast<std::size_t>(end - p) < n) return nullptr;
    const std::size_t starts = static_cast<std::size_t>(end - p) - n + 1;
    const __mmask64 in = starts >= 64 ? ~__mmask64{0} : (__mmask64{1} << starts) - 1;
    const __m512i a = _mm512_maskz_loadu_epi8(in, p + rare1);
    const __m512i b = _mm512_maskz_loadu_epi8(in, p + rare2);
    return first_hit(p, _mm512_mask_cmpeq_epi8_mask(_mm512_mask_cmpeq_epi8_mask(in, a, first), b, second));
}

// The line ends from `p` on (each LF, and each CR that no LF follows), 32 bytes at a time while
// the loads stay inside [p, end); the rest is left to the caller.
__attribute__((target("avx2"))) std::size_t count_line_ends_avx2(const char*& p, const char* end) {
    std::size_t count = 0;
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    while (end - p >= 33) {
        // Each lane counts its line ends (a compare gives -1, subtracted) for at most 255
        // blocks, then the lanes are summed.
        __m256i tally = _mm256_setzero_si256();
        for (int blocks = 0; blocks < 255 && end - p >= 33; ++blocks, p += 32) {
            const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
            const __m256i lone_cr = _mm256_andnot_si256(_mm256_cmpeq_epi8(after, lf), _mm256_cmpeq_epi8(here, cr));
            tally = _mm256_sub_epi8(tally, _mm256_or_si256(_mm256_cmpeq_epi8(here, lf), lone_cr));
        }
        const __m256i sums = _mm256_sad_epu8(tally, _mm256_setzero_si256());
        count += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0)) +
                 static_cast<std::size_t>(_mm256_extract_epi64(sums, 1)) +
                 static_cast<std::size_t>(_mm256_extract_epi64(sums, 2)) +
                 static_cast<std::size_t>(_mm256_extract_epi64(sums, 3));
    }
    return count;
}

// The line ends of 64 bytes from `p`, of which the `in` ones are inside the text; the byte
// after the last one inside reads as 0, so a CR there is lone. Masked-out bytes are not read.
QUORVANE_AVX512 inline unsigned line_ends_of_block(const char* p, __mmask64 in) {
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i cr = _mm512_set1_epi8('\r');
    const __m512i here = _mm512_maskz_loadu_epi8(in, p);
    const __m512i after = _mm512_maskz_loadu_epi8(in >> 1, p + 1);
    const __mmask64 ends =
        _mm512_cmpeq_epi8_mask(here, lf) | (_mm512_cmpeq_epi8_mask(here, cr) & ~_mm512_cmpeq_epi8_mask(after, lf));
    return static_cast<unsigned>(__builtin_popcountll(ends & in));
}

// All the line ends of [p, end), 64 bytes at a time, the last block read under a mask.
QUORVANE_AVX512 std::size_t count_line_ends_avx512(const char* p, const char* end) {
    std::size_t count = 0;
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i cr = _mm512_set1_epi8('\r');
    for (; end - p > 64; p += 64) {
        const __m512i here = _mm512_loadu_si512(p);
        const __m512i after = _mm512_loadu_si512(p + 1);
        const __mmask64 ends =
            _mm512_cmpeq_epi8_mask(here, lf) | (_mm512_cmpeq_epi8_mask(here, cr) & ~_mm512_cmpeq_epi8_mask(after, lf));
        count += static_cast<std::size_t>(__builtin_popcountll(ends));
    }
    const auto left = static_cast<unsigned>(end - p);  // 0 to 64
    if (left > 0) count += line_ends_of_block(p, left == 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1);
    return count;
}
#endif

}  // namespace

SubstringFinder::SubstringFinder(std::string_view needle) : needle_(needle) {
    if (needle_.size() < 2) return;
    // The rarest byte, then the rarest other byte at another offset (on a tie, the one
    // farther from the first, so the two tests are less correlated).
    for (std::size_t i = 1; i < needle_.size(); ++i)
        if (rank_of(needle_[i]) < rank_of(needle_[rare1_])) rare1_ = i;
    rare2_ = rare1_ == 0 ? 1 : 0;
    const auto distance = [this](std::size_t i) { return i > rare1_ ? i - rare1_ : rare1_ - i; };
    for (std::size_t i = 0; i < needle_.size(); ++i) {
        if (i == rare1_) continue;
        const unsigned r = rank_of(needle_[i]);
        const unsigned best = rank_of(needle_[rare2_]);
        if (r < best || (r == best && distance(i) > distance(rare2_))) rare2_ = i;
    }
    if (rare2_ < rare1_) std::swap(rare1_, rare2_);
}

std::size_t SubstringFinder::find_scalar(const char* begin, const char* end, const char* from) const {
    const auto remaining = static_cast<std::size_t>(end - from);
    const std::size_t n = needle_.size();
    if (remaining < n) return std::string_view::npos;
    // The few starts the vector loops leave near the end (and the rest of a short line) are
    // cheaper to try one by one after the rarer byte than to hand to memmem, which prepares
    // its tables first.
    if (remaining <= 64) {
        const char* const last = end - n;  // the last start with room for the needle
        for (const char* p = from; p <= last; ++p) {
            p = static_cast<const char*>(
                std::memchr(p + rare1_, needle_[rare1_], static_cast<std::size_t>(last - p) + 1));
            if (p == nullptr) break;
            p -= rare1_;
            if (std::memcmp(p, needle_.data(), n) == 0) return static_cast<std::size_t>(p - begin);
        }
        return std::string_view::npos;
    }
    const void* hit = memmem(from, remaining, needle_.data(), n);
    return hit == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(hit) - begin);
}

VectorWidth widest_vector_width() {
    static const VectorWidth widest = available_vector_widths().back();
    return widest;
}

std::vector<VectorWidth> available_vector_widths() {
    std::vector<VectorWidth> widths{VectorWidth::scalar};
#ifdef QUORVANE_AVX2_DISPATCH
    widths.push_back(VectorWidth::sse2);
    if (cpu_has_avx2()) widths.push_back(VectorWidth::avx2);
    if (cpu_has_avx2() && cpu_has_avx512bw()) widths.push_back(VectorWidth::avx512);
#endif
    return widths;
}

std::size_t SubstringFinder::find(std::string_view haystack, std::size_t from) const {
    return find_with(widest_vector_width(), haystack, from);
}

std::size_t SubstringFinder::find_with(VectorWidth width, std::string_view haystack, std::size_t from) const {
    const std::size_t n = needle_.size();
    if (n == 0 || from > haystack.size() || haystack.size() - from < n) return std::string_view::npos;
    const char* const begin = haystack.data();
    const char* const end = begin + haystack.size();
    if (n == 1) {
        const void* hit = std::memchr(begin + from, needle_[0], haystack.size() - from);
        return hit == nullptr ? std::string_view::npos
                              : static_cast<std::size_t>(static_cast<const char*>(hit) - begin);
    }
    const char* p = begin + from;
    if (width == VectorWidth::scalar) return find_scalar(begin, end, p);
#ifdef QUORVANE_AVX2_DISPATCH
    if (width == VectorWidth::avx512) {
        const char* hit = find_avx512(p, end, needle_, rare1_, rare2_);
        return hit == nullptr ? std::string_view::npos : static_cast<std::size_t>(hit - begin);
    }
    // The wider loop first; the narrower one takes the starts the wider one leaves near the end.
    if (width == VectorWidth::avx2) {
        if (const char* hit = find_avx2(p, end, needle_, rare1_, rare2_)) return static_cast<std::size_t>(hit - begin);
    }
    const __m128i first = _mm_set1_epi8(needle_[rare1_]);
    const __m128i second = _mm_set1_epi8(needle_[rare2_]);
    // p is the first of 16 candidate starts; the loads reach p + rare2_ + 15. A candidate near
    // the end is checked for room for the whole needle before it is compared.
    while (static_cast<std::size_t>(end - p) >= rare2_ + 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + rare1_));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + rare2_));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        while (mask != 0) {
            const char* candidate = p + __builtin_ctz(mask);
            if (static_cast<std::size_t>(end - candidate) >= n && same_bytes(candidate, needle_.data(), n))
                return static_cast<std::size_t>(candidate - begin);
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    return find_scalar(begin, end, p);
}

std::size_t count_line_ends_with(VectorWidth width, std::string_view text) {
    std::size_t count = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
#ifdef QUORVANE_AVX2_DISPATCH
    if (width == VectorWidth::avx512) return count_line_ends_avx512(p, end);
    if (width == VectorWidth::avx2) count += count_line_ends_avx2(p, end);
    if (width != VectorWidth::scalar) {
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        while (end - p >= 17) {
            __m128i tally = _mm_setzero_si128();
            for (int blocks = 0; blocks < 255 && end - p >= 17; ++blocks, p += 16) {
                const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
                const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(here, cr));
                tally = _mm_sub_epi8(tally, _mm_or_si128(_mm_cmpeq_epi8(here, lf), lone_cr));
            }
            const __m128i sums = _mm_sad_epu8(tally, _mm_setzero_si128());
            count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                     static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
        }
    }
#endif
    for (; p < end; ++p) count += *p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n')) ? 1 : 0;
    return count;
}

std::size_t count_line_ends(std::string_view text) { return count_line_ends_with(widest_vector_width(), text); }

}  // namespace quorvane
