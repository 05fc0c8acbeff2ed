// CP932 decoding through a table built once from glibc iconv's "CP932" mapping.
#include "search/cp932.hpp"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "search/text_rules.hpp"

namespace quorvane {

namespace {

constexpr char32_t UNDEFINED = 0xFFFFFFFF;
constexpr char32_t LEAD = 0xFFFFFFFE;

bool is_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// The mapping of CP932 to code points, asked of iconv once per byte sequence.
class Cp932Table {
public:
    Cp932Table() : doubles_(256 * 256, UNDEFINED) {
        single_.fill(UNDEFINED);
        iconv_t raw = iconv_open("UTF-32LE", "CP932");
        if (raw == reinterpret_cast<iconv_t>(-1)) return;
        const std::unique_ptr<void, IconvCloser> cd(raw);
        for (unsigned b = 0; b < 256; ++b) {
            const unsigned char in[1] = {static_cast<unsigned char>(b)};
            single_[b] = convert(raw, in, 1);
        }
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead >= 0xA0 && lead <= 0xDF) continue;  // single-byte katakana, never a lead byte
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (!is_trail(static_cast<unsigned char>(trail))) continue;
                const unsigned char in[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
                const char32_t c = convert(raw, in, 2);
                doubles_[lead * 256 + trail] = c;
            }
            // Lead bytes by the code page's structure, also those of rows it leaves empty, so
            // that an undefined pair is dropped whole instead of leaving its trail byte behind.
            if (single_[lead] == UNDEFINED) single_[lead] = LEAD;
        }
    }

    char32_t single(unsigned char b) const { return single_[b]; }
    char32_t pair(unsigned char lead, unsigned char trail) const { return doubles_[lead * 256u + trail]; }

private:
    static char32_t convert(iconv_t cd, const unsigned char* bytes, std::size_t length) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in_buf[2] = {};
        for (std::size_t i = 0; i < length; ++i) in_buf[i] = static_cast<char>(bytes[i]);
        char* in = in_buf;
        std::size_t in_left = length;
        std::uint32_t out_buf[2] = {};
        char* out = reinterpret_cast<char*>(out_buf);
        std::size_t out_left = sizeof out_buf;
        if (iconv(cd, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) return UNDEFINED;
        if (in_left != 0 || out_left != sizeof out_buf - 4) return UNDEFINED;
        return out_buf[0];
    }

    std::array<char32_t, 256> single_{};
    std::vector<char32_t> doubles_;
};

const Cp932Table& table() {
    static const Cp932Table instance;
    return instance;
}

}  // namespace

std::string decode_cp932(std::string_view bytes) {
    const Cp932Table& map = table();
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const char32_t c = map.single(b);
        if (c == LEAD) {
            if (i + 1 >= n) break;  // an incomplete sequence at the very end is dropped
            const unsigned char trail = s[i + 1];
            if (!is_trail(trail)) {
                ++i;  // drop the lead byte alone; the next byte starts afresh
                continue;
            }
            const char32_t p = map.pair(b, trail);
            if (p != UNDEFINED) append_utf8(out, p);
            i += 2;
            continue;
        }
        if (c != UNDEFINED) append_utf8(out, c);
        ++i;
    }
    return out;
}

}  // namespace quorvane
