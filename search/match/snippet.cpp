// Snippets: the characters around a hit, whitespace runs collapsed to one space.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "base/cpu_features.hpp"
#include "base/unicode_text.hpp"
#include "base/utf8_validation.hpp"
#include "search/match/snippet.hpp"

namespace quorvane {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed sequence at `pos`, or 1 for a byte that starts none.
std::size_t sequence_length_or_one(std::string_view text, std::size_t pos) {
    std::size_t length = 0;
    decode_utf8_at(text, pos, length);
    return length;
}

// The length of a UTF-8 sequence from its lead byte alone; right wherever the text is valid.
std::size_t length_from_lead(unsigned char lead) {
    return 1 + static_cast<std::size_t>(lead >= 0xC0) + static_cast<std::size_t>(lead >= 0xE0) +
           static_cast<std::size_t>(lead >= 0xF0);
}

// The length of the whitespace character of two or three bytes at `pos`, led by `lead`; 0 when
// there is none. Only C2 (U+0085, U+00A0), E1 (U+1680), E2 (U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F) and E3 (U+3000) lead whitespace above ASCII, so no sequence is decoded.
std::size_t multibyte_whitespace_length(std::string_view text, std::size_t pos, unsigned char lead) {
    const auto byte = [&](std::size_t i) -> unsigned char {
        return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0;
    };
    switch (lead) {
        case 0xC2:
            return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;
        case 0xE1:
            return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;
        case 0xE2: {
            const unsigned char b1 = byte(1);
            const unsigned char b2 = byte(2);
            if (b1 == 0x80) return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
            return b1 == 0x81 && b2 == 0x9F ? 3 : 0;
        }
        case 0xE3:
            return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;
        default:
            return 0;
    }
}

// The length of the whitespace character at `pos`, or 0 when the character there is none.
std::size_t whitespace_length_at(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) return is_whitespace(lead) ? 1 : 0;
    return multibyte_whitespace_length(text, pos, lead);
}

// Bit 7 of each byte of the eight at `at`, in memory order from the lowest byte: set where the
// byte starts a character (is no continuation byte 10xxxxxx). Little-endian only.
std::uint64_t character_starts(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    // A continuation byte has bit 7 set and bit 6 clear; shifted left, bit 6 lands on bit 7.
    return ~(word & ~(word << 1)) & 0x8080808080808080ULL;
}

// The number of flags set by character_starts: the flag bits moved to each byte's bit 0 and
// summed into the top byte by one multiplication (no population count instruction needed).
int count_flags(std::uint64_t flags) { return static_cast<int>(((flags >> 7) * 0x0101010101010101ULL) >> 56); }

constexpr bool LITTLE_ENDIAN_WORDS = std::endian::native == std::endian::little;

// Where `radius` characters before `hit` begin: each step goes back to the byte before that is
// no continuation byte, or to the text's start. Counted eight bytes at a time.
std::size_t start_of_characters_before(std::string_view text, std::size_t hit, int radius) {
    std::size_t begin = hit;
    int left = radius;
    if constexpr (LITTLE_ENDIAN_WORDS) {
        while (left > 0 && begin >= 8) {
            std::uint64_t starts = character_starts(text.data() + begin - 8);
            const int found = count_flags(starts);
            if (found < left) {
                left -= found;
                begin -= 8;
                continue;
            }
            // The left-th start from the word's top: the higher ones cleared first.
            for (int i = 1; i < left; ++i) starts &= ~(std::uint64_t{1} << (63 - std::countl_zero(starts)));
            return begin - 8 + static_cast<std::size_t>((63 - std::countl_zero(starts)) / 8);
        }
    }
    for (; left > 0 && begin > 0; --left) {
        --begin;
        while (begin > 0 && is_continuation(static_cast<unsigned char>(text[begin]))) --begin;
    }
    return begin;
}

// Where `radius` characters from `from` on end, each taken as long as its lead byte says, up to
// the text's end. Right wherever the text from `from` on is valid UTF-8 (the caller checks);
// a continuation byte at `from` (a keyword that ended inside a character) is one step.
std::size_t end_of_characters_after(std::string_view text, std::size_t from, int radius) {
    std::size_t end = from;
    int left = radius;
    for (; left > 0 && end < text.size() && is_continuation(static_cast<unsigned char>(text[end])); --left) ++end;
    if constexpr (LITTLE_ENDIAN_WORDS) {
        // From a character's start on: the end is the start of the next character after `left`
        // more starts, counted eight bytes at a time.
        while (left > 0 && text.size() - end >= 8) {
            std::uint64_t starts = character_starts(text.data() + end);
            const int found = count_flags(starts);
            if (found <= left) {
                left -= found;
                end += 8;
                continue;
            }
            for (int i = 0; i < left; ++i) starts &= starts - 1;
            return end + static_cast<std::size_t>(std::countr_zero(starts) / 8);
        }
        // The last bytes: each start is a step; the end is the first start beyond them.
        for (; end < text.size(); ++end) {
            if (is_continuation(static_cast<unsigned char>(text[end]))) continue;
            if (left == 0) return end;
            --left;
        }
        return end;
    }
    for (; left > 0 && end < text.size(); --left)
        end = std::min(text.size(), end + length_from_lead(static_cast<unsigned char>(text[end])));
    return end;
}

// Copies text[begin, end) with every whitespace run replaced by one SPACE. Characters are
// copied in runs between whitespace characters, which are told by their bytes; every other
// sequence (or a byte that starts none) is stepped over. `valid` says that the range is
// well-formed UTF-8, so that a sequence's length can be taken from its lead byte.
void collapse_whitespace(std::string_view text, std::size_t begin, std::size_t end, bool valid, std::string& out) {
    // Room for the whole range, taken in steps that double, so that many snippets appended to
    // one text move it a few times only.
    if (out.capacity() - out.size() < end - begin) out.reserve(std::max(out.size() + end - begin, 2 * out.capacity()));
    std::size_t copied_to = begin;                   // the bytes before this one are in `out`
    std::size_t space_end = std::string_view::npos;  // where the last whitespace character ended
    std::size_t pos = begin;
    // Copies the run before the whitespace character at `place`, then one SPACE for a run of them.
    const auto take_whitespace = [&](std::size_t place, std::size_t length) {
        out.append(text.data() + copied_to, place - copied_to);
        if (space_end != place) out += ' ';
        copied_to = space_end = place + length;
    };
#if defined(__SSE2__)
    if (valid) {
        // Sixteen bytes at a time, the places that may start whitespace: bytes up to SPACE,
        // the lead bytes C2, E1 and E2, and E3 80 80 (U+3000; E3 alone leads all kana). Each
        // is then told by the rule. In valid UTF-8 each such byte starts a character.
        const auto at = [&](std::size_t i) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        };
        const auto bytes_of = [](unsigned char b) { return _mm_set1_epi8(static_cast<char>(b)); };
        for (; end - pos >= 18; pos += 16) {
            const __m128i b0 = at(pos);
            __m128i maybe = _mm_cmpeq_epi8(_mm_min_epu8(b0, bytes_of(0x20)), b0);
            maybe = _mm_or_si128(maybe, _mm_cmpeq_epi8(b0, bytes_of(0xC2)));
            maybe = _mm_or_si128(maybe, _mm_cmpeq_epi8(b0, bytes_of(0xE1)));
            maybe = _mm_or_si128(maybe, _mm_cmpeq_epi8(b0, bytes_of(0xE2)));
            const __m128i ideographic = _mm_and_si128(_mm_cmpeq_epi8(b0, bytes_of(0xE3)),
                                                      _mm_and_si128(_mm_cmpeq_epi8(at(pos + 1), bytes_of(0x80)),
                                                                    _mm_cmpeq_epi8(at(pos + 2), bytes_of(0x80))));
            for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(maybe, ideographic))); mask != 0;
                 mask &= mask - 1) {
                const std::size_t place = pos + static_cast<std::size_t>(std::countr_zero(mask));
                if (const std::size_t length = whitespace_length_at(text, place); length != 0)
                    take_whitespace(place, length);
            }
        }
        // On from the first character that starts after the blocks and after the last space.
        pos = std::max(pos, copied_to);
        while (pos < end && is_continuation(static_cast<unsigned char>(text[pos]))) ++pos;
    }
#endif
    while (pos < end) {
        if (const std::size_t length = whitespace_length_at(text, pos); length != 0) {
            take_whitespace(pos, length);
            pos += length;
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[pos]);
        pos += lead < 0x80 ? 1 : valid ? length_from_lead(lead) : sequence_length_or_one(text, pos);
    }
    // The last character is copied whole even where it runs past `end` (a keyword that ends
    // inside a character, in text that is not UTF-8).
    out.append(text.data() + copied_to, pos - copied_to);
}

#if defined(__SSE2__)
// The snippet of a valid text 64 bytes at a time (AVX-512): character starts are counted by
// masks, and whitespace is told from the same candidates as in collapse_whitespace.
#define QUORVANE_SNIPPET_512 __attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt")))

// The mask of the first `n` bytes of 64.
inline std::uint64_t first_bytes(std::size_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// Each of the 64 bytes set to `b`.
QUORVANE_SNIPPET_512 inline __m512i byte(unsigned char b) { return _mm512_set1_epi8(static_cast<char>(b)); }

// The character starts (bytes that are no continuation byte) among the `in` bytes at `at`.
QUORVANE_SNIPPET_512 inline std::uint64_t starts_512(const char* at, std::uint64_t in) {
    const __m512i bytes = _mm512_maskz_loadu_epi8(in, at);
    return _mm512_mask_cmpneq_epi8_mask(in, _mm512_and_si512(bytes, byte(0xC0)), byte(0x80));
}

// start_of_characters_before for valid text.
QUORVANE_SNIPPET_512 std::size_t start_of_characters_before_512(std::string_view text, std::size_t hit, int radius) {
    std::size_t begin = hit;
    auto left = static_cast<unsigned>(radius);
    while (left > 0 && begin > 0) {
        const std::size_t take = std::min<std::size_t>(begin, 64);
        const std::uint64_t starts = starts_512(text.data() + begin - take, first_bytes(take));
        const auto found = static_cast<unsigned>(std::popcount(starts));
        if (found < left) {
            left -= found;
            begin -= take;
            continue;
        }
        // The left-th start from the top is the (found - left)-th from the bottom.
        return begin - take +
               static_cast<std::size_t>(std::countr_zero(_pdep_u64(std::uint64_t{1} << (found - left), starts)));
    }
    return begin;
}

// end_of_characters_after for valid text and a `from` that starts a character (or ends the text).
QUORVANE_SNIPPET_512 std::size_t end_of_characters_after_512(std::string_view text, std::size_t from, int radius) {
    std::size_t end = from;
    auto left = static_cast<unsigned>(radius);
    while (end < text.size()) {
        const std::size_t take = std::min<std::size_t>(text.size() - end, 64);
        const std::uint64_t starts = starts_512(text.data() + end, first_bytes(take));
        const auto found = static_cast<unsigned>(std::popcount(starts));
        if (found <= left) {
            left -= found;
            end += take;
            continue;
        }
        // The end is the start after `left` more characters: the (left + 1)-th from the bottom.
        return end + static_cast<std::size_t>(std::countr_zero(_pdep_u64(std::uint64_t{1} << left, starts)));
    }
    return end;
}

// collapse_whitespace for valid text, 64 bytes at a time.
QUORVANE_SNIPPET_512 void collapse_whitespace_512(std::string_view text, std::size_t begin, std::size_t end,
                                                  std::string& out) {
    if (out.capacity() - out.size() < end - begin) out.reserve(std::max(out.size() + end - begin, 2 * out.capacity()));
    std::size_t copied_to = begin;
    std::size_t space_end = std::string_view::npos;
    for (std::size_t pos = begin; pos < end; pos += 64) {
        // The bytes of the block and the two after each, none read past `end`: in valid text a
        // lead byte before `end` has its whole sequence before it.
        const std::size_t left = end - pos;
        const std::uint64_t in = first_bytes(left);
        const __m512i b0 = _mm512_maskz_loadu_epi8(in, text.data() + pos);
        const __m512i b1 = _mm512_maskz_loadu_epi8(first_bytes(left - 1), text.data() + pos + 1);
        const __m512i b2 = _mm512_maskz_loadu_epi8(left >= 2 ? first_bytes(left - 2) : 0, text.data() + pos + 2);
        std::uint64_t maybe = _mm512_mask_cmple_epu8_mask(in, b0, byte(0x20)) | _mm512_cmpeq_epi8_mask(b0, byte(0xC2)) |
                              _mm512_cmpeq_epi8_mask(b0, byte(0xE1)) | _mm512_cmpeq_epi8_mask(b0, byte(0xE2));
        maybe |= _mm512_mask_cmpeq_epi8_mask(
            _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(b0, byte(0xE3)), b1, byte(0x80)), b2, byte(0x80));
        for (; maybe != 0; maybe &= maybe - 1) {
            const std::size_t place = pos + static_cast<std::size_t>(std::countr_zero(maybe));
            const std::size_t length = whitespace_length_at(text, place);
            if (length == 0) continue;
            out.append(text.data() + copied_to, place - copied_to);
            if (space_end != place) out += ' ';
            copied_to = space_end = place + length;
        }
    }
    out.append(text.data() + copied_to, end - copied_to);
}
#endif

}  // namespace

std::string make_preview(std::string_view text, std::string_view keyword, int radius) {
    if (text.empty() || keyword.empty()) return {};
    const std::size_t hit = text.find(keyword);
    if (hit == std::string_view::npos) return {};
    std::string preview;
    make_preview_at(text, hit, keyword.size(), preview, radius);
    return preview;
}

void make_preview_in_valid_text_at(std::string_view text, std::size_t hit, std::size_t keyword_size, std::string& out,
                                   int radius) {
    // A hit that starts inside a character (a keyword that is not itself valid UTF-8) leaves a
    // window that is not valid either: that one takes the checked way.
    if (is_continuation(static_cast<unsigned char>(text[hit])))
        return make_preview_at(text, hit, keyword_size, out, radius);
    const std::size_t after = hit + keyword_size;
#if defined(__SSE2__)
    // (A keyword that ends inside a character leaves a continuation byte at `after`, which the
    // general walk steps over.)
    if (cpu_has_avx512bw() && cpu_has_bmi2() &&
        (after == text.size() || !is_continuation(static_cast<unsigned char>(text[after])))) {
        const std::size_t begin = start_of_characters_before_512(text, hit, radius);
        collapse_whitespace_512(text, begin, end_of_characters_after_512(text, after, radius), out);
        return;
    }
#endif
    const std::size_t begin = start_of_characters_before(text, hit, radius);
    collapse_whitespace(text, begin, end_of_characters_after(text, after, radius), true, out);
}

void make_preview_at(std::string_view text, std::size_t hit, std::size_t keyword_size, std::string& out, int radius) {
    const std::size_t begin = start_of_characters_before(text, hit, radius);
    // The window's end, first taken as if the text were valid UTF-8 (lengths from lead bytes).
    // Where the window then proves valid, every step was a whole sequence and the end is right;
    // otherwise it is taken again, sequence by sequence.
    const std::size_t after = hit + keyword_size;
    std::size_t end = end_of_characters_after(text, after, radius);
    const bool valid = is_valid_utf8(text.substr(begin, end - begin));
    if (!valid) {
        end = after;
        for (int i = 0; i < radius && end < text.size(); ++i) end += sequence_length_or_one(text, end);
    }
    collapse_whitespace(text, begin, end, valid, out);
}

}  // namespace quorvane
