// The libdeflate and ISA-L wrapper: the only place that calls either.
#include "search/ooxml/inflate.hpp"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace quorvane {

void WholeInflater::Free::operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
}

WholeInflater::WholeInflater() : decompressor_(libdeflate_alloc_decompressor()) {
    if (!decompressor_) throw std::bad_alloc();
}

WholeInflater::~WholeInflater() = default;

bool WholeInflater::inflate(std::string_view compressed, char* out, std::size_t size) {
    std::size_t inflated = 0;
    const libdeflate_result result =
        libdeflate_deflate_decompress(decompressor_.get(), compressed.data(), compressed.size(), out, size, &inflated);
    return result == LIBDEFLATE_SUCCESS && inflated == size;
}

std::uint32_t crc32_after(std::uint32_t crc, std::string_view bytes) {
    return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

StreamInflater::StreamInflater() : state_(std::make_unique<inflate_state>()) {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_DEFLATE;  // a raw stream, without header, trailer or checksum
}

StreamInflater::~StreamInflater() = default;

std::size_t StreamInflater::inflate(std::string_view& input, char* out, std::size_t room, bool& ended) {
    inflate_state& state = *state_;
    // ISA-L counts in 32 bits: larger pieces go in several calls.
    const std::size_t fed = std::min<std::size_t>(input.size(), UINT32_MAX);
    state.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(input.data()));
    state.avail_in = static_cast<std::uint32_t>(fed);
    state.next_out = reinterpret_cast<std::uint8_t*>(out);
    state.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(room, UINT32_MAX));
    const int status = isal_inflate(&state);
    input.remove_prefix(fed - state.avail_in);
    if (status < 0) throw std::runtime_error("damaged compressed data");
    ended = state.block_state == ISAL_BLOCK_FINISH;
    const auto written = static_cast<std::size_t>(reinterpret_cast<char*>(state.next_out) - out);
    // With input and room to spare, the inflater always moves on; standing still means a damaged stream.
    if (!ended && written == 0 && fed != 0 && state.avail_in == fed && room != 0)
        throw std::runtime_error("damaged compressed data");
    return written;
}

}  // namespace quorvane
