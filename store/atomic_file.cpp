// Atomic replacement of a file through a temporary file in the same folder.
#include "store/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>

namespace quorvane {

namespace {

[[noreturn]] void throw_errno(const std::string& what, int err) {
    throw std::runtime_error(what + ": " + std::strerror(err));
}

std::string random_suffix() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> digit(0, 35);
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[digit(device)];
    return suffix;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string target) : target_(std::move(target)) {
    // O_EXCL with a fresh name instead of mkstemp: the new file then gets the usual
    // permissions (0666 less the umask), like a file the program created directly.
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary_ = target_ + ".tmp-" + random_suffix();
        const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = FileDescriptor(fd);
            return;
        }
        if (errno != EEXIST) throw_errno(target_, errno);
    }
    throw std::runtime_error(target_ + ": cannot create a temporary file");
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) {
        fd_ = FileDescriptor();
        ::unlink(temporary_.c_str());
    }
}

void AtomicFileWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno(target_, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void AtomicFileWriter::commit() {
    if (::fsync(fd_.get()) != 0) throw_errno(target_, errno);
    const int fd = fd_.release();
    if (::close(fd) != 0) {
        const int err = errno;
        throw_errno(target_, err);
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw_errno(target_, errno);
    committed_ = true;
}

void write_file_atomically(const std::string& path, std::string_view content) {
    AtomicFileWriter writer(path);
    writer.write(content);
    writer.commit();
}

}  // namespace quorvane
