// The layout of an OLE2 compound file that both of its readers go by: the header's signature and
// sizes, the special sector numbers, the directory entries' types, little-endian fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvane::ole2 {

inline constexpr std::array<unsigned char, 8> MAGIC = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr std::size_t HEADER_BYTES = 512;
// The header lists the first 109 sectors of the allocation table; further ones stand in a chain.
inline constexpr std::size_t HEADER_FAT_SECTORS = 109;
inline constexpr std::size_t ENTRY_BYTES = 128;
inline constexpr std::size_t MINI_SECTOR_BYTES = 64;
// Sector numbers from this one up end a chain or mark free and special sectors.
inline constexpr std::uint32_t FIRST_SPECIAL_SECTOR = 0xFFFFFFFA;
inline constexpr std::uint32_t NO_ENTRY = 0xFFFFFFFF;
inline constexpr std::uint8_t STORAGE_ENTRY = 1;
inline constexpr std::uint8_t STREAM_ENTRY = 2;
inline constexpr std::uint8_t ROOT_ENTRY = 5;

inline std::uint32_t le32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

inline std::uint16_t le16(const unsigned char* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

}  // namespace quorvane::ole2
