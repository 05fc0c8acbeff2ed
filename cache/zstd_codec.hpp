// zstd wrapped once: a value compressed piece by piece into a frame that carries a checksum of
// its content, and the frame decompressed piece by piece and checked.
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

// Decompresses frames one after another with one zstd context, each a piece at a time into the
// caller's buffer. Frames whose window is larger than a few MiB (which no compressor here makes)
// are refused, so that a damaged header cannot make it allocate much. Used by one thread at a
// time.
class ZstdDecompressor {
public:
    // Throws std::bad_alloc when zstd cannot make its context.
    ZstdDecompressor();
    ~ZstdDecompressor();
    ZstdDecompressor(const ZstdDecompressor&) = delete;
    ZstdDecompressor& operator=(const ZstdDecompressor&) = delete;

    // Starts on the zstd frame `frame`, whose bytes must stay unchanged until it is done.
    void start(std::string_view frame) noexcept;
    // Decompresses the next bytes of the content into `out`, at most `room` (more than 0) of
    // them; returns how many, 0 only once the content is all given and its checksum matched.
    // Throws std::runtime_error when the frame is damaged, its checksum does not match, it is
    // cut short, or bytes follow it; std::bad_alloc.
    std::size_t read(char* out, std::size_t room);
    // Whether the frame is done, its checksum matched.
    bool done() const { return done_; }

private:
    struct Free {
        void operator()(ZSTD_DCtx_s* context) const noexcept;
    };
    std::unique_ptr<ZSTD_DCtx_s, Free> context_;
    std::string_view frame_;
    std::size_t frame_pos_ = 0;
    bool done_ = true;
};

}  // namespace quorvane
