// Inflating the raw deflate streams of ZIP entries: whole in one call (libdeflate) or as a stream (ISA-L).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

struct libdeflate_decompressor;
struct inflate_state;

namespace quorvane {

// A libdeflate decompressor, freed when the object goes away. Inflating a whole stream into
// memory at once is faster than any streaming inflate; the price is an output buffer of the
// stream's full size, so it is used for small entries only.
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

private:
    struct Free {
        void operator()(libdeflate_decompressor* decompressor) const;
    };
    std::unique_ptr<libdeflate_decompressor, Free> decompressor_;
};

// The CRC-32 of `bytes` following bytes whose CRC-32 is `crc` (0 for none), as ZIP archives
// record it (libdeflate's, faster than zlib's).
std::uint32_t crc32_after(std::uint32_t crc, std::string_view bytes);

// A raw deflate stream inflated piece by piece with ISA-L's inflate (faster than zlib's on the
// parts of office files; bench/results has the figures), in the memory of its window.
class StreamInflater {
public:
    // Throws std::bad_alloc when the state cannot be had.
    StreamInflater();
    ~StreamInflater();
    StreamInflater(const StreamInflater&) = delete;
    StreamInflater& operator=(const StreamInflater&) = delete;

    // Inflates from the front of `input` into the `room` bytes at `out`; `input` loses what was
    // taken and never leaves the bytes it was given. Returns the bytes written, and sets `ended`
    // once the stream's last block is done; `input` then holds only bytes past the stream's end.
    // Bytes taken may come out in a later call: a call that fills `room` may have more to give
    // without further input. Throws std::runtime_error when the stream is damaged.
    std::size_t inflate(std::string_view& input, char* out, std::size_t room, bool& ended);

private:
    std::unique_ptr<inflate_state> state_;
};

}  // namespace quorvane
