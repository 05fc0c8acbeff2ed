// File keys from the file's status.
#include "cache/file_key.hpp"

#include <sys/stat.h>
#include <time.h>

namespace quorvane {

namespace {

// Turns a file's status into a key of plain integers and reads the clock those keys are checked
// against; both go through nanoseconds(), so settled_before() compares values of one unit and
// epoch.
std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + static_cast<std::int64_t>(time.tv_nsec);
}

}  // namespace

std::optional<FileKey> file_key_of(const std::string& path, std::uint64_t reader_version) {
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file gives its target's inode, size and
    // times under the link's own path.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileKey{path,
                   static_cast<std::int64_t>(status.st_dev),
                   static_cast<std::int64_t>(status.st_ino),
                   static_cast<std::int64_t>(status.st_size),
                   nanoseconds(status.st_mtim),
                   nanoseconds(status.st_ctim),
                   static_cast<std::int64_t>(reader_version)};
}

std::int64_t file_clock_now_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return nanoseconds(now);
}

bool settled_before(const FileKey& key, std::int64_t read_start) { return key.ctime_ns < read_start; }

}  // namespace quorvane
