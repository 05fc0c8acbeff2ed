// Opening regular files only, and reading them whole.
#include "base/file_access.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "base/read_failure.hpp"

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

void ReadBuffer::resize(std::size_t size, std::size_t keep) {
    if (size == size_) return;
    std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(size);
    const std::size_t kept = std::min({keep, size, size_});
    if (kept > 0) std::memcpy(bytes.get(), bytes_.get(), kept);
    bytes_ = std::move(bytes);
    size_ = size;
}

namespace {

[[noreturn]] void throw_errno(const char* what, int err) {
    throw ReadFailure(ProblemKind::unreadable, std::string(what) + ": " + std::strerror(err));
}

[[noreturn]] void throw_unreadable(const char* why) { throw ReadFailure(ProblemKind::unreadable, why); }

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

// The descriptors of open_checked carry no status flag but O_NONBLOCK (O_RDONLY and
// O_CLOEXEC are no status flags), so setting none clears it without asking for the others.
void clear_nonblocking(int fd) { ::fcntl(fd, F_SETFL, 0); }

// Opens `path` as open_regular_file describes and sets `size` to the opened file's length.
// The descriptor is left non-blocking when `blocking` is false (reading a regular file ignores
// the flag; the readers below clear it should a file system say otherwise).
FileDescriptor open_checked(const std::string& path, bool blocking, std::uint64_t& size) {
    struct stat after {};
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) throw_errno("cannot open", errno);
    if (!S_ISREG(before.st_mode)) throw_unreadable("not a regular file");
    // O_NONBLOCK: should the path have been swapped for a FIFO since the test above, the
    // open still returns at once, and the second test below refuses it.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) throw_errno("cannot open", errno);
    if (::fstat(fd.get(), &after) != 0) throw_errno("cannot stat", errno);
    if (!S_ISREG(after.st_mode)) throw_unreadable("not a regular file");
    // Opening a kernel interface file has no effect; reading it may, and it is never read.
    // Those file systems have no device of their own (major number 0): a file on a disk's
    // file system needs no further question.
    struct statfs file_system {};
    if (major(after.st_dev) == 0 && ::fstatfs(fd.get(), &file_system) == 0 && is_kernel_interface(file_system))
        throw_unreadable(KERNEL_INTERFACE);
    if (blocking) clear_nonblocking(fd.get());
    size = static_cast<std::uint64_t>(after.st_size);
    return fd;
}

}  // namespace

FileDescriptor open_regular_file(const std::string& path) {
    std::uint64_t size = 0;
    return open_checked(path, true, size);
}

FileDescriptor open_regular_file(const std::string& path, std::uint64_t& size) {
    return open_checked(path, true, size);
}

FileDescriptor open_regular_file_nonblocking(const std::string& path, std::uint64_t& size) {
    return open_checked(path, false, size);
}

namespace {

// One read or pread (`offset` < 0: at the file's position), tried again when interrupted or
// when the descriptor, left non-blocking, would block.
long read_retrying(int fd, char* into, std::size_t wanted, off_t offset) {
    for (;;) {
        const ssize_t n = offset < 0 ? ::read(fd, into, wanted) : ::pread(fd, into, wanted, offset);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return -1;
        clear_nonblocking(fd);
    }
}

}  // namespace

long read_some(const FileDescriptor& fd, char* into, std::size_t wanted) {
    return read_retrying(fd.get(), into, wanted, -1);
}

long read_some_at(const FileDescriptor& fd, char* into, std::size_t wanted, std::uint64_t offset) {
    return read_retrying(fd.get(), into, wanted, static_cast<off_t>(offset));
}

namespace {

// The two ways a buffer grows to `size` bytes, keeping its first `kept`.
void grow(std::string& bytes, std::size_t size, std::size_t /*kept*/) { bytes.resize(size); }
void grow(ReadBuffer& bytes, std::size_t size, std::size_t kept) { bytes.resize(size, kept); }

// Reads what is left of `fd` into `buffer` from its start, growing it as needed; returns the
// number of bytes read. The buffer is sized by the file's length and one byte more, which shows
// whether the file grew: one that grows meanwhile is read to its new end, one that shrinks
// gives what it holds. A read that comes back short once the length is reached is the end: no
// further call is needed to learn it.
template <typename Buffer>
std::size_t read_to_end_of(const FileDescriptor& fd, std::uint64_t expected_size, Buffer& buffer) {
    const auto expected = static_cast<std::size_t>(expected_size);
    if (buffer.size() < expected + 1) grow(buffer, expected + 1, 0);
    std::size_t filled = 0;
    for (;;) {
        if (filled == buffer.size()) grow(buffer, buffer.size() + (buffer.size() / 2) + (1 << 16), filled);
        const std::size_t wanted = buffer.size() - filled;
        const long n = read_some(fd, buffer.data() + filled, wanted);
        if (n < 0) throw_errno("cannot read", errno);
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < wanted && filled >= expected) break;
    }
    return filled;
}

}  // namespace

std::string read_to_end(const FileDescriptor& fd, std::uint64_t expected_size) {
    std::string bytes;
    bytes.resize(read_to_end_of(fd, expected_size, bytes));
    return bytes;
}

std::size_t read_to_end_into(const FileDescriptor& fd, std::uint64_t expected_size, ReadBuffer& buffer) {
    return read_to_end_of(fd, expected_size, buffer);
}

void read_regular_file_in_pieces(const std::string& path, const std::function<void(std::string_view)>& piece) {
    std::uint64_t size = 0;
    const FileDescriptor fd = open_regular_file_nonblocking(path, size);
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        const long n = read_some(fd, buffer.data(), buffer.size());
        if (n < 0) throw_errno("cannot read", errno);
        if (n == 0) break;
        piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
}

}  // namespace quorvane
