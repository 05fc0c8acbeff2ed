// OLE2 compound files, the container of the legacy Office formats: the directory and whole
// streams, read within bounds that a hostile file cannot stretch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/file_access.hpp"

namespace quorvane {

// The most one stream may hold; a stream declared larger is refused before it is read.
inline constexpr std::uint64_t MAX_OLE2_STREAM_BYTES = std::uint64_t{256} << 20;

// A compound file opened for reading. The header, the sector allocation tables, the directory
// and the mini stream are read when it is opened; other streams are read whole on request,
// sector by sector from the file. Every chain of sectors is followed at most once per sector
// (a loop is damage), only to sectors inside the file, and never further than the stream's
// declared size needs, so no read costs more than the file's own size or MAX_OLE2_STREAM_BYTES.
class CompoundFile {
public:
    // Opens the file at `path` (a regular file only). Throws ReadFailure: unreadable when it
    // cannot be opened or read, damaged when it is not a compound file or its header, tables or
    // directory are broken, over_limit when its mini stream is larger than the stream bound.
    explicit CompoundFile(const std::string& path);

    // The same for a compound file held in memory (tests and fuzzing).
    static CompoundFile from_bytes(std::string bytes);

    // The paths of the streams ("Workbook", "ObjectPool/_1/Contents"): storage names and the
    // stream's name joined by '/', in the directory tree's order.
    std::vector<std::string> stream_paths() const;

    // Whether a stream of that path exists; names compare without regard to ASCII letter case,
    // as Office compares them.
    bool has_stream(std::string_view path) const;

    // The whole stream at `path`. Throws ReadFailure: damaged when there is no such stream or
    // its sectors are out of the file, loop or fall short of its size; over_limit when its
    // declared size passes `max_bytes`; unreadable when the file cannot be read.
    std::string read(std::string_view path, std::uint64_t max_bytes = MAX_OLE2_STREAM_BYTES) const;

    // As read, or nothing when there is no stream of that path.
    std::optional<std::string> read_if_present(std::string_view path,
                                               std::uint64_t max_bytes = MAX_OLE2_STREAM_BYTES) const;

private:
    struct Stream {
        std::string path;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    using Source = std::variant<FileDescriptor, std::string>;

    CompoundFile(Source source, std::uint64_t size);

    void read_header();
    void read_fat();
    void read_directory();
    void read_mini_stream(std::uint32_t start, std::uint64_t size);

    const Stream* find(std::string_view path) const;
    // Copies `length` bytes at `offset` of the file into `into`; throws ReadFailure on a short read.
    void read_at(std::uint64_t offset, char* into, std::size_t length) const;
    // The sectors of the chain from `start`, at most `wanted` of them (all when nullopt) in
    // `table`'s links. Throws ReadFailure (damaged) on a loop or a sector outside the range.
    std::vector<std::uint32_t> chain(std::uint32_t start, const std::vector<std::uint32_t>& table, std::uint64_t limit,
                                     std::optional<std::uint64_t> wanted) const;
    // The bytes of `sectors` (regular sectors of the file), cut to `size`.
    std::string read_sectors(const std::vector<std::uint32_t>& sectors, std::uint64_t size) const;

    Source source_;
    std::uint64_t file_size_ = 0;
    std::size_t sector_bytes_ = 512;
    std::uint64_t sector_count_ = 0;
    std::uint32_t mini_cutoff_ = 4096;
    std::uint16_t major_version_ = 3;
    std::vector<unsigned char> header_;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> mini_fat_;
    std::string mini_stream_;
    std::vector<Stream> streams_;
};

}  // namespace quorvane
