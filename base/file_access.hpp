// Opening and reading documents: only regular files are ever opened for reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quorvane {

// An open file descriptor, closed when the owner goes away.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Gives up ownership and returns the descriptor.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// Memory that files are read into, kept from file to file. It grows without clearing its
// bytes: reads overwrite them, and clearing memory first costs as much as the read.
class ReadBuffer {
public:
    char* data() { return bytes_.get(); }
    std::size_t size() const { return size_; }
    // Makes the buffer `size` bytes long, keeping its first `keep` bytes (at most `size`).
    // Throws std::bad_alloc when the memory cannot be had.
    void resize(std::size_t size, std::size_t keep = 0);
    // Gives the memory back.
    void release() {
        bytes_.reset();
        size_ = 0;
    }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// Opens `path` for reading when it is (or links to) a regular file. A FIFO, socket or device
// is refused without being opened for reading, so it can never block the caller; so is a file
// of the kernel's interface file systems (/proc, /sys...), which may never end. Throws
// ReadFailure (unreadable) with the cause on any failure.
FileDescriptor open_regular_file(const std::string& path);

// As open_regular_file, and sets `size` to the file's length when it was opened.
FileDescriptor open_regular_file(const std::string& path, std::uint64_t& size);

// As open_regular_file with `size`, but the descriptor may be left non-blocking, which saves
// a system call per file: read it with read_some or read_some_at only, which make it blocking
// should a read ever report that it would block (regular files on Linux's file systems never do).
FileDescriptor open_regular_file_nonblocking(const std::string& path, std::uint64_t& size);

// Reads up to `wanted` bytes from `fd` into `into`, at the file's position or at `offset`:
// the number of bytes read, 0 at the end of the file, -1 with errno set on failure. An
// interrupted read is tried again.
long read_some(const FileDescriptor& fd, char* into, std::size_t wanted);
long read_some_at(const FileDescriptor& fd, char* into, std::size_t wanted, std::uint64_t offset);

// Reads what is left of the open file `fd` up to its end; `expected_size` (its length when
// opened) sizes the result. Throws ReadFailure (unreadable) with the cause on failure.
std::string read_to_end(const FileDescriptor& fd, std::uint64_t expected_size);

// As read_to_end, into `buffer` (grown as needed, its old bytes not kept). Returns the number of
// bytes read; the buffer may be larger. Throws ReadFailure (unreadable) with the cause on failure.
std::size_t read_to_end_into(const FileDescriptor& fd, std::uint64_t expected_size, ReadBuffer& buffer);

// Reads the regular file at `path` from start to end, handing each piece read (at most 1 MiB)
// to `piece`. Throws ReadFailure (unreadable) with the cause on failure, and whatever `piece` throws.
void read_regular_file_in_pieces(const std::string& path, const std::function<void(std::string_view)>& piece);

}  // namespace quorvane
