// Unicode text as every layer meets it: the whitespace set, UTF-8 walking, checking and repair.
#include "base/unicode_text.hpp"

#include "base/utf8_validation.hpp"

namespace quorvane {

namespace {

// Walks UTF-8 one sequence at a time, and builds decoding, repair, trimming and splitting on that
// walk. A single length check decides what counts as well formed for the decoder and the repair
// loop, while whole-text checks go to validate_utf8, so both must accept the same sequences. The
// decoder reports an ill-formed byte as U+FFFD of length 1, which lets the walking loops advance
// past bad input. Trimming and splitting therefore treat bad bytes as ordinary text and keep them.
constexpr char32_t REPLACEMENT = 0xFFFD;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the well-formed sequence starting at `pos`, or 0 when it is ill-formed.
std::size_t valid_sequence_length(std::string_view text, std::size_t pos) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char b0 = s[pos];
    if (b0 < 0x80) return 1;
    // Bytes 80..BF cannot start a sequence, and C0 and C1 could only start overlong forms of
    // ASCII.
    if (b0 < 0xC2) return 0;
    if (b0 < 0xE0) return (pos + 1 < n && is_continuation(s[pos + 1])) ? 2 : 0;
    if (b0 < 0xF0) {
        if (pos + 2 >= n) return 0;
        const unsigned char b1 = s[pos + 1];
        // After E0 a smaller second byte would be overlong; after ED a larger one would encode a
        // surrogate: ED A0 80 would give U+D800.
        if (b0 == 0xE0 && (b1 < 0xA0 || b1 > 0xBF)) return 0;
        if (b0 == 0xED && (b1 < 0x80 || b1 > 0x9F)) return 0;
        if (!is_continuation(b1) || !is_continuation(s[pos + 2])) return 0;
        return 3;
    }
    if (b0 < 0xF5) {
        if (pos + 3 >= n) return 0;
        const unsigned char b1 = s[pos + 1];
        if (b0 == 0xF0 && (b1 < 0x90 || b1 > 0xBF)) return 0;
        // F4 90 80 80 would be U+110000, just past the last code point.
        if (b0 == 0xF4 && (b1 < 0x80 || b1 > 0x8F)) return 0;
        if (!is_continuation(b1) || !is_continuation(s[pos + 2]) || !is_continuation(s[pos + 3])) return 0;
        return 4;
    }
    return 0;
}

// Copies well-formed sequences and calls `on_invalid` once per rejected byte, not once per broken
// sequence. For E2 82 41 it is called for E2 and again for 82, then 41 is copied.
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

// `pos` must be below text.size(), since the first byte is read unchecked.
char32_t decode_utf8_at(std::string_view text, std::size_t pos, std::size_t& length) {
    length = valid_sequence_length(text, pos);
    const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    switch (length) {
        case 1:
            return s[0];
        case 2:
            return (char32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
        case 3:
            // E3 80 80 gives 3 << 12 with zeros below: U+3000.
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
        // U+20AC splits into 2, 2 and 2C, written as E2 82 AC.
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

// The result views either `text` or `storage`, so whichever it is must outlive the result and stay
// unchanged.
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
        // Steps back over continuation bytes to find where the last character starts, never before
        // `begin`.
        std::size_t start = end - 1;
        while (start > begin && is_continuation(static_cast<unsigned char>(text[start]))) --start;
        std::size_t len = 0;
        const char32_t c = decode_utf8_at(text, start, len);
        // The sequence must reach exactly to `end`. In "x", space, 80, the step back lands on the
        // space, whose length 1 stops short of the stray 80, so trimming ends there and both stay.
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
            // A second whitespace character in a row finds `pos` equal to `piece_start`, so no
            // empty piece is added.
            if (pos > piece_start) pieces.emplace_back(text.substr(piece_start, pos - piece_start));
            piece_start = pos + len;
        }
        pos += len;
    }
    // The last piece has no whitespace after it to close it.
    if (pos > piece_start) pieces.emplace_back(text.substr(piece_start, pos - piece_start));
    return pieces;
}

}  // namespace quorvane
