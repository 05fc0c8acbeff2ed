// The libdeflate and zlib wrapper: the only place that calls either.
#include "search/ooxml/inflate.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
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

StreamInflater::StreamInflater() : stream_(std::make_unique<z_stream>()) {
    // A negative window size: a raw stream, without zlib's header and trailer.
    if (inflateInit2(stream_.get(), -MAX_WBITS) != Z_OK) throw std::bad_alloc();
}

StreamInflater::~StreamInflater() { inflateEnd(stream_.get()); }

std::size_t StreamInflater::inflate(std::string_view& input, char* out, std::size_t room, bool& ended) {
    z_stream& stream = *stream_;
    // zlib counts in unsigned ints: larger pieces go in several calls.
    const std::size_t fed = std::min<std::size_t>(input.size(), UINT_MAX);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(fed);
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(room, UINT_MAX));
    const int status = ::inflate(&stream, Z_NO_FLUSH);
    input.remove_prefix(fed - stream.avail_in);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
        throw std::runtime_error(stream.msg != nullptr ? stream.msg : "damaged compressed data");
    ended = status == Z_STREAM_END;
    const auto written = static_cast<std::size_t>(reinterpret_cast<char*>(stream.next_out) - out);
    // With input and room to spare, zlib always moves on; standing still means a damaged stream.
    if (!ended && written == 0 && fed != 0 && stream.avail_in == fed && room != 0)
        throw std::runtime_error("damaged compressed data");
    return written;
}

}  // namespace quorvane
