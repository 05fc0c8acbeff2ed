// A bounded look into an OLE2 compound file's directory for the stream of an encrypted Office package.
#include "search/ooxml/encrypted_package.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "base/file_access.hpp"

namespace quorvane {

namespace {

constexpr std::array<unsigned char, 8> COMPOUND_FILE_MAGIC = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t HEADER_BYTES = 512;
constexpr std::size_t DIRECTORY_ENTRY_BYTES = 128;
constexpr std::size_t HEADER_FAT_SECTORS = 109;
// Sector numbers from this one up mark the end of a chain or free and special sectors.
constexpr std::uint32_t FIRST_SPECIAL_SECTOR = 0xFFFFFFFA;
constexpr std::uint8_t STREAM_ENTRY = 2;
// The stream's name as the directory stores it: UTF-16LE with its terminating zero.
constexpr std::u16string_view ENCRYPTED_PACKAGE_NAME = u"EncryptedPackage";

std::uint32_t le32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint16_t le16(const unsigned char* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

// The compound file's sectors, read on demand from the open file.
class CompoundFile {
public:
    CompoundFile(const FileDescriptor& fd, std::uint64_t size) : fd_(fd), size_(size) {}

    // Reads and checks the header; false when this is no compound file of a known sector size.
    bool read_header() {
        if (!read_at(header_.data(), HEADER_BYTES, 0)) return false;
        if (std::memcmp(header_.data(), COMPOUND_FILE_MAGIC.data(), COMPOUND_FILE_MAGIC.size()) != 0) return false;
        const std::uint16_t shift = le16(&header_[0x1E]);
        if (shift != 9 && shift != 12) return false;
        sector_bytes_ = std::size_t{1} << shift;
        sector_count_ = size_ / sector_bytes_;  // the header takes the place of sector -1
        return true;
    }

    // True when the directory chain holds a stream entry named "EncryptedPackage".
    bool directory_names_encrypted_package() {
        std::vector<unsigned char> sector(sector_bytes_);
        std::uint32_t current = le32(&header_[0x30]);
        // A chain never has more links than the file has sectors: more means a loop.
        for (std::uint64_t links = 0; current < FIRST_SPECIAL_SECTOR && links <= sector_count_; ++links) {
            if (!read_sector(current, sector.data())) return false;
            for (std::size_t at = 0; at + DIRECTORY_ENTRY_BYTES <= sector_bytes_; at += DIRECTORY_ENTRY_BYTES)
                if (is_encrypted_package_entry(&sector[at])) return true;
            const std::optional<std::uint32_t> next = next_sector(current);
            if (!next) return false;
            current = *next;
        }
        return false;
    }

private:
    static bool is_encrypted_package_entry(const unsigned char* entry) {
        if (entry[0x42] != STREAM_ENTRY) return false;
        const std::size_t name_bytes = le16(&entry[0x40]);
        if (name_bytes != (ENCRYPTED_PACKAGE_NAME.size() + 1) * 2) return false;
        for (std::size_t i = 0; i < ENCRYPTED_PACKAGE_NAME.size(); ++i)
            if (le16(&entry[2 * i]) != ENCRYPTED_PACKAGE_NAME[i]) return false;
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

    // The FAT entry of `number`: the next sector of its chain.
    std::optional<std::uint32_t> next_sector(std::uint32_t number) const {
        const std::size_t per_sector = sector_bytes_ / 4;
        const std::optional<std::uint32_t> fat_sector = fat_sector_at(number / per_sector);
        if (!fat_sector || *fat_sector >= sector_count_) return std::nullopt;
        std::array<unsigned char, 4> entry{};
        const std::uint64_t offset = (std::uint64_t{*fat_sector} + 1) * sector_bytes_ + (number % per_sector) * 4;
        if (!read_at(entry.data(), entry.size(), offset)) return std::nullopt;
        return le32(entry.data());
    }

    // The sector number of the FAT's `index`-th sector: from the header's list, then from the
    // chain of further list sectors, each ending in the number of the next.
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

bool is_encrypted_office_package(const std::string& path) noexcept {
    try {
        std::uint64_t size = 0;
        const FileDescriptor fd = open_regular_file(path, size);
        CompoundFile file(fd, size);
        return file.read_header() && file.directory_names_encrypted_package();
    } catch (...) {
        return false;
    }
}

ReadProblem office_file_problem(const std::string& path, const std::exception& failure) {
    const ProblemKind kind = problem_kind_of(failure);
    if (kind == ProblemKind::damaged && is_encrypted_office_package(path))
        return {ProblemKind::password_protected, "an encrypted package: the file is protected by a password"};
    return {kind, failure.what()};
}

}  // namespace quorvane
