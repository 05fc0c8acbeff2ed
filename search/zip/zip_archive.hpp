// Reading ZIP archives with libzip: entry names in archive order and bounded entry reads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;
struct zip_stat;

namespace quorvane {

class WholeInflater;

// The most bytes one entry may inflate to. An entry beyond it (a decompression bomb, or an
// entry whose declared size lies) is a failed read, never an exhausted memory.
inline constexpr std::uint64_t MAX_ENTRY_BYTES = 256ull << 20;

// The most bytes all reads of one open archive may inflate together, so that a file of many
// bomb entries cannot keep a reader busy for long either.
inline constexpr std::uint64_t MAX_ARCHIVE_BYTES = 1ull << 30;

// Files up to this size are read into memory whole when opened as archives: one read instead of
// a seek and a read or two per entry (an Office file has dozens of entries). Larger files are
// read where they lie.
inline constexpr std::uint64_t ARCHIVE_IN_MEMORY_BYTES = 4ull << 20;

// Deflated entries declared up to this size are inflated in one call into a buffer of their
// size, kept from entry to entry; larger ones are inflated as a stream in chunks.
inline constexpr std::uint64_t WHOLE_INFLATE_BYTES = 4ull << 20;

// A ZIP archive opened read-only from a regular file; closed when the object goes away.
class ZipArchive {
public:
    // Opens the file at `path` as an archive. Only regular files are opened. Throws
    // std::runtime_error with the cause (not a regular file, not a ZIP archive, damaged...).
    // `budget` is the most bytes all reads may inflate together; a file of at most
    // `in_memory_up_to` bytes is held in memory while the archive is open; deflated entries of
    // at most `whole_inflate_up_to` bytes are inflated in one call.
    explicit ZipArchive(const std::string& path, std::uint64_t budget = MAX_ARCHIVE_BYTES,
                        std::uint64_t in_memory_up_to = ARCHIVE_IN_MEMORY_BYTES,
                        std::uint64_t whole_inflate_up_to = WHOLE_INFLATE_BYTES);
    ~ZipArchive();
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;

    // The entry names in the archive's order, as stored (no re-encoding).
    const std::vector<std::string>& entry_names() const { return names_; }

    // The index of the entry named exactly `name`, or, when there is none, of the first entry
    // whose name equals it ignoring ASCII letter case (part names are case-insensitive).
    std::optional<std::uint64_t> find(std::string_view name) const;

    // Reads the whole entry named `name` (found as `find` does). Throws std::runtime_error
    // when there is no such entry, when it declares or inflates more than `limit` bytes, when
    // the archive's reads together pass its budget, or when it is damaged (bad
    // compressed data, CRC mismatch).
    std::string read(std::string_view name, std::uint64_t limit = MAX_ENTRY_BYTES) const;

    // As `read`, but gives nothing when there is no such entry.
    std::optional<std::string> read_if_present(std::string_view name, std::uint64_t limit = MAX_ENTRY_BYTES) const;

    // The most bytes one call of a `read_chunks` sink receives.
    static constexpr std::size_t CHUNK_BYTES = 64u << 10;

    // Reads the entry named `name` (found as `find` does) and hands its inflated bytes to
    // `sink` in order, at most CHUNK_BYTES at a time, so that a part of any size is read in
    // the memory of one chunk. Throws std::runtime_error as `read` does, for the same causes
    // and with the same bounds (the bytes that reached `sink` before stay handed over);
    // whatever `sink` throws passes through.
    void read_chunks(std::string_view name, const std::function<void(std::string_view)>& sink,
                     std::uint64_t limit = MAX_ENTRY_BYTES) const;

private:
    struct Closer {
        void operator()(zip* archive) const;
    };
    std::uint64_t declared_size(std::uint64_t index) const;  // 0 when the archive gives none
    // Inflates the plain deflated entry at `index`, described by `info`, in one call into
    // `inflated_` when it is small enough and sound (its size and CRC-32 as recorded); false
    // when it is to be read as a stream instead, which then reports any fault.
    bool inflate_whole(std::uint64_t index, const struct zip_stat& info) const;
    std::string read_index(std::uint64_t index, std::uint64_t limit) const;
    void read_index_chunks(std::uint64_t index, std::uint64_t limit,
                           const std::function<void(std::string_view)>& sink) const;

    std::string path_;
    std::string bytes_;  // the whole file, when it is read from memory; outlives archive_
    std::unique_ptr<zip, Closer> archive_;
    std::uint64_t budget_ = MAX_ARCHIVE_BYTES;
    std::uint64_t whole_inflate_up_to_ = WHOLE_INFLATE_BYTES;
    mutable std::uint64_t inflated_so_far_ = 0;  // bytes inflated by all reads of this archive
    std::vector<std::string> names_;
    // For entries inflated whole: the decompressor (made at first use), the compressed bytes
    // and the inflated ones, reused from entry to entry.
    mutable std::unique_ptr<WholeInflater> inflater_;
    mutable std::string compressed_;
    mutable std::string inflated_;
    std::unordered_map<std::string, std::uint64_t> index_by_name_;         // first entry of each name
    std::unordered_map<std::string, std::uint64_t> index_by_folded_name_;  // same, ASCII lower-cased
};

}  // namespace quorvane
