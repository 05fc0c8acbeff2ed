// Decoding of Windows code page 932 (Shift_JIS with Microsoft's extensions) to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// Decodes CP932 bytes to UTF-8, dropping every byte sequence that CP932 does not define.
// A lead byte followed by a byte in the trail range whose pair is undefined drops both; a
// lead byte followed by a byte outside the trail range drops the lead byte alone; a lead byte
// at the very end is dropped. The mapping is glibc iconv's "CP932".
std::string decode_cp932(std::string_view bytes);

}  // namespace quorvane
