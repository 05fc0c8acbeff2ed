// The pools of compressors and buffers.
#include "cache/reading_pools.hpp"

#include <algorithm>

#include "cache/zstd_codec.hpp"

namespace quorvane {

namespace {

// Kept at most: a few per search thread, and buffers of this much memory in all (the smaller
// ones go first to make room for a larger, which a large document will need again).
constexpr std::size_t MAX_IDLE = 8;
constexpr std::size_t MAX_IDLE_BUFFER_BYTES = std::size_t{32} << 20;

bool smaller(const ByteBuffer& a, const ByteBuffer& b) { return a.capacity() < b.capacity(); }

}  // namespace

ReadingPools::ReadingPools(int zstd_level) : zstd_level_(zstd_level) {
    // Room for every item kept, so that giving one back never allocates.
    compressors_.reserve(MAX_IDLE);
    buffers_.reserve(MAX_IDLE);
}

ReadingPools::~ReadingPools() = default;

std::unique_ptr<ZstdCompressor> ReadingPools::take_compressor() {
    {
        const std::lock_guard lock(mutex_);
        if (!compressors_.empty()) {
            std::unique_ptr<ZstdCompressor> compressor = std::move(compressors_.back());
            compressors_.pop_back();
            return compressor;
        }
    }
    return std::make_unique<ZstdCompressor>(zstd_level_);
}

void ReadingPools::give_back(std::unique_ptr<ZstdCompressor> compressor) noexcept {
    if (!compressor) return;
    const std::lock_guard lock(mutex_);
    // Past the bound the compressor is freed: unique_ptr's destructor, outside the vector.
    if (compressors_.size() < MAX_IDLE) compressors_.push_back(std::move(compressor));
}

ByteBuffer ReadingPools::take_buffer() noexcept {
    const std::lock_guard lock(mutex_);
    if (buffers_.empty()) return {};
    const auto largest = std::max_element(buffers_.begin(), buffers_.end(), smaller);
    ByteBuffer buffer = std::move(*largest);
    buffers_.erase(largest);
    buffer.clear();
    return buffer;
}

void ReadingPools::give_back(ByteBuffer buffer) noexcept {
    const std::size_t size = buffer.capacity();
    if (size == 0 || size > MAX_IDLE_BUFFER_BYTES) return;
    const std::lock_guard lock(mutex_);
    const auto idle_bytes = [this] {
        std::size_t bytes = 0;
        for (const ByteBuffer& idle : buffers_) bytes += idle.capacity();
        return bytes;
    };
    while (buffers_.size() >= MAX_IDLE || idle_bytes() + size > MAX_IDLE_BUFFER_BYTES) {
        const auto smallest = std::min_element(buffers_.begin(), buffers_.end(), smaller);
        // Kept rather than this one when none is smaller.
        if (smallest->capacity() >= size) return;
        buffers_.erase(smallest);
    }
    buffers_.push_back(std::move(buffer));
}

}  // namespace quorvane
