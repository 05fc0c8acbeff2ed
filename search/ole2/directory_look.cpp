// The directory of a compound file followed sector by sector from the file, each link looked up on its own.
#include "search/ole2/directory_look.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "base/file_access.hpp"
#include "search/ole2/ole2_layout.hpp"

namespace quorvane {

namespace {

using namespace ole2;

// The compound file's sectors, read on demand from the open file. Unlike CompoundFile, it
// reads no allocation table whole, so that the sectors a cut file lacks cost only the links
// that lead to them.
class DirectoryLook {
public:
    DirectoryLook(const FileDescriptor& fd, std::uint64_t size) : fd_(fd), size_(size) {}

    // Reads and checks the header; false when this is no compound file of a known sector size.
    bool read_header() {
        if (!read_at(header_.data(), HEADER_BYTES, 0)) return false;
        if (std::memcmp(header_.data(), MAGIC.data(), MAGIC.size()) != 0) return false;
        const std::uint16_t shift = le16(&header_[0x1E]);
        if (shift != 9 && shift != 12) return false;
        sector_bytes_ = std::size_t{1} << shift;
        sector_count_ = size_ / sector_bytes_;  // the header takes the place of sector -1
        return true;
    }

    // True when the directory chain holds a stream entry named `name`.
    bool lists_stream(std::u16string_view name) {
        std::vector<unsigned char> sector(sector_bytes_);
        std::uint32_t current = le32(&header_[0x30]);
        // A chain never has more links than the file has sectors: more means a loop.
        for (std::uint64_t links = 0; current < FIRST_SPECIAL_SECTOR && links <= sector_count_; ++links) {
            if (!read_sector(current, sector.data())) return false;
            for (std::size_t at = 0; at + ENTRY_BYTES <= sector_bytes_; at += ENTRY_BYTES)
                if (is_stream_named(&sector[at], name)) return true;
            const std::optional<std::uint32_t> next = next_sector(current);
            if (!next) return false;
            current = *next;
        }
        return false;
    }

private:
    static bool is_stream_named(const unsigned char* entry, std::u16string_view name) {
        if (entry[0x42] != STREAM_ENTRY) return false;
        // The name as the directory stores it: UTF-16LE with its terminating zero.
        const std::size_t name_bytes = le16(&entry[0x40]);
        if (name_bytes != (name.size() + 1) * 2) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (le16(&entry[2 * i]) != name[i]) return false;
        return true;
    }

    bool read_at(unsigned char* into, std::size_t wanted, std::uint64_t offset) const {
        const long n = read_some_at(fd_, reinterpret_cast<char*>(into), wanted, offset);
        return n == static_cast<long>(wanted);
    }

    bool read_sector(std::uint32_t number, unsigned char* into) const {
        if (number >= sector_count_) return false;
        return read_at(into, sector_bytes_, (std::uint64_t{number} + 1) * sector_bytes_);
    }

    // The allocation table's entry for `number`: the next sector of its chain.
    std::optional<std::uint32_t> next_sector(std::uint32_t number) const {
        const std::size_t per_sector = sector_bytes_ / 4;
        const std::optional<std::uint32_t> fat_sector = fat_sector_at(number / per_sector);
        if (!fat_sector || *fat_sector >= sector_count_) return std::nullopt;
        std::array<unsigned char, 4> entry{};
        const std::uint64_t offset = (std::uint64_t{*fat_sector} + 1) * sector_bytes_ + (number % per_sector) * 4;
        if (!read_at(entry.data(), entry.size(), offset)) return std::nullopt;
        return le32(entry.data());
    }

    // The sector number of the allocation table's `index`-th sector: from the header's list,
    // then from the chain of further list sectors, each ending in the number of the next.
    std::optional<std::uint32_t> fat_sector_at(std::uint64_t index) const {
        if (index < HEADER_FAT_SECTORS) return le32(&header_[0x4C + 4 * index]);
        const std::uint64_t per_list_sector = sector_bytes_ / 4 - 1;
        std::uint64_t rest = index - HEADER_FAT_SECTORS;
        std::uint32_t list_sector = le32(&header_[0x44]);
        std::array<unsigned char, 4> entry{};
        for (std::uint64_t links = 0; links <= sector_count_; ++links) {
            if (list_sector >= sector_count_) return std::nullopt;
            const std::uint64_t base = (std::uint64_t{list_sector} + 1) * sector_bytes_;
            if (rest < per_list_sector) {
                if (!read_at(entry.data(), entry.size(), base + rest * 4)) return std::nullopt;
                return le32(entry.data());
            }
            if (!read_at(entry.data(), entry.size(), base + per_list_sector * 4)) return std::nullopt;
            list_sector = le32(entry.data());
            rest -= per_list_sector;
        }
        return std::nullopt;
    }

    const FileDescriptor& fd_;
    std::uint64_t size_;
    std::array<unsigned char, HEADER_BYTES> header_{};
    std::size_t sector_bytes_ = 512;
    std::uint64_t sector_count_ = 0;
};

}  // namespace

bool directory_lists_stream(const std::string& path, std::u16string_view name) noexcept {
    try {
        std::uint64_t size = 0;
        const FileDescriptor fd = open_regular_file(path, size);
        DirectoryLook look(fd, size);
        return look.read_header() && look.lists_stream(name);
    } catch (...) {
        return false;
    }
}

}  // namespace quorvane
