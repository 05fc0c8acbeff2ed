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
    // Kept for every frame: ZSTD_compress2 starts each one anew but keeps the parameters.
    check(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_compressionLevel, level), "zstd level");
    check(ZSTD_CCtx_setParameter(context_.get(), ZSTD_c_checksumFlag, 1), "zstd checksum");
}

ZstdCompressor::~ZstdCompressor() = default;

std::string_view ZstdCompressor::compress(std::string_view bytes) {
    const std::size_t bound = ZSTD_compressBound(bytes.size());
    if (ZSTD_isError(bound)) throw std::runtime_error("zstd: value too large");
    if (bound > capacity_) {
        // Not zero-filled: zstd writes what it hands back.
        buffer_.reset();
        capacity_ = 0;
        buffer_ = std::make_unique_for_overwrite<char[]>(bound);
        capacity_ = bound;
    }
    const std::size_t size = ZSTD_compress2(context_.get(), buffer_.get(), capacity_, bytes.data(), bytes.size());
    check(size, "zstd compress");
    return {buffer_.get(), size};
}

ZstdDecompressor::ZstdDecompressor() : context_(ZSTD_createDCtx()) {
    if (!context_) throw std::bad_alloc();
}

ZstdDecompressor::~ZstdDecompressor() = default;

void ZstdDecompressor::decompress(std::string_view frame, std::size_t max_size, ByteBuffer& content) {
    const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN)
        throw std::runtime_error("zstd: not a frame with its content size");
    if (size > max_size) throw std::runtime_error("zstd: content larger than the bound");
    content.resize_for_overwrite(static_cast<std::size_t>(size));
    // ZSTD_decompressDCtx checks the frame's content checksum and fails when it does not match.
    const std::size_t written =
        ZSTD_decompressDCtx(context_.get(), content.data(), content.size(), frame.data(), frame.size());
    check(written, "zstd decompress");
    if (written != content.size()) throw std::runtime_error("zstd: content shorter than its frame says");
}

}  // namespace quorvane
