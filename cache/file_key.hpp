// The key of a document's reading in the extraction cache: the file's path and what its status
// says about its content, with the version of the reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane {

// A file as it is now. Any difference between two keys of the same path means the file (or its
// reader) may have changed, and its kept reading is not used.
struct FileKey {
    std::string path;  // as collected
    std::int64_t device = 0;
    std::int64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;  // modification time, nanoseconds since the epoch
    std::int64_t ctime_ns = 0;  // status-change time, which no program can set back
    std::int64_t reader_version = 0;

    bool operator==(const FileKey&) const = default;
};

// The key of the regular file at `path` read by a reader of `reader_version`; nothing when
// its status cannot be had or it is not a regular file.
std::optional<FileKey> file_key_of(const std::string& path, std::uint64_t reader_version);

// The clock that file times are taken from, read coarsely as the system stamps them.
std::int64_t file_clock_now_ns();

// Whether a reading of the file with `key`, begun when file_clock_now_ns() gave `read_start`,
// may be kept: not when its status changed at or after that moment, since a further change in
// the same tick of the clock could leave every field of the key as it is.
bool settled_before(const FileKey& key, std::int64_t read_start);

}  // namespace quorvane
