// The libdeflate wrapper: the only place that calls libdeflate.
#include "search/ooxml/whole_inflate.hpp"

#include <libdeflate.h>

#include <new>

namespace quorvane {

void WholeInflater::Free::operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
}

WholeInflater::WholeInflater() : decompressor_(libdeflate_alloc_decompressor()) {
    // libdeflate signals a failed allocation with null; throwing here means `inflate` never runs
    // without a decompressor.
    if (!decompressor_) throw std::bad_alloc();
}

WholeInflater::~WholeInflater() = default;

bool WholeInflater::inflate(std::string_view compressed, char* out, std::size_t size) {
    std::size_t inflated = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress(decompressor_.get(), compressed.data(), compressed.size(), out, size, &inflated);
    // Because libdeflate is given `inflated` to fill, it reports success for a stream that ends
    // early too: 90 bytes for a `size` of 100 fails only through the comparison.
    return result == LIBDEFLATE_SUCCESS && inflated == size;
}

// The starting value 0 begins a new checksum instead of continuing an earlier one.
std::uint32_t WholeInflater::crc32(std::string_view bytes) { return libdeflate_crc32(0, bytes.data(), bytes.size()); }

}  // namespace quorvane
