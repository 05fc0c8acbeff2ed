// The byte buffer's growth.
#include "cache/byte_buffer.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace quorvane {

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
