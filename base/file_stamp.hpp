// A file's identity as a search read it: its size and modification time, to tell later whether it changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvane {

// The size in bytes and the modification time (nanoseconds since the epoch) of a file.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` now, following links; nothing when it cannot be found or
// examined (vanished, no permission). Never throws.
std::optional<FileStamp> file_stamp(const std::string& path) noexcept;

}  // namespace quorvane
