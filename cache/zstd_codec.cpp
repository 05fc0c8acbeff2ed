// The zstd wrapper.
#include "cache/zstd_codec.hpp"

#include <zstd.h>

#include <new>
#include <stdexcept>
#include <string>

namespace quorvane {

namespace {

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
}

ZstdDecompressor::~ZstdDecompressor() = default;

void ZstdDecompressor::decompress(std::string_view frame, std::size_t size, ByteBuffer& content) {
    content.resize_for_overwrite(size);
    // ZSTD_decompressDCtx checks the frame's content checksum and fails when it does not match,
    // and when the content does not fit in `size` bytes.
    const std::size_t written =
        ZSTD_decompressDCtx(context_.get(), content.data(), content.size(), frame.data(), frame.size());
    check(written, "zstd decompress");
    if (written != size) throw std::runtime_error("zstd: content shorter than kept");
}

}  // namespace quorvane
