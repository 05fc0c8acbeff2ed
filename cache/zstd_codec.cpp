// The zstd wrapper.
#include "cache/zstd_codec.hpp"

#include <zstd.h>

#include <new>
#include <stdexcept>
#include <string>

namespace quorvane {

namespace {

// The largest window a frame may ask for: 8 MiB (the compressor's are 512 KiB at most).
constexpr int MAX_WINDOW_LOG = 23;

void check(std::size_t result, const char* operation) {
    if (ZSTD_isError(result)) throw std::runtime_error(std::string(operation) + ": " + ZSTD_getErrorName(result));
}

}  // namespace

void ZstdCompressor::Free::operator()(ZSTD_CCtx* context) const noexcept { ZSTD_freeCCtx(context); }
void ZstdDecompressor::Free::operator()(ZSTD_DCtx* context) const noexcept { ZSTD_freeDCtx(context); }

ZstdCompressor::ZstdCompressor(int level) : context_(ZSTD_createCCtx()) {
    if (!context_) throw std::bad_alloc();
    // Kept for every frame: start() begins each one anew but keeps the parameters.
    check(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_compressionLevel, level), "zstd level");
    check(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_checksumFlag, 1), "zstd checksum");
}

ZstdCompressor::~ZstdCompressor() = default;

void ZstdCompressor::start() noexcept {
    // Keeps the parameters; only fails for a null context, which the constructor refused.
    static_cast<void>(ZSTD_CCtx_reset(context_.get(), ZSTD_reset_session_only));
}

void ZstdCompressor::start(std::size_t size) {
    start();
    check(ZSTD_CCtx_setPledgedSrcSize(context_.get(), size), "zstd size");
}

void ZstdCompressor::add(std::string_view bytes, ByteBuffer& frame) {
    if (!bytes.empty()) compress(bytes, false, frame);
}

void ZstdCompressor::end(ByteBuffer& frame) { compress({}, true, frame); }

void ZstdCompressor::compress(std::string_view bytes, bool last, ByteBuffer& frame) {
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    for (;;) {
        // Room for all the output these bytes can give, so that one call mostly takes them all.
        const std::size_t room = ZSTD_compressBound(in.size - in.pos) + ZSTD_CStreamOutSize();
        const std::size_t used = frame.size();
        frame.resize_for_overwrite(used + room);
        ZSTD_outBuffer out{frame.data() + used, room, 0};
        const std::size_t left = ZSTD_compressStream2(context_.get(), &out, &in, last ? ZSTD_e_end : ZSTD_e_continue);
        frame.resize_for_overwrite(used + out.pos);
        check(left, "zstd compress");
        if (last ? left == 0 : in.pos == in.size) return;
    }
}

ZstdDecompressor::ZstdDecompressor() : context_(ZSTD_createDCtx()) {
    if (!context_) throw std::bad_alloc();
    check(ZSTD_DCtx_setParameter(context_.get(), ZSTD_d_windowLogMax, MAX_WINDOW_LOG), "zstd window");
}

ZstdDecompressor::~ZstdDecompressor() = default;

void ZstdDecompressor::start(std::string_view frame) noexcept {
    // Keeps the parameters; only fails for a null context, which the constructor refused.
    static_cast<void>(ZSTD_DCtx_reset(context_.get(), ZSTD_reset_session_only));
    frame_ = frame;
    frame_pos_ = 0;
    done_ = false;
}

std::size_t ZstdDecompressor::read(char* out, std::size_t room) {
    ZSTD_outBuffer output{out, room, 0};
    while (!done_ && output.pos == 0) {
        ZSTD_inBuffer input{frame_.data(), frame_.size(), frame_pos_};
        const std::size_t left = ZSTD_decompressStream(context_.get(), &output, &input);
        check(left, "zstd decompress");
        const bool moved = input.pos != frame_pos_ || output.pos != 0;
        frame_pos_ = input.pos;
        if (left == 0) {
            // The frame's end, its checksum checked by zstd.
            if (frame_pos_ != frame_.size()) throw std::runtime_error("zstd: bytes after the frame");
            done_ = true;
        } else if (!moved) {
            throw std::runtime_error("zstd: frame cut short");
        }
    }
    return output.pos;
}

}  // namespace quorvane
