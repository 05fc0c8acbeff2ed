// The byte buffer's growth.
#include "cache/byte_buffer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quorvane {

namespace {

// Asks for huge pages under a large buffer, where the system gives them on request: each page
// costs a fault when first touched, and a buffer of a few MiB has a thousand small ones.
void prefer_huge_pages([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
    if (size < 2 * HUGE_PAGE) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) / page * page;
    // Advice only: nothing changes when the system says no.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

void ByteBuffer::Free::operator()(char* data) const noexcept { std::free(data); }

void ByteBuffer::grow(std::size_t needed) {
    const std::size_t capacity = std::max({needed, capacity_ * 2, std::size_t{64} << 10});
    // An empty buffer has nothing to keep: its block goes first, so that nothing is copied.
    if (size_ == 0) {
        data_.reset();
        capacity_ = 0;
    }
    // realloc keeps the block when it fails; the buffer stays as it was.
    void* data = std::realloc(data_.get(), capacity);
    if (data == nullptr) throw std::bad_alloc();
    static_cast<void>(data_.release());
    data_.reset(static_cast<char*>(data));
    capacity_ = capacity;
    prefer_huge_pages(data_.get(), capacity_);
}

void ByteBuffer::resize_for_overwrite(std::size_t size) {
    if (size > capacity_) grow(size);
    size_ = size;
}

void ByteBuffer::append(std::string_view bytes) {
    if (bytes.empty()) return;
    if (bytes.size() > capacity_ - size_) grow(size_ + bytes.size());
    std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

void ByteBuffer::push_back(char byte) {
    if (size_ == capacity_) grow(size_ + 1);
    data_.get()[size_++] = byte;
}

}  // namespace quorvane
