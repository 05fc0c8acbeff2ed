// Opening regular files only, and reading them whole.
#include "search/file_access.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace quorvane {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

namespace {

[[noreturn]] void throw_errno(const char* what, int err) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(err));
}

// True for the kernel's interface file systems (/proc, /sys and their kin). Their "regular" files
// are no documents: some never end or block until the kernel has news (/proc/kmsg), and reading
// some of them has effects. A link to one, named like a document, is refused like a device.
bool is_kernel_interface(const struct statfs& info) {
    switch (static_cast<unsigned long>(info.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case BINFMTFS_MAGIC:
        case BPF_FS_MAGIC:
        case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC:
            return true;
        default:
            return false;
    }
}

constexpr const char* KERNEL_INTERFACE = "a kernel interface file, not a document";

void clear_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Opens `path` as open_regular_file describes and fills `after` with the opened file's status.
// The descriptor is left non-blocking when `blocking` is false (reading a regular file ignores
// the flag; the reader below clears it should a file system say otherwise).
FileDescriptor open_checked(const std::string& path, struct stat& after, bool blocking) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) throw_errno("cannot open", errno);
    if (!S_ISREG(before.st_mode)) throw std::runtime_error("not a regular file");
    struct statfs file_system {};
    if (::statfs(path.c_str(), &file_system) == 0 && is_kernel_interface(file_system))
        throw std::runtime_error(KERNEL_INTERFACE);
    // O_NONBLOCK: should the path have been swapped for a FIFO since the test above, the
    // open still returns at once, and the second test below refuses it.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) throw_errno("cannot open", errno);
    if (::fstat(fd.get(), &after) != 0) throw_errno("cannot stat", errno);
    if (!S_ISREG(after.st_mode)) throw std::runtime_error("not a regular file");
    if (::fstatfs(fd.get(), &file_system) == 0 && is_kernel_interface(file_system))
        throw std::runtime_error(KERNEL_INTERFACE);
    if (blocking) clear_nonblocking(fd.get());
    return fd;
}

}  // namespace

FileDescriptor open_regular_file(const std::string& path) {
    struct stat info {};
    return open_checked(path, info, true);
}

FileDescriptor open_regular_file(const std::string& path, std::uint64_t& size) {
    struct stat info {};
    FileDescriptor fd = open_checked(path, info, true);
    size = static_cast<std::uint64_t>(info.st_size);
    return fd;
}

std::string read_regular_file(const std::string& path) {
    struct stat info {};
    const FileDescriptor fd = open_checked(path, info, false);
    return read_to_end(fd, static_cast<std::uint64_t>(info.st_size));
}

std::string read_to_end(const FileDescriptor& fd, std::uint64_t expected_size) {
    // Read straight into the result, sized by the file's length; a file that grows meanwhile
    // is read to its new end, one that shrinks gives what it holds. A read that comes back
    // short once the length is reached is the end: no further call is needed to learn it.
    const auto expected = static_cast<std::size_t>(expected_size);
    std::string bytes(expected + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() + (bytes.size() / 2) + (1 << 16));
        const std::size_t wanted = bytes.size() - filled;
        const ssize_t n = ::read(fd.get(), bytes.data() + filled, wanted);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                clear_nonblocking(fd.get());
                continue;
            }
            throw_errno("cannot read", errno);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < wanted && filled >= expected) break;
    }
    bytes.resize(filled);
    return bytes;
}

void read_regular_file_in_pieces(const std::string& path, const std::function<void(std::string_view)>& piece) {
    const FileDescriptor fd = open_regular_file(path);
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno("cannot read", errno);
        }
        if (n == 0) break;
        piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
}

}  // namespace quorvane
