// The plain XML reader's checks of a part's bytes, sixteen bytes at a time where SSE2 is there.
#include "search/xml/xml_plain_bytes.hpp"

#include <bit>

#include "base/utf8_validation.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane {

namespace {

// pugixml's records, as XmlParseBound counts them.
constexpr std::uint64_t NODE_BYTES = 64;
constexpr std::uint64_t ATTRIBUTE_BYTES = 40;

// The bytes that need a closer look: controls, DEL, and the lead bytes of the sequences that
// may encode a C1 control (C2) or a noncharacter (EF, F0 and up).
bool needs_look(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F || c == 0xC2 || c == 0xEF || c >= 0xF0;
}

// True when the character at `at`, whose lead byte needs_look, is one the reader takes. The
// text is well-formed UTF-8, so a lead byte's continuation bytes are there.
bool taken(const unsigned char* at) {
    const unsigned char c = at[0];
    if (c < 0x80) return false;
    if (c == 0xC2) return at[1] >= 0xA0;
    if (c == 0xEF) {
        if (at[1] == 0xBF && at[2] >= 0xBE) return false;                   // U+FFFE, U+FFFF
        if (at[1] == 0xB7 && at[2] >= 0x90 && at[2] <= 0xAF) return false;  // U+FDD0 to U+FDEF
        return true;
    }
    return !(at[2] == 0xBF && at[3] >= 0xBE);  // U+xFFFE and U+xFFFF of the other planes
}

}  // namespace

bool is_plain_xml_text(std::string_view text) {
    if (!validate_utf8(text)) return false;
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i below_space = _mm_set1_epi8(0x1F);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i c2 = _mm_set1_epi8(static_cast<char>(0xC2));
    const __m128i ef = _mm_set1_epi8(static_cast<char>(0xEF));
    const __m128i f0 = _mm_set1_epi8(static_cast<char>(0xF0));
    for (; i + 16 <= size; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i look = _mm_cmpeq_epi8(_mm_min_epu8(x, below_space), x);
        look = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(x, tab), _mm_cmpeq_epi8(x, line_feed)), look);
        look = _mm_or_si128(look, _mm_or_si128(_mm_cmpeq_epi8(x, del), _mm_cmpeq_epi8(x, c2)));
        look = _mm_or_si128(look, _mm_or_si128(_mm_cmpeq_epi8(x, ef), _mm_cmpeq_epi8(_mm_max_epu8(x, f0), x)));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(look)); mask != 0; mask &= mask - 1)
            if (!taken(data + i + static_cast<std::size_t>(std::countr_zero(mask)))) return false;
    }
#endif
    for (; i < size; ++i)
        if (needs_look(data[i]) && !taken(data + i)) return false;
    return true;
}

void XmlParseBoundCeiling::add(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    size_ += size;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i less = _mm_set1_epi8('<');
    const __m128i greater = _mm_set1_epi8('>');
    const __m128i equal = _mm_set1_epi8('=');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= size) {
        // Byte-wide sums over at most 255 blocks (each adds at most one per byte), then summed up.
        __m128i angles = zero;
        __m128i equals = zero;
        for (int block = 0; block < 255 && i + 16 <= size; ++block, i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            angles = _mm_sub_epi8(angles, _mm_or_si128(_mm_cmpeq_epi8(x, less), _mm_cmpeq_epi8(x, greater)));
            equals = _mm_sub_epi8(equals, _mm_cmpeq_epi8(x, equal));
        }
        const __m128i angle_sums = _mm_sad_epu8(angles, zero);
        const __m128i equal_sums = _mm_sad_epu8(equals, zero);
        angles_ += static_cast<std::uint64_t>(_mm_cvtsi128_si32(angle_sums)) +
                   static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(angle_sums, 8)));
        equals_ += static_cast<std::uint64_t>(_mm_cvtsi128_si32(equal_sums)) +
                   static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(equal_sums, 8)));
    }
#endif
    for (; i < size; ++i) {
        angles_ += data[i] == '<' || data[i] == '>';
        equals_ += data[i] == '=';
    }
}

bool XmlParseBoundCeiling::within(std::uint64_t limit) const {
    // At most one node more than the "<" and ">" that may start one: the document's own.
    return size_ + (angles_ + 1) * NODE_BYTES + equals_ * ATTRIBUTE_BYTES <= limit;
}

}  // namespace quorvane
