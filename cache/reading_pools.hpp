// The extraction cache's pools of zstd compressors and reading buffers, handed from file to file.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "cache/byte_buffer.hpp"

namespace quorvane {

class ZstdCompressor;

// Compressors and buffers given back after one file, for the next: a search reads thousands of
// documents, and a new compressor or buffer for each would cost its allocation and the first
// touch of its memory every time. Keeps a few of each, and buffers up to a bound on their
// memory (a very large document's goes back to the system). Safe to use from several threads at once.
class ReadingPools {
public:
    explicit ReadingPools(int zstd_level);
    ~ReadingPools();
    ReadingPools(const ReadingPools&) = delete;
    ReadingPools& operator=(const ReadingPools&) = delete;

    // A compressor given back before, or a new one. Throws std::bad_alloc.
    std::unique_ptr<ZstdCompressor> take_compressor();
    void give_back(std::unique_ptr<ZstdCompressor> compressor) noexcept;

    // An empty buffer: the largest given back (the least likely to grow), or a new one.
    ByteBuffer take_buffer() noexcept;
    void give_back(ByteBuffer buffer) noexcept;

private:
    const int zstd_level_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<ZstdCompressor>> compressors_;  // guarded by mutex_
    std::vector<ByteBuffer> buffers_;                           // guarded by mutex_
};

}  // namespace quorvane
