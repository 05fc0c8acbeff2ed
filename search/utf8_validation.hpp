// UTF-8 validation: a vector check of 16 bytes at a time where the processor has SSSE3, a scalar one elsewhere.
#pragma once

#include <string_view>

namespace quorvane {

// True when `text` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF,
// no sequence cut short). Picks the vector check when the processor supports it.
bool validate_utf8(std::string_view text);

// The scalar check alone, byte sequence by byte sequence; the same answer as validate_utf8.
bool validate_utf8_scalar(std::string_view text);

}  // namespace quorvane
