// The shared text rules: whitespace set, UTF-8 walking, counting, snippets and tag removal.
#include "search/text_rules.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "search/utf8_validation.hpp"

namespace quorvane {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence starting at `pos`, or 0 when it is ill-formed.
std::size_t valid_sequence_length(std::string_view text, std::size_t pos) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char b0 = s[pos];
    if (b0 < 0x80) return 1;
    if (b0 < 0xC2) return 0;
    if (b0 < 0xE0) return (pos + 1 < n && is_continuation(s[pos + 1])) ? 2 : 0;
    if (b0 < 0xF0) {
        if (pos + 2 >= n) return 0;
        const unsigned char b1 = s[pos + 1];
        if (b0 == 0xE0 && (b1 < 0xA0 || b1 > 0xBF)) return 0;
        if (b0 == 0xED && (b1 < 0x80 || b1 > 0x9F)) return 0;
        if (!is_continuation(b1) || !is_continuation(s[pos + 2])) return 0;
        return 3;
    }
    if (b0 < 0xF5) {
        if (pos + 3 >= n) return 0;
        const unsigned char b1 = s[pos + 1];
        if (b0 == 0xF0 && (b1 < 0x90 || b1 > 0xBF)) return 0;
        if (b0 == 0xF4 && (b1 < 0x80 || b1 > 0x8F)) return 0;
        if (!is_continuation(b1) || !is_continuation(s[pos + 2]) || !is_continuation(s[pos + 3])) return 0;
        return 4;
    }
    return 0;
}

template <typename OnInvalid>
std::string rebuild_utf8(std::string_view text, OnInvalid on_invalid) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t len = valid_sequence_length(text, pos);
        if (len == 0) {
            on_invalid(out);
            ++pos;
        } else {
            out.append(text.data() + pos, len);
            pos += len;
        }
    }
    return out;
}

}  // namespace

bool is_whitespace(char32_t c) {
    if (c <= 0x20) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    switch (c) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

char32_t decode_utf8_at(std::string_view text, std::size_t pos, std::size_t& length) {
    length = valid_sequence_length(text, pos);
    const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    switch (length) {
        case 1:
            return s[0];
        case 2:
            return (char32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
        case 3:
            return (char32_t(s[0] & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        case 4:
            return (char32_t(s[0] & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) | (char32_t(s[2] & 0x3F) << 6) |
                   (s[3] & 0x3F);
        default:
            length = 1;
            return REPLACEMENT;
    }
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_valid_utf8(std::string_view text) { return validate_utf8(text); }

std::string drop_invalid_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    return rebuild_utf8(text, [](std::string&) {});
}

std::string replace_invalid_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    return rebuild_utf8(text, [](std::string& out) { out += "\xEF\xBF\xBD"; });
}

std::string_view as_valid_utf8(std::string_view text, std::string& storage) {
    if (is_valid_utf8(text)) return text;
    storage = replace_invalid_utf8(text);
    return storage;
}

std::string_view trim_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len = 0;
        if (!is_whitespace(decode_utf8_at(text, begin, len))) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && is_continuation(static_cast<unsigned char>(text[start]))) --start;
        std::size_t len = 0;
        const char32_t c = decode_utf8_at(text, start, len);
        if (start + len != end || !is_whitespace(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string> split_at_whitespace(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    std::size_t piece_start = 0;
    while (pos < text.size()) {
        std::size_t len = 0;
        const char32_t c = decode_utf8_at(text, pos, len);
        if (is_whitespace(c)) {
            if (pos > piece_start) pieces.emplace_back(text.substr(piece_start, pos - piece_start));
            piece_start = pos + len;
        }
        pos += len;
    }
    if (pos > piece_start) pieces.emplace_back(text.substr(piece_start, pos - piece_start));
    return pieces;
}

std::int64_t count_occurrences(std::string_view text, std::string_view keyword) {
    if (keyword.empty() || text.size() < keyword.size()) return 0;
    return count_occurrences(text, SubstringFinder(keyword));
}

std::int64_t count_occurrences(std::string_view text, const SubstringFinder& keyword) {
    const std::size_t length = keyword.needle().size();
    if (length == 0) return 0;
    std::int64_t count = 0;
    for (std::size_t hit = keyword.find(text); hit != std::string_view::npos; hit = keyword.find(text, hit + length))
        ++count;
    return count;
}

namespace {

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
        pos += lead < 0x80 ? 1
               : valid     ? length_from_lead(lead)
                           : std::max<std::size_t>(valid_sequence_length(text, pos), 1);
    }
    // The last character is copied whole even where it runs past `end` (a keyword that ends
    // inside a character, in text that is not UTF-8).
    out.append(text.data() + copied_to, pos - copied_to);
}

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
    const std::size_t begin = start_of_characters_before(text, hit, radius);
    collapse_whitespace(text, begin, end_of_characters_after(text, hit + keyword_size, radius), true, out);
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
        for (int i = 0; i < radius && end < text.size(); ++i)
            end += std::max<std::size_t>(valid_sequence_length(text, end), 1);
    }
    collapse_whitespace(text, begin, end, valid, out);
}

std::string strip_tags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, lt - pos));
        const std::size_t gt = text.find('>', lt + 1);
        if (gt == std::string_view::npos) {
            // No tag can close any more: the rest stays as it is.
            out.append(text.substr(lt));
            break;
        }
        if (gt == lt + 1) {
            // "<>" is not a tag; keep the "<" and go on with the ">" as plain text.
            out += '<';
            pos = lt + 1;
            continue;
        }
        pos = gt + 1;
    }
    return out;
}

}  // namespace quorvane
