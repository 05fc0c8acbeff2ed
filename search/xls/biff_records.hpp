// BIFF8 records of an Excel 97-2003 workbook stream, and strings read across CONTINUE records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Record types that the XLS reader uses.
namespace biff {
inline constexpr std::uint16_t FORMULA = 0x0006;
inline constexpr std::uint16_t END_OF_FILE = 0x000A;
inline constexpr std::uint16_t NOTE = 0x001C;
inline constexpr std::uint16_t FILEPASS = 0x002F;
inline constexpr std::uint16_t CONTINUE = 0x003C;
inline constexpr std::uint16_t OBJ = 0x005D;
inline constexpr std::uint16_t BOUNDSHEET = 0x0085;
inline constexpr std::uint16_t RSTRING = 0x00D6;
inline constexpr std::uint16_t SST = 0x00FC;
inline constexpr std::uint16_t LABELSST = 0x00FD;
inline constexpr std::uint16_t TXO = 0x01B6;
inline constexpr std::uint16_t LABEL = 0x0204;
inline constexpr std::uint16_t STRING = 0x0207;
inline constexpr std::uint16_t BOF = 0x0809;
}  // namespace biff

// One record: its type and its data (a view into the stream).
struct BiffRecord {
    std::uint16_t type = 0;
    std::string_view data;
};

// The records of a workbook stream from a given offset on, one after another.
class BiffRecords {
public:
    // Throws std::runtime_error when `offset` lies past the end of `stream`.
    BiffRecords(std::string_view stream, std::size_t offset);

    // The next record, or nothing at the end of the stream. Throws std::runtime_error when a
    // record's header or data run past the end of the stream.
    std::optional<BiffRecord> next();

    // The data of the CONTINUE records that directly follow the last record, which are taken:
    // `first` followed by them, the segments of one long structure.
    std::vector<std::string_view> with_continues(std::string_view first);

private:
    std::string_view stream_;
    std::size_t at_;
};

// Reads a structure that a record and its CONTINUE records carry in pieces as one sequence of
// bytes. Every read throws std::runtime_error when it would run past the last piece.
class ContinuedReader {
public:
    explicit ContinuedReader(std::vector<std::string_view> segments);

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    // Passes over `count` bytes, across pieces.
    void skip(std::uint64_t count);

    // Appends the UTF-8 of `count` characters, stored as UTF-16LE or, with `high_byte` false,
    // as one byte each (UTF-16 without its high byte, so Latin-1). Where the characters go on
    // in the next piece, that piece starts with a flags byte restating the storage (bit 0).
    void characters(std::size_t count, bool high_byte, std::string& out);

    // An XLUnicodeRichExtendedString (the shared string table) or XLUnicodeString (LABEL,
    // STRING): a 16-bit character count, flags, and the characters; formatting runs and
    // phonetic data are passed over. Appends its text to `out`.
    void unicode_string(std::string& out);

private:
    // The piece holding the next byte, moving on to the next piece when this one is done.
    // Throws when there is none.
    void ensure_byte();

    std::vector<std::string_view> segments_;
    std::size_t segment_ = 0;
    std::size_t at_ = 0;
};

// A ShortXLUnicodeString (a sheet's name in BOUNDSHEET): an 8-bit count, flags, characters.
// Throws std::runtime_error when it runs past `data`.
std::string short_unicode_string(std::string_view data);

std::uint16_t biff_u16(std::string_view data, std::size_t at);
std::uint32_t biff_u32(std::string_view data, std::size_t at);

}  // namespace quorvane
