// Decoding of UTF-16 text files (little or big endian, told by their byte-order mark) to UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

enum class Utf16Order { little_endian, big_endian };

// The byte order that the byte-order mark at the start of `bytes` names (FF FE little endian,
// FE FF big endian), or nothing when the bytes do not start with one.
std::optional<Utf16Order> utf16_order_of(std::string_view bytes);

// Decodes UTF-16 given in pieces: a code unit or a surrogate pair split between pieces is
// joined with the next piece, so a file can be decoded as it is read. A surrogate without its
// partner is dropped, as is an odd byte at the very end. The byte-order mark is not part of the
// text: the caller passes the bytes after it.
class Utf16Decoder {
public:
    explicit Utf16Decoder(Utf16Order order) : order_(order) {}

    // Appends the UTF-8 of `bytes` to `out`; an odd byte or a high surrogate at the end waits
    // for the next piece.
    void decode(std::string_view bytes, std::string& out);
    // Ends the input: whatever still waits (half a code unit, a high surrogate) is dropped.
    void finish();

private:
    void take_unit(char16_t unit, std::string& out);

    Utf16Order order_;
    int pending_byte_ = -1;      // the first byte of a code unit split between pieces; -1: none
    char16_t pending_high_ = 0;  // a high surrogate waiting for its low one; 0: none
};

}  // namespace quorvane
