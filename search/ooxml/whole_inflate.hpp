// Inflating a raw deflate stream whose inflated size is known, in one call (libdeflate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

struct libdeflate_decompressor;

namespace quorvane {

// A libdeflate decompressor, freed when the object goes away. Inflating a whole stream into
// memory at once runs two to three times faster than zlib's streaming inflate; the price is an
// output buffer of the stream's full size, so it is used for small entries only.
class WholeInflater {
public:
    // Throws std::bad_alloc when the decompressor cannot be had.
    WholeInflater();
    ~WholeInflater();
    WholeInflater(const WholeInflater&) = delete;
    WholeInflater& operator=(const WholeInflater&) = delete;

    // Inflates the raw deflate stream `compressed` into `out`, which must be `size` bytes long.
    // True only when the stream is well-formed and inflates to exactly `size` bytes; on false
    // `out` holds nothing of use.
    bool inflate(std::string_view compressed, char* out, std::size_t size);

    // The CRC-32 of `bytes` (as ZIP archives record it).
    static std::uint32_t crc32(std::string_view bytes);

private:
    struct Free {
        void operator()(libdeflate_decompressor* decompressor) const;
    };
    std::unique_ptr<libdeflate_decompressor, Free> decompressor_;
};

}  // namespace quorvane
