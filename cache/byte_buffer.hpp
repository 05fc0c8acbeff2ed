// A growable run of bytes whose new room is not zero-filled: the buffer a reading is recorded or
// decompressed into, handed from file to file so that its memory is allocated and touched once.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace quorvane {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    std::string_view view() const { return {data_.get(), size_}; }
    char* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

    // Empties the buffer; its memory stays for the next bytes.
    void clear() { size_ = 0; }
    // Makes the size `size`; bytes past the old size are left unset, for the caller to write.
    // Throws std::bad_alloc.
    void resize_for_overwrite(std::size_t size);
    // Appends `bytes` (or one byte). Throws std::bad_alloc.
    void append(std::string_view bytes);
    void push_back(char byte);

private:
    // Makes room for at least `needed` bytes, doubling at least. Through realloc: a large
    // block is moved by remapping its pages, not copied, and its pages touched once only.
    void grow(std::size_t needed);

    struct Free {
        void operator()(char* data) const noexcept;
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace quorvane
