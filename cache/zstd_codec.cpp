// The zstd wrapper.
#include "cache/zstd_codec.hpp"

#include <zstd.h>

#include <memory>
#include <stdexcept>

namespace quorvane {

namespace {

struct CompressFree {
    void operator()(ZSTD_CCtx* context) const noexcept { ZSTD_freeCCtx(context); }
};

void check(std::size_t result, const char* operation) {
    if (ZSTD_isError(result)) throw std::runtime_error(std::string(operation) + ": " + ZSTD_getErrorName(result));
}

}  // namespace

std::string zstd_compress(std::string_view bytes, int level) {
    const std::unique_ptr<ZSTD_CCtx, CompressFree> context(ZSTD_createCCtx());
    if (!context) throw std::bad_alloc();
    check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, level), "zstd level");
    check(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1), "zstd checksum");
    std::string frame(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t size = ZSTD_compress2(context.get(), frame.data(), frame.size(), bytes.data(), bytes.size());
    check(size, "zstd compress");
    frame.resize(size);
    return frame;
}

std::string zstd_decompress(std::string_view frame, std::size_t max_size) {
    const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN)
        throw std::runtime_error("zstd: not a frame with its content size");
    if (size > max_size) throw std::runtime_error("zstd: content larger than the bound");
    std::string content(static_cast<std::size_t>(size), '\0');
    // ZSTD_decompress checks the frame's content checksum and fails when it does not match.
    const std::size_t written = ZSTD_decompress(content.data(), content.size(), frame.data(), frame.size());
    check(written, "zstd decompress");
    if (written != content.size()) throw std::runtime_error("zstd: content shorter than its frame says");
    return content;
}

}  // namespace quorvane
