// Test helper: UTF-8 text turned into UTF-16 bytes, for parts written in UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::testing {

// The UTF-16 code units of `utf8` (which must be valid UTF-8 of the Basic Multilingual Plane),
// big- or little-endian, with a byte-order mark in front when `mark` is set.
inline std::string utf16(std::string_view utf8, bool big_endian, bool mark) {
    std::u32string points;
    if (mark) points += U'\uFEFF';
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
        for (int k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        points += point;
        i += static_cast<std::size_t>(length);
    }
    std::string out;
    for (const char32_t point : points) {
        const char high = static_cast<char>(point >> 8);
        const char low = static_cast<char>(point & 0xFF);
        out += big_endian ? high : low;
        out += big_endian ? low : high;
    }
    return out;
}

}  // namespace quorvane::testing
