// Decoding of Windows code page 932 (Shift_JIS with Microsoft's extensions) to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// Decodes CP932 given in pieces: a lead byte at the end of one piece pairs with the first byte
// of the next, so a file can be decoded as it is read without holding its bytes whole.
// Every byte sequence that CP932 does not define is dropped: a lead byte followed by a byte
// in the trail range whose pair is undefined drops both; a lead byte followed by a byte
// outside the trail range drops the lead byte alone; a lead byte at the very end is dropped.
// The mapping is glibc iconv's "CP932".
class Cp932Decoder {
public:
    // Appends the UTF-8 of `bytes` to `out`; a lead byte at the end waits for the next piece.
    void decode(std::string_view bytes, std::string& out);
    // Ends the input: a lead byte still waiting is dropped.
    void finish() { pending_lead_ = 0; }

private:
    unsigned char pending_lead_ = 0;  // 0: none (0 is never a lead byte)
};

// Decodes all of `bytes` at once, as a Cp932Decoder given one piece.
std::string decode_cp932(std::string_view bytes);

}  // namespace quorvane
