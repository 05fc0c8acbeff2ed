// zstd wrapped once: a value compressed into a frame that carries its size and a checksum of
// its content, and the frame decompressed and checked.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "cache/byte_buffer.hpp"

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

namespace quorvane {

// Compresses one value after another with one zstd context and one output buffer, both kept
// from call to call: a search compresses thousands of readings, and a fresh context and buffer
// for each would cost their allocation and first touch every time. Used by one thread at a time.
class ZstdCompressor {
public:
    // Throws std::bad_alloc when zstd cannot make its context, std::runtime_error when it
    // takes no `level`.
    explicit ZstdCompressor(int level);
    ~ZstdCompressor();
    ZstdCompressor(const ZstdCompressor&) = delete;
    ZstdCompressor& operator=(const ZstdCompressor&) = delete;

    // `bytes` as one zstd frame with the content size and a checksum of the content (XXH64);
    // the view is valid until the next call. Throws std::runtime_error when zstd fails and
    // std::bad_alloc when the output buffer cannot grow.
    std::string_view compress(std::string_view bytes);

    // Bytes the output buffer holds on to between calls.
    std::size_t buffer_capacity() const { return capacity_; }

private:
    struct Free {
        void operator()(ZSTD_CCtx_s* context) const noexcept;
    };
    std::unique_ptr<ZSTD_CCtx_s, Free> context_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
};

// Decompresses frames one after another with one zstd context. Used by one thread at a time.
class ZstdDecompressor {
public:
    // Throws std::bad_alloc when zstd cannot make its context.
    ZstdDecompressor();
    ~ZstdDecompressor();
    ZstdDecompressor(const ZstdDecompressor&) = delete;
    ZstdDecompressor& operator=(const ZstdDecompressor&) = delete;

    // Replaces `content` with the content of the zstd frame `frame` (its memory is reused).
    // Throws std::runtime_error when the frame is damaged, its checksum does not match its
    // content, or its content is larger than `max_size`; std::bad_alloc.
    void decompress(std::string_view frame, std::size_t max_size, ByteBuffer& content);

private:
    struct Free {
        void operator()(ZSTD_DCtx_s* context) const noexcept;
    };
    std::unique_ptr<ZSTD_DCtx_s, Free> context_;
};

}  // namespace quorvane
