// Text folding: an ASCII fast path, single-character folds for the rest, and a walk that maps folded offsets back.
#include "search/match/text_fold.hpp"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "base/unicode_text.hpp"
#include "search/match/char_fold.hpp"

namespace quorvane {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

unsigned char ascii_lower(unsigned char b) { return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + 32) : b; }

std::size_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// One unit of the fold: the folded character of the original's bytes [pos, pos + length), or
// the byte at pos itself (`raw`) when no well-formed sequence starts there.
struct FoldUnit {
    char32_t folded = 0;
    std::size_t original_length = 1;
    bool raw = false;
    bool unchanged = true;  // the unit is its original, byte for byte

    std::size_t folded_length() const { return raw ? 1 : utf8_length(folded); }
};

// The unit that starts at `pos` (a byte of 0x80 or more: ASCII is folded by the callers' fast paths).
FoldUnit fold_unit_at(std::string_view text, std::size_t pos, MatchOptions options) {
    FoldUnit unit;
    const char32_t c = decode_utf8_at(text, pos, unit.original_length);
    if (unit.original_length == 1) {
        unit.raw = true;  // a byte that starts no well-formed sequence
        return unit;
    }
    // A half-width kana with a voiced form and a half-width mark (EF BE 9E or EF BE 9F) after it.
    if (options.ignore_width && composes_with_halfwidth_mark(c) && text.size() - pos >= 6 &&
        static_cast<unsigned char>(text[pos + 3]) == 0xEF && static_cast<unsigned char>(text[pos + 4]) == 0xBE) {
        const auto last = static_cast<unsigned char>(text[pos + 5]);
        const char32_t mark = last == 0x9E ? 0xFF9E : last == 0x9F ? 0xFF9F : 0;
        if (const char32_t voiced = fold_halfwidth_voiced(c, mark); voiced != 0) {
            unit.folded = fold_char(voiced, options);
            unit.original_length = 6;
            unit.unchanged = false;
            return unit;
        }
    }
    unit.folded = fold_char(c, options);
    unit.unchanged = unit.folded == c;
    return unit;
}

// Whether `offset` falls inside a well-formed character of `text` (after its first byte).
bool inside_character(std::string_view text, std::size_t offset) {
    if (offset >= text.size() || !is_continuation(static_cast<unsigned char>(text[offset]))) return false;
    for (std::size_t back = 1; back <= 3 && back <= offset; ++back) {
        const std::size_t lead = offset - back;
        if (is_continuation(static_cast<unsigned char>(text[lead]))) continue;
        std::size_t length = 0;
        decode_utf8_at(text, lead, length);
        return length > back;
    }
    return false;
}

// Whether the three bytes at `pos` are one well-formed character of U+3000..U+9FFF (CJK symbols,
// kana, ideographs): a lead E3..E9 and two continuation bytes. Every fold keeps such a character
// at three bytes, and leaves it as it is but for katakana under ignore_kana.
bool cjk_at(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    return lead >= 0xE3 && lead <= 0xE9 && text.size() - pos >= 3 &&
           is_continuation(static_cast<unsigned char>(text[pos + 1])) &&
           is_continuation(static_cast<unsigned char>(text[pos + 2]));
}

// Whether the CJK character (cjk_at) at `pos` is one that fold_kana changes: katakana U+30A1..U+30F6
// (E3 82 A1..E3 83 B6) and the iteration marks U+30FD, U+30FE (E3 83 BD, E3 83 BE).
bool katakana_at(std::string_view text, std::size_t pos) {
    if (static_cast<unsigned char>(text[pos]) != 0xE3) return false;
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    const auto b2 = static_cast<unsigned char>(text[pos + 2]);
    return (b1 == 0x82 && b2 >= 0xA1) || (b1 == 0x83 && (b2 <= 0xB6 || b2 == 0xBD || b2 == 0xBE));
}

// Whether the character at `pos` is one that the fold leaves as it is, told by its bytes alone:
// ASCII (but capital letters under ignore_case) and CJK characters (but katakana under
// ignore_kana). Gives its length then, else 0.
std::size_t plain_length_at(std::string_view text, std::size_t pos, MatchOptions options) {
    const auto b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) return options.ignore_case && b >= 'A' && b <= 'Z' ? 0 : 1;
    return cjk_at(text, pos) && !(options.ignore_kana && katakana_at(text, pos)) ? 3 : 0;
}

#if defined(__SSE2__)
// The first of the 16 bytes at `at` (of which 17 may be read) that may start a character the
// fold changes, as a bit mask: a lead byte of two or four bytes or of three outside E3..E9,
// E3 82 and E3 83 (kana) under ignore_kana, capital ASCII letters under ignore_case. Every other
// byte is ASCII, a continuation byte or the lead of a CJK character.
unsigned may_change_16(const char* at, MatchOptions options) {
    const auto bytes_of = [](unsigned char b) { return _mm_set1_epi8(static_cast<char>(b)); };
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i at_least_c0 = _mm_cmpeq_epi8(_mm_max_epu8(b, bytes_of(0xC0)), b);
    const __m128i cjk_lead = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(b, bytes_of(0xE3)), b),
                                           _mm_cmpeq_epi8(_mm_min_epu8(b, bytes_of(0xE9)), b));
    __m128i may = _mm_andnot_si128(cjk_lead, at_least_c0);
    if (options.ignore_kana) {
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i kana_row =
            _mm_or_si128(_mm_cmpeq_epi8(next, bytes_of(0x82)), _mm_cmpeq_epi8(next, bytes_of(0x83)));
        may = _mm_or_si128(may, _mm_and_si128(_mm_cmpeq_epi8(b, bytes_of(0xE3)), kana_row));
    }
    if (options.ignore_case) {
        const __m128i capital = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(b, bytes_of('A')), b),
                                              _mm_cmpeq_epi8(_mm_min_epu8(b, bytes_of('Z')), b));
        may = _mm_or_si128(may, capital);
    }
    return static_cast<unsigned>(_mm_movemask_epi8(may));
}
#endif

// Where the run of characters from `pos` on that the fold leaves as they are (plain_length_at)
// ends. Most Japanese and English text is such runs, passed over 16 bytes at a time and copied
// whole. (A block may end inside a character: its continuation bytes are passed over alike.)
std::size_t end_of_plain_run(std::string_view text, std::size_t pos, MatchOptions options) {
    for (;;) {
#if defined(__SSE2__)
        while (text.size() - pos >= 17) {
            const unsigned may = may_change_16(text.data() + pos, options);
            if (may != 0) {
                pos += static_cast<std::size_t>(std::countr_zero(may));
                break;
            }
            pos += 16;
        }
#endif
        if (pos >= text.size()) return text.size();
        const std::size_t length = plain_length_at(text, pos, options);
        if (length == 0) return pos;
        pos += length;
    }
}

// Folds text[pos, end) onto `out`.
void fold_rest(std::string_view text, std::size_t pos, MatchOptions options, std::string& out, bool& same_offsets) {
    while (pos < text.size()) {
        const std::size_t run_end = end_of_plain_run(text, pos, options);
        out.append(text.data() + pos, run_end - pos);
        pos = run_end;
        if (pos == text.size()) break;
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {  // a capital letter under ignore_case
            out += static_cast<char>(ascii_lower(b));
            ++pos;
            continue;
        }
        if (cjk_at(text, pos)) {  // katakana under ignore_kana: hiragana, three bytes too
            const char32_t c = (char32_t{0x3} << 12) | ((static_cast<unsigned char>(text[pos + 1]) & 0x3Fu) << 6) |
                               (static_cast<unsigned char>(text[pos + 2]) & 0x3Fu);
            const char32_t folded = fold_kana(c);
            const char bytes[3] = {text[pos], static_cast<char>(0x80 | ((folded >> 6) & 0x3F)),
                                   static_cast<char>(0x80 | (folded & 0x3F))};
            out.append(bytes, 3);
            pos += 3;
            continue;
        }
        const FoldUnit unit = fold_unit_at(text, pos, options);
        if (unit.raw) {
            out += static_cast<char>(b);
        } else {
            append_utf8(out, unit.folded);
            if (unit.folded_length() != unit.original_length) same_offsets = false;
        }
        pos += unit.original_length;
    }
}

}  // namespace

void append_folded(std::string_view text, MatchOptions options, std::string& out) {
    if (!options.any()) {
        out.append(text);
        return;
    }
    bool same_offsets = true;
    fold_rest(text, 0, options, out, same_offsets);
}

std::string fold_text(std::string_view text, MatchOptions options) {
    std::string out;
    out.reserve(text.size());
    append_folded(text, options, out);
    return out;
}

FoldedText::FoldedText(std::string_view original, MatchOptions options, std::string scratch)
    : original_(original), options_(options), buffer_(std::move(scratch)) {
    buffer_.clear();
    if (!options.any()) return;
    // The longest start that the fold leaves as it is; from the first change on, the fold is written.
    std::size_t pos = 0;
    while (pos < original.size()) {
        pos = end_of_plain_run(original, pos, options);
        if (pos == original.size() || static_cast<unsigned char>(original[pos]) < 0x80 || cjk_at(original, pos)) break;
        const FoldUnit unit = fold_unit_at(original, pos, options);
        if (!unit.unchanged) break;
        pos += unit.original_length;
    }
    if (pos == original.size()) return;
    changed_ = true;
    buffer_.reserve(original.size());
    buffer_.assign(original.substr(0, pos));
    fold_rest(original, pos, options, buffer_, same_offsets_);
}

std::size_t FoldedText::original_offset(std::size_t folded_offset) {
    const std::string_view folded_text = folded();
    if (folded_offset > folded_text.size()) return std::string_view::npos;
    if (same_offsets_) return inside_character(folded_text, folded_offset) ? std::string_view::npos : folded_offset;
    if (folded_offset < walked_folded_) walked_original_ = walked_folded_ = 0;
    std::size_t pos = walked_original_;
    std::size_t at = walked_folded_;
    while (at < folded_offset) {
        // ASCII and CJK characters keep their length: they move both offsets alike.
        if (static_cast<unsigned char>(original_[pos]) < 0x80) {
            ++pos;
            ++at;
            continue;
        }
        if (cjk_at(original_, pos)) {
            pos += 3;
            at += 3;
            continue;
        }
        const FoldUnit unit = fold_unit_at(original_, pos, options_);
        pos += unit.original_length;
        at += unit.folded_length();
    }
    walked_original_ = pos;
    walked_folded_ = at;
    return at == folded_offset ? pos : std::string_view::npos;
}

std::size_t fold_bytes_to_hold_back(std::string_view piece, MatchOptions options) {
    if (!options.ignore_width || piece.size() < 3) return 0;
    const std::size_t start = piece.size() - 3;
    std::size_t length = 0;
    const char32_t last = decode_utf8_at(piece, start, length);
    return length == 3 && composes_with_halfwidth_mark(last) ? 3 : 0;
}

}  // namespace quorvane
