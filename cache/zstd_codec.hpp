// zstd wrapped once: a value compressed piece by piece into a frame that carries a checksum of
// its content, and the frame decompressed and checked.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "cache/byte_buffer.hpp"

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

namespace quorvane {

// Compresses one value after another, each a frame made piece by piece as the value comes, with
// one zstd context kept from value to value: a search compresses thousands of readings, and a
// fresh context for each would cost its allocation and first touch every time. The frames carry
// a checksum of their content (XXH64), not its size: the caller keeps that. Used by one thread
// at a time.
class ZstdCompressor {
public:
    // Throws std::bad_alloc when zstd cannot make its context, std::runtime_error when it
    // takes no `level`.
    explicit ZstdCompressor(int level);
    ~ZstdCompressor();
    ZstdCompressor(const ZstdCompressor&) = delete;
    ZstdCompressor& operator=(const ZstdCompressor&) = delete;

    // Starts a new frame; what was left of one not ended is dropped.
    void start() noexcept;
    // Starts a new frame of exactly `size` bytes, given in one add() (or none when 0), which
    // zstd then compresses as a whole with the parameters that suit its size.
    void start(std::size_t size);
    // Compresses the next `bytes` of the value, appending the output (if zstd gives some yet)
    // to `frame`. Throws std::runtime_error when zstd fails and std::bad_alloc when `frame`
    // cannot grow; the frame is then spoilt, and start() is due.
    void add(std::string_view bytes, ByteBuffer& frame);
    // Ends the frame with the checksum, appending the rest of the output to `frame`. Throws as
    // add().
    void end(ByteBuffer& frame);

private:
    void compress(std::string_view bytes, bool last, ByteBuffer& frame);

    struct Free {
        void operator()(ZSTD_CCtx_s* context) const noexcept;
    };
    std::unique_ptr<ZSTD_CCtx_s, Free> context_;
};

// Decompresses frames one after another with one zstd context. Used by one thread at a time.
class ZstdDecompressor {
public:
    // Throws std::bad_alloc when zstd cannot make its context.
    ZstdDecompressor();
    ~ZstdDecompressor();
    ZstdDecompressor(const ZstdDecompressor&) = delete;
    ZstdDecompressor& operator=(const ZstdDecompressor&) = delete;

    // Replaces `content` with the content of the zstd frame `frame`, which must be exactly
    // `size` bytes (its memory is reused). Throws std::runtime_error when the frame is damaged,
    // its checksum does not match its content, or its content is not `size` bytes long;
    // std::bad_alloc.
    void decompress(std::string_view frame, std::size_t size, ByteBuffer& content);

private:
    struct Free {
        void operator()(ZSTD_DCtx_s* context) const noexcept;
    };
    std::unique_ptr<ZSTD_DCtx_s, Free> context_;
};

}  // namespace quorvane
