// UTF-8 validation. The vector check classifies each byte by table lookups on its high and low
// nibbles and on the high nibble of the byte after it; the three classes agree on an error
// bit exactly where two neighbouring bytes cannot follow each other in UTF-8. A second test
// demands continuation bytes two and three places after three- and four-byte lead bytes.
#include "base/utf8_validation.hpp"

#include <cstdint>
#include <cstring>

#include "base/cpu_features.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUORVANE_UTF8_VECTOR 1
#endif

namespace quorvane {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence at the start of [s, end), or 0 when it is ill-formed.
std::size_t sequence_length(const unsigned char* s, const unsigned char* end) {
    const unsigned char b0 = s[0];
    const auto left = static_cast<std::size_t>(end - s);
    if (b0 < 0x80) return 1;
    if (b0 < 0xC2) return 0;
    if (b0 < 0xE0) return (left > 1 && is_continuation(s[1])) ? 2 : 0;
    if (b0 < 0xF0) {
        if (left < 3) return 0;
        const unsigned char b1 = s[1];
        if (b0 == 0xE0 && b1 < 0xA0) return 0;
        if (b0 == 0xED && b1 > 0x9F) return 0;
        return is_continuation(b1) && is_continuation(s[2]) ? 3 : 0;
    }
    if (b0 < 0xF5) {
        if (left < 4) return 0;
        const unsigned char b1 = s[1];
        if (b0 == 0xF0 && b1 < 0x90) return 0;
        if (b0 == 0xF4 && b1 > 0x8F) return 0;
        return is_continuation(b1) && is_continuation(s[2]) && is_continuation(s[3]) ? 4 : 0;
    }
    return 0;
}

#ifdef QUORVANE_UTF8_VECTOR

// Error classes of a pair of neighbouring bytes (the lead or first byte, then the next byte).
constexpr std::uint8_t TOO_SHORT = 1 << 0;   // a lead byte followed by no continuation
constexpr std::uint8_t TOO_LONG = 1 << 1;    // ASCII followed by a continuation
constexpr std::uint8_t OVERLONG_3 = 1 << 2;  // E0 80..9F
constexpr std::uint8_t TOO_LARGE = 1 << 3;   // F4 90..BF, F5..FF
constexpr std::uint8_t SURROGATE = 1 << 4;   // ED A0..BF
constexpr std::uint8_t OVERLONG_2 = 1 << 5;  // C0, C1
constexpr std::uint8_t TOO_LARGE_1000 = 1 << 6;
constexpr std::uint8_t OVERLONG_4 = 1 << 6;  // F0 80..8F
constexpr std::uint8_t TWO_CONTS = 1 << 7;   // two continuations: checked by the length test
constexpr std::uint8_t CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

constexpr std::uint8_t LARGE = CARRY | TOO_LARGE | TOO_LARGE_1000;

// The error classes by the first byte's high nibble, the first byte's low nibble and the
// second byte's high nibble; a pair is an error where all three share a bit.
// clang-format off
alignas(16) constexpr std::uint8_t BYTE_1_HIGH[16] = {
    TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG,  // 0xxx: ASCII
    TWO_CONTS, TWO_CONTS, TWO_CONTS, TWO_CONTS,                                      // 10xx
    TOO_SHORT | OVERLONG_2,                                                          // 1100
    TOO_SHORT,                                                                       // 1101
    TOO_SHORT | OVERLONG_3 | SURROGATE,                                              // 1110
    TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4};                            // 1111
alignas(16) constexpr std::uint8_t BYTE_1_LOW[16] = {
    CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4,  // xxxx0000
    CARRY | OVERLONG_2,                            // xxxx0001
    CARRY, CARRY,                                  // xxxx001x
    CARRY | TOO_LARGE,                             // xxxx0100
    LARGE, LARGE, LARGE,                           // xxxx0101..0111
    LARGE, LARGE, LARGE, LARGE, LARGE,             // xxxx1000..1100
    LARGE | SURROGATE,                             // xxxx1101
    LARGE, LARGE};                                 // xxxx1110..1111
alignas(16) constexpr std::uint8_t BYTE_2_HIGH[16] = {
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,  // ASCII
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,            // 1000
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,                              // 1001
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                               // 1010
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                               // 1011
    TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT};                                             // 11xx
// clang-format on

__attribute__((target("ssse3"))) inline __m128i table(const std::uint8_t (&entries)[16]) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(entries));
}

__attribute__((target("ssse3"))) inline __m128i high_nibbles(__m128i v) {
    return _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
}

// The error bits of each pair (previous byte, byte) of `input`; `prev1` is `input` shifted
// by one byte, its first byte taken from the block before.
__attribute__((target("ssse3"))) __m128i pair_errors(__m128i input, __m128i prev1) {
    const __m128i byte_1_high = _mm_shuffle_epi8(table(BYTE_1_HIGH), high_nibbles(prev1));
    const __m128i byte_1_low = _mm_shuffle_epi8(table(BYTE_1_LOW), _mm_and_si128(prev1, _mm_set1_epi8(0x0F)));
    const __m128i byte_2_high = _mm_shuffle_epi8(table(BYTE_2_HIGH), high_nibbles(input));
    return _mm_and_si128(_mm_and_si128(byte_1_high, byte_1_low), byte_2_high);
}

// Nonzero bits where a byte two or three places after a three- or four-byte lead is not a
// continuation, or where a continuation stands without such a lead (the TWO_CONTS bit).
__attribute__((target("ssse3"))) __m128i length_errors(__m128i input, __m128i previous, __m128i special) {
    const __m128i prev2 = _mm_alignr_epi8(input, previous, 16 - 2);
    const __m128i prev3 = _mm_alignr_epi8(input, previous, 16 - 3);
    const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 1)));
    const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 1)));
    // A byte above zero marks a place that must hold a continuation byte: 0x80 there.
    const __m128i free = _mm_cmpeq_epi8(_mm_or_si128(third, fourth), _mm_setzero_si128());
    const __m128i must_80 = _mm_andnot_si128(free, _mm_set1_epi8(static_cast<char>(0x80)));
    return _mm_xor_si128(must_80, special);
}

// Adds the errors of block `input`, which follows block `previous`, to `error`.
__attribute__((target("ssse3"))) inline void check_block(__m128i input, __m128i& previous, __m128i& error) {
    const __m128i prev1 = _mm_alignr_epi8(input, previous, 16 - 1);
    error = _mm_or_si128(error, length_errors(input, previous, pair_errors(input, prev1)));
    previous = input;
}

__attribute__((target("ssse3"))) bool validate_utf8_ssse3(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    __m128i previous = _mm_setzero_si128();
    __m128i error = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A block of ASCII after a block that ends with no sequence open has nothing to check.
        if (_mm_movemask_epi8(input) == 0 && _mm_movemask_epi8(previous) == 0) {
            previous = input;
        } else {
            check_block(input, previous, error);
        }
        p += 16;
    }
    // The last bytes, padded with at least one zero: ASCII after a sequence cut short is an
    // error. When no bytes are left, the block of zeros checks the end of the last full block.
    alignas(16) unsigned char tail[16] = {};
    std::memcpy(tail, p, static_cast<std::size_t>(end - p));
    check_block(_mm_load_si128(reinterpret_cast<const __m128i*>(tail)), previous, error);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}

// The same checks on 32 bytes at a time. The shuffles look up each 128-bit half separately,
// so the tables are repeated in both halves; the bytes before each byte come from the previous
// block across the halves.
__attribute__((target("avx2"))) inline __m256i both_halves(__m128i table) { return _mm256_broadcastsi128_si256(table); }

__attribute__((target("avx2"))) inline __m256i high_nibbles_256(__m256i v) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
}

// `input` shifted by `N` bytes towards its end, the first `N` bytes taken from `previous`.
template <int N>
__attribute__((target("avx2"))) inline __m256i shifted_in(__m256i input, __m256i previous) {
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

__attribute__((target("avx2"))) __m256i pair_errors_256(__m256i input, __m256i prev1) {
    const __m256i byte_1_high = _mm256_shuffle_epi8(both_halves(table(BYTE_1_HIGH)), high_nibbles_256(prev1));
    const __m256i byte_1_low =
        _mm256_shuffle_epi8(both_halves(table(BYTE_1_LOW)), _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
    const __m256i byte_2_high = _mm256_shuffle_epi8(both_halves(table(BYTE_2_HIGH)), high_nibbles_256(input));
    return _mm256_and_si256(_mm256_and_si256(byte_1_high, byte_1_low), byte_2_high);
}

__attribute__((target("avx2"))) inline void check_block_256(__m256i input, __m256i& previous, __m256i& error) {
    const __m256i special = pair_errors_256(input, shifted_in<1>(input, previous));
    const __m256i third =
        _mm256_subs_epu8(shifted_in<2>(input, previous), _mm256_set1_epi8(static_cast<char>(0xE0 - 1)));
    const __m256i fourth =
        _mm256_subs_epu8(shifted_in<3>(input, previous), _mm256_set1_epi8(static_cast<char>(0xF0 - 1)));
    const __m256i free = _mm256_cmpeq_epi8(_mm256_or_si256(third, fourth), _mm256_setzero_si256());
    const __m256i must_80 = _mm256_andnot_si256(free, _mm256_set1_epi8(static_cast<char>(0x80)));
    error = _mm256_or_si256(error, _mm256_xor_si256(must_80, special));
    previous = input;
}

__attribute__((target("avx2"))) bool validate_utf8_avx2(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    __m256i previous = _mm256_setzero_si256();
    __m256i error = _mm256_setzero_si256();
    // Four blocks at a time, for the reason given at the 64-byte check below.
    while (end - p >= 128) {
        const auto* block = reinterpret_cast<const __m256i*>(p);
        const __m256i in0 = _mm256_loadu_si256(block);
        const __m256i in1 = _mm256_loadu_si256(block + 1);
        const __m256i in2 = _mm256_loadu_si256(block + 2);
        const __m256i in3 = _mm256_loadu_si256(block + 3);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(in0, in1), _mm256_or_si256(in2, in3));
        if (_mm256_movemask_epi8(_mm256_or_si256(any, previous)) == 0) {
            previous = in3;
        } else {
            check_block_256(in0, previous, error);
            check_block_256(in1, previous, error);
            check_block_256(in2, previous, error);
            check_block_256(in3, previous, error);
        }
        p += 128;
    }
    for (; end - p >= 32; p += 32)
        check_block_256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), previous, error);
    alignas(32) unsigned char tail[32] = {};
    std::memcpy(tail, p, static_cast<std::size_t>(end - p));
    check_block_256(_mm256_load_si256(reinterpret_cast<const __m256i*>(tail)), previous, error);
    return _mm256_testz_si256(error, error) != 0;
}

// The same checks on 64 bytes at a time: four lanes of 16 bytes, the tables in each lane.
#define QUORVANE_AVX512 __attribute__((target("avx512f,avx512bw")))

// (The zero-masked forms of the intrinsics: GCC 12 warns of the unmasked ones' undefined start value.)
QUORVANE_AVX512 inline __m512i in_each_lane(__m128i table) { return _mm512_maskz_broadcast_i32x4(0xFFFF, table); }

QUORVANE_AVX512 inline __m512i high_nibbles_512(__m512i v) {
    return _mm512_and_si512(_mm512_srli_epi16(v, 4), _mm512_set1_epi8(0x0F));
}

// `input` shifted by `N` bytes towards its end, the first `N` bytes taken from `previous`:
// the lanes are first shifted by one whole lane, then each lane takes its last bytes from there.
template <int N>
QUORVANE_AVX512 inline __m512i shifted_in_512(__m512i input, __m512i previous) {
    return _mm512_alignr_epi8(input, _mm512_maskz_alignr_epi64(0xFF, input, previous, 6), 16 - N);
}

QUORVANE_AVX512 __m512i pair_errors_512(__m512i input, __m512i prev1) {
    const __m512i byte_1_high = _mm512_shuffle_epi8(in_each_lane(table(BYTE_1_HIGH)), high_nibbles_512(prev1));
    const __m512i byte_1_low =
        _mm512_shuffle_epi8(in_each_lane(table(BYTE_1_LOW)), _mm512_and_si512(prev1, _mm512_set1_epi8(0x0F)));
    const __m512i byte_2_high = _mm512_shuffle_epi8(in_each_lane(table(BYTE_2_HIGH)), high_nibbles_512(input));
    return _mm512_and_si512(_mm512_and_si512(byte_1_high, byte_1_low), byte_2_high);
}

QUORVANE_AVX512 inline void check_block_512(__m512i input, __m512i& previous, __m512i& error) {
    const __m512i special = pair_errors_512(input, shifted_in_512<1>(input, previous));
    const __m512i third =
        _mm512_subs_epu8(shifted_in_512<2>(input, previous), _mm512_set1_epi8(static_cast<char>(0xE0 - 1)));
    const __m512i fourth =
        _mm512_subs_epu8(shifted_in_512<3>(input, previous), _mm512_set1_epi8(static_cast<char>(0xF0 - 1)));
    // 0x80 where a continuation byte is due (after a three- or four-byte lead), else 0.
    const __m512i must_80 =
        _mm512_maskz_mov_epi8(_mm512_test_epi8_mask(_mm512_or_si512(third, fourth), _mm512_or_si512(third, fourth)),
                              _mm512_set1_epi8(static_cast<char>(0x80)));
    error = _mm512_or_si512(error, _mm512_xor_si512(must_80, special));
    previous = input;
}

QUORVANE_AVX512 bool validate_utf8_avx512(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    __m512i previous = _mm512_setzero_si512();
    __m512i error = _mm512_setzero_si512();
    // Four blocks at a time: ASCII is skipped only where all four and the block before them are
    // ASCII. Japanese text mixes ASCII and other blocks at random, and a test per block would
    // guess wrong at every change; a test per four blocks settles on "check" there and on
    // "skip" in ASCII files.
    while (end - p >= 256) {
        const __m512i in0 = _mm512_loadu_si512(p);
        const __m512i in1 = _mm512_loadu_si512(p + 64);
        const __m512i in2 = _mm512_loadu_si512(p + 128);
        const __m512i in3 = _mm512_loadu_si512(p + 192);
        const __m512i any = _mm512_ternarylogic_epi64(_mm512_or_si512(in0, in1), in2, in3, 0xFE);
        if (_mm512_movepi8_mask(_mm512_or_si512(any, previous)) == 0) {
            previous = in3;
        } else {
            check_block_512(in0, previous, error);
            check_block_512(in1, previous, error);
            check_block_512(in2, previous, error);
            check_block_512(in3, previous, error);
        }
        p += 256;
    }
    for (; end - p >= 64; p += 64) check_block_512(_mm512_loadu_si512(p), previous, error);
    // The last bytes, padded with zeros as in the narrower checks.
    alignas(64) unsigned char tail[64] = {};
    std::memcpy(tail, p, static_cast<std::size_t>(end - p));
    check_block_512(_mm512_load_si512(tail), previous, error);
    return _mm512_test_epi8_mask(error, error) == 0;
}

#endif

}  // namespace

bool validate_utf8_scalar(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    while (p < end) {
        // Runs of ASCII eight bytes at a time: most text files are mostly ASCII.
        while (end - p >= 8) {
            std::uint64_t block;
            std::memcpy(&block, p, sizeof block);
            if ((block & 0x8080808080808080ULL) != 0) break;
            p += 8;
        }
        if (p == end) break;
        const std::size_t length = sequence_length(p, end);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

bool validate_utf8(std::string_view text) {
    // Short texts (a cell's number, a label) are often all ASCII: a glance settles them without
    // the setup of a vector check.
    if (text.size() <= 16) {
        unsigned char high = 0;
        for (const char c : text) high |= static_cast<unsigned char>(c);
        if (high < 0x80) return true;
    }
#ifdef QUORVANE_UTF8_VECTOR
    if (cpu_has_avx512bw()) return validate_utf8_avx512(text);
    if (cpu_has_avx2()) return validate_utf8_avx2(text);
    if (cpu_has_ssse3()) return validate_utf8_ssse3(text);
#endif
    return validate_utf8_scalar(text);
}

std::vector<Utf8Check> available_utf8_checks() {
    std::vector<Utf8Check> checks{Utf8Check::scalar};
#ifdef QUORVANE_UTF8_VECTOR
    if (cpu_has_ssse3()) checks.push_back(Utf8Check::ssse3);
    if (cpu_has_avx2()) checks.push_back(Utf8Check::avx2);
    if (cpu_has_avx512bw()) checks.push_back(Utf8Check::avx512);
#endif
    return checks;
}

bool validate_utf8_with(Utf8Check check, std::string_view text) {
    switch (check) {
#ifdef QUORVANE_UTF8_VECTOR
        case Utf8Check::ssse3:
            return validate_utf8_ssse3(text);
        case Utf8Check::avx2:
            return validate_utf8_avx2(text);
        case Utf8Check::avx512:
            return validate_utf8_avx512(text);
#endif
        default:
            return validate_utf8_scalar(text);
    }
}

}  // namespace quorvane
