// The libdeflate and ISA-L wrapper: the only place that calls either.
#include "search/zip/inflate.hpp"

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
    const auto* const begin = reinterpret_cast<const std::uint8_t*>(input.data());
    state.next_in = const_cast<std::uint8_t*>(begin);
    state.avail_in = static_cast<std::uint32_t>(fed);
    state.next_out = reinterpret_cast<std::uint8_t*>(out);
    state.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(room, UINT32_MAX));
    const int status = isal_inflate(&state);
    if (status < 0) throw std::runtime_error("damaged compressed data");
    ended = state.block_state == ISAL_BLOCK_FINISH;

    // What this call took, counted from the pointers. When the last block ends, ISA-L hands back
    // the whole bytes it had read ahead by moving `next_in` back; those may have come with an
    // earlier call, so `next_in` can lie before this call's input (and `avail_in` exceed what
    // was fed). Such bytes lie past the stream's end, where a sound entry has none: none of
    // this call's input belongs to the stream then, and the view keeps it all.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(state.next_in);
    std::size_t taken = 0;
    if (next >= start && next - start <= fed) {
        taken = static_cast<std::size_t>(next - start);
    } else if (!ended) {
        // Anywhere else the inflater has lost its place in the input.
        throw std::runtime_error("damaged compressed data");
    }
    input.remove_prefix(taken);

    const auto written = static_cast<std::size_t>(reinterpret_cast<char*>(state.next_out) - out);
    // With input and room to spare, the inflater always moves on; standing still means a damaged stream.
    if (!ended && written == 0 && taken == 0 && fed != 0 && room != 0)
        throw std::runtime_error("damaged compressed data");
    return written;
}

}  // namespace quorvane
