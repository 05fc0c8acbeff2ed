// zstd wrapped once: a value compressed into a frame that carries its size and a checksum of
// its content, and the frame decompressed and checked.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// `bytes` as one zstd frame at `level`, with the content size and a checksum of the content
// (XXH64) in the frame. Throws std::runtime_error when zstd fails.
std::string zstd_compress(std::string_view bytes, int level);

// The content of the zstd frame `frame`. Throws std::runtime_error when the frame is damaged,
// its checksum does not match its content, or its content is larger than `max_size`.
std::string zstd_decompress(std::string_view frame, std::size_t max_size);

}  // namespace quorvane
