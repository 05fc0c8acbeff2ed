// CP932 decoding through a table built once from glibc iconv's "CP932" mapping.
#include "search/text/cp932.hpp"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/unicode_text.hpp"

namespace quorvane {

namespace {

constexpr char32_t UNDEFINED = 0xFFFFFFFF;

bool is_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// The mapping of CP932 to UTF-8, asked of iconv once per byte sequence and kept encoded: the
// low three bytes hold the UTF-8 bytes, the top byte their number (0: undefined).
class Cp932Table {
public:
    Cp932Table() : doubles_(256 * 256, 0) {
        single_.fill(0);
        is_lead_.fill(false);
        iconv_t raw = iconv_open("UTF-32LE", "CP932");
        if (raw == reinterpret_cast<iconv_t>(-1)) return;
        const std::unique_ptr<void, IconvCloser> cd(raw);
        for (unsigned b = 0; b < 256; ++b) {
            const unsigned char in[1] = {static_cast<unsigned char>(b)};
            single_[b] = encode(convert(raw, in, 1));
        }
        for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead >= 0xA0 && lead <= 0xDF) continue;  // single-byte katakana, never a lead byte
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (!is_trail(static_cast<unsigned char>(trail))) continue;
                const unsigned char in[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
                doubles_[lead * 256 + trail] = encode(convert(raw, in, 2));
            }
            // Lead bytes by the code page's structure, also those of rows it leaves empty, so
            // that an undefined pair is dropped whole instead of leaving its trail byte behind.
            if (single_[lead] == 0) is_lead_[lead] = true;
        }
    }

    bool is_lead(unsigned char b) const { return is_lead_[b]; }
    std::uint32_t single(unsigned char b) const { return single_[b]; }
    std::uint32_t pair(unsigned char lead, unsigned char trail) const { return doubles_[lead * 256u + trail]; }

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

    // Packs the UTF-8 form of `c` (the Basic Multilingual Plane: CP932 maps nothing above it).
    static std::uint32_t encode(char32_t c) {
        if (c == UNDEFINED || c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
        std::string utf8;
        append_utf8(utf8, c);
        std::uint32_t packed = static_cast<std::uint32_t>(utf8.size()) << 24;
        for (std::size_t i = 0; i < utf8.size(); ++i)
            packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(utf8[i])) << (8 * i);
        return packed;
    }

    std::array<std::uint32_t, 256> single_{};
    std::array<bool, 256> is_lead_{};
    std::vector<std::uint32_t> doubles_;
};

const Cp932Table& table() {
    static const Cp932Table instance;
    return instance;
}

// Collects decoded bytes in a small buffer and hands them to the output string in large
// appends, instead of one small append per character.
class OutputBuffer {
public:
    explicit OutputBuffer(std::string& out) : out_(out) {}
    ~OutputBuffer() { flush(); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Room for `n` more bytes (at most a quarter of the buffer).
    char* room(std::size_t n) {
        if (used_ + n > sizeof buffer_) flush();
        return buffer_ + used_;
    }
    void commit(std::size_t n) { used_ += n; }
    void put(std::uint32_t packed) {
        const std::size_t n = packed >> 24;
        char* at = room(3);
        at[0] = static_cast<char>(packed & 0xFF);
        at[1] = static_cast<char>((packed >> 8) & 0xFF);
        at[2] = static_cast<char>((packed >> 16) & 0xFF);
        commit(n);  // bytes past the character's own are overwritten by what follows
    }
    void flush() {
        out_.append(buffer_, used_);
        used_ = 0;
    }

private:
    std::string& out_;
    char buffer_[1 << 14];
    std::size_t used_ = 0;
};

}  // namespace

void Cp932Decoder::decode(std::string_view bytes, std::string& out) {
    const Cp932Table& map = table();
    OutputBuffer buffer(out);
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    if (pending_lead_ != 0 && n > 0) {
        const unsigned char lead = std::exchange(pending_lead_, 0);
        if (is_trail(s[0])) {
            buffer.put(map.pair(lead, s[0]));
            i = 1;
        }
    }
    while (i < n) {
        // Runs of ASCII are copied eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t block;
            std::memcpy(&block, s + i, sizeof block);
            if ((block & 0x8080808080808080ULL) != 0) break;
            std::memcpy(buffer.room(8), &block, 8);
            buffer.commit(8);
            i += 8;
        }
        if (i == n) break;
        const unsigned char b = s[i];
        if (b < 0x80) {
            *buffer.room(1) = static_cast<char>(b);
            buffer.commit(1);
            ++i;
            continue;
        }
        if (map.is_lead(b)) {
            if (i + 1 >= n) {
                pending_lead_ = b;  // pairs with the first byte of the next piece
                break;
            }
            const unsigned char trail = s[i + 1];
            if (!is_trail(trail)) {
                ++i;  // drop the lead byte alone; the next byte starts afresh
                continue;
            }
            buffer.put(map.pair(b, trail));
            i += 2;
            continue;
        }
        buffer.put(map.single(b));
        ++i;
    }
}

std::string decode_cp932(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    Cp932Decoder decoder;
    decoder.decode(bytes, out);
    decoder.finish();
    return out;
}

}  // namespace quorvane
