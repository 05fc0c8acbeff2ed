// Reading a file's size and modification time with stat.
#include "base/file_stamp.hpp"

#include <sys/stat.h>

namespace quorvane {

std::optional<FileStamp> file_stamp(const std::string& path) noexcept {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(status.st_size),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

}  // namespace quorvane
