// UTF-8 validation: a vector check of 64, 32 or 16 bytes at a time (AVX-512, AVX2, SSSE3) where the processor has one.
#pragma once

#include <string_view>
#include <vector>

namespace quorvane {

// True when `text` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF,
// no sequence cut short). Picks the vector check when the processor supports it.
bool validate_utf8(std::string_view text);

// The scalar check alone, byte sequence by byte sequence; the same answer as validate_utf8.
bool validate_utf8_scalar(std::string_view text);

// The ways of checking; validate_utf8 picks the widest this processor has.
enum class Utf8Check { scalar, ssse3, avx2, avx512 };

// The checks this processor can run, the scalar one first.
std::vector<Utf8Check> available_utf8_checks();

// validate_utf8 with the given check, which must be one of available_utf8_checks().
bool validate_utf8_with(Utf8Check check, std::string_view text);

}  // namespace quorvane
