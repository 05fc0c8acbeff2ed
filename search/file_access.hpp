// Opening and reading documents: only regular files are ever opened for reading.
#pragma once

#include <cstdint>
#include <functional>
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

// Opens `path` for reading when it is (or links to) a regular file. A FIFO, socket or device
// is refused without being opened for reading, so it can never block the caller; so is a file
// of the kernel's interface file systems (/proc, /sys...), which may never end. Throws
// std::runtime_error with the cause on any failure.
FileDescriptor open_regular_file(const std::string& path);

// As open_regular_file, and sets `size` to the file's length when it was opened.
FileDescriptor open_regular_file(const std::string& path, std::uint64_t& size);

// Reads what is left of the open file `fd` up to its end; `expected_size` (its length when
// opened) sizes the result. Throws std::runtime_error with the cause on failure.
std::string read_to_end(const FileDescriptor& fd, std::uint64_t expected_size);

// Reads the whole regular file at `path`. Throws std::runtime_error with the cause on failure.
std::string read_regular_file(const std::string& path);

// Reads the regular file at `path` from start to end, handing each piece read (at most 1 MiB)
// to `piece`. Throws std::runtime_error with the cause on failure, and whatever `piece` throws.
void read_regular_file_in_pieces(const std::string& path, const std::function<void(std::string_view)>& piece);

}  // namespace quorvane
