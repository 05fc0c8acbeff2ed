// UTF-16 to UTF-8, piece by piece, with unpaired surrogates dropped.
#include "search/text/utf16.hpp"

#include "base/unicode_text.hpp"

namespace quorvane {

// Detects the byte order from the mark, then decodes in two stages: decode() joins bytes into
// 16-bit units and take_unit() joins surrogate pairs into characters. Each stage holds back at
// most one incomplete item between calls, so pieces may be cut anywhere but must arrive in order,
// with finish() after the last.
std::optional<Utf16Order> utf16_order_of(std::string_view bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (first == 0xFF && second == 0xFE) return Utf16Order::little_endian;
    if (first == 0xFE && second == 0xFF) return Utf16Order::big_endian;
    return std::nullopt;
}

void Utf16Decoder::take_unit(char16_t unit, std::string& out) {
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (pending_high_ != 0) {
        const char16_t first = pending_high_;
        // Cleared before the test, so that a second high surrogate in a row replaces the first and
        // waits for a partner itself.
        pending_high_ = 0;
        if (low) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            append_utf8(out, 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (unit - 0xDC00));
            return;
        }
        // The high surrogate had no partner: dropped, and this unit taken on its own.
    }
    if (high) {
        pending_high_ = unit;
    } else if (!low) {  // a low surrogate alone is dropped
        append_utf8(out, unit);
    }
}

void Utf16Decoder::decode(std::string_view bytes, std::string& out) {
    std::size_t pos = 0;
    const auto unit_of = [this](unsigned char a, unsigned char b) {
        // The bytes 42 30 make 0x3042 in little endian and 0x4230 in big endian.
        return static_cast<char16_t>(order_ == Utf16Order::little_endian ? a | (b << 8) : (a << 8) | b);
    };
    // An empty piece leaves the waiting byte in place.
    if (pending_byte_ >= 0 && !bytes.empty()) {
        take_unit(unit_of(static_cast<unsigned char>(pending_byte_), static_cast<unsigned char>(bytes[0])), out);
        pending_byte_ = -1;
        pos = 1;
    }
    // Stops with at most one byte left over, which is kept below.
    for (; pos + 1 < bytes.size(); pos += 2)
        take_unit(unit_of(static_cast<unsigned char>(bytes[pos]), static_cast<unsigned char>(bytes[pos + 1])), out);
    if (pos < bytes.size()) pending_byte_ = static_cast<unsigned char>(bytes[pos]);
}

void Utf16Decoder::finish() {
    pending_byte_ = -1;
    pending_high_ = 0;
}

}  // namespace quorvane
