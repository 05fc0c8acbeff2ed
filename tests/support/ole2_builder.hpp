// Test and fuzzing helper: small OLE2 compound files and BIFF8 records built in place, for the structures
// that LibreOffice does not write and for hostile variants of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/utf16_text.hpp"

namespace quorvane::testing {

void append_le16(std::string& out, std::uint32_t value);
void append_le32(std::string& out, std::uint32_t value);
void put_le32(std::string& bytes, std::size_t at, std::uint32_t value);

struct Ole2Stream {
    std::string name;
    std::string bytes;
};

// A version 3 compound file (512-byte sectors) holding `streams` at its root: streams under
// 4096 bytes in the mini stream, the others in regular sectors. Layout, in sector numbers: the
// allocation table first (sector 0 on), then the directory, the mini allocation table, the mini
// stream, and each large stream in order, every chain running through consecutive sectors.
// Directory entry 0 is the root, entry k the k-th stream.
std::string build_compound_file(const std::vector<Ole2Stream>& streams);

// The byte offset in the file of sector `sector`.
inline std::size_t sector_offset(std::uint32_t sector) { return (std::size_t{sector} + 1) * 512; }

// One BIFF record: type, length, data.
std::string biff_record(std::uint16_t type, std::string_view data);

// The characters of `utf8` as a BIFF8 string body: flags byte then UTF-16LE (or, with
// `compressed`, one byte per character, which `utf8` must allow: Latin-1 only).
std::string biff_characters(std::string_view utf8, bool compressed);

// An XLUnicodeString: 16-bit character count, flags, characters.
std::string biff_unicode_string(std::string_view utf8, bool compressed = false);

// A worksheet for biff_workbook: its title and the records between its BOF and EOF.
struct BiffSheet {
    std::string title;
    std::string records;
};

// A BIFF8 workbook stream: the globals (BOF, `global_records`, one BOUNDSHEET per sheet, EOF),
// then each sheet's substream.
std::string biff_workbook(const std::string& global_records, const std::vector<BiffSheet>& sheets);

// A LABEL cell record (0-based row and column) and a LABELSST one.
std::string biff_label(std::uint16_t row, std::uint16_t column, std::string_view utf8);
std::string biff_label_sst(std::uint16_t row, std::uint16_t column, std::uint32_t index);

// Definitions.

namespace ole2_detail {

constexpr std::size_t SECTOR = 512;
constexpr std::size_t MINI = 64;
constexpr std::uint32_t END_OF_CHAIN = 0xFFFFFFFE;
constexpr std::uint32_t FREE = 0xFFFFFFFF;
constexpr std::uint32_t FAT_SECTOR = 0xFFFFFFFD;

inline std::size_t count_of(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit; }

// Appends a chain of `count` consecutive units from `first` to `table`.
inline void add_chain(std::vector<std::uint32_t>& table, std::uint32_t first, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        table[first + i] = i + 1 == count ? END_OF_CHAIN : first + static_cast<std::uint32_t>(i) + 1;
}

inline std::string directory_entry(std::string_view name, std::uint8_t type, std::uint32_t right, std::uint32_t child,
                                   std::uint32_t start, std::uint32_t size) {
    std::string entry = utf16(name, false, false);
    entry.resize(64, '\0');
    append_le16(entry, static_cast<std::uint32_t>(2 * name.size() + 2));  // ASCII names in the tests
    entry += static_cast<char>(type);
    entry += '\1';  // black
    append_le32(entry, FREE);
    append_le32(entry, right);
    append_le32(entry, child);
    entry.resize(0x74, '\0');
    append_le32(entry, start);
    append_le32(entry, size);
    append_le32(entry, 0);
    return entry;
}

}  // namespace ole2_detail

inline void append_le16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

inline void append_le32(std::string& out, std::uint32_t value) {
    append_le16(out, value & 0xFFFF);
    append_le16(out, value >> 16);
}

inline void put_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string build_compound_file(const std::vector<Ole2Stream>& streams) {
    using namespace ole2_detail;
    std::string mini_stream;
    std::vector<std::uint32_t> mini_table;
    std::vector<std::uint32_t> starts(streams.size(), END_OF_CHAIN);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const std::string& bytes = streams[i].bytes;
        if (bytes.empty() || bytes.size() >= 4096) continue;
        starts[i] = static_cast<std::uint32_t>(mini_stream.size() / MINI);
        const std::size_t count = count_of(bytes.size(), MINI);
        mini_table.resize(starts[i] + count);
        add_chain(mini_table, starts[i], count);
        mini_stream += bytes;
        mini_stream.resize(count_of(mini_stream.size(), MINI) * MINI, '\0');
    }
    const std::size_t directory_sectors = count_of((streams.size() + 1) * 128, SECTOR);
    const std::size_t mini_table_sectors = count_of(mini_table.size() * 4, SECTOR);
    const std::size_t mini_stream_sectors = count_of(mini_stream.size(), SECTOR);
    std::size_t data_sectors = directory_sectors + mini_table_sectors + mini_stream_sectors;
    for (const Ole2Stream& stream : streams)
        if (stream.bytes.size() >= 4096) data_sectors += count_of(stream.bytes.size(), SECTOR);
    std::size_t fat_sectors = 1;
    while (fat_sectors * (SECTOR / 4) < fat_sectors + data_sectors) ++fat_sectors;

    std::vector<std::uint32_t> fat(fat_sectors * (SECTOR / 4), FREE);
    for (std::size_t i = 0; i < fat_sectors; ++i) fat[i] = FAT_SECTOR;
    std::uint32_t next = static_cast<std::uint32_t>(fat_sectors);
    const auto place = [&](std::size_t count) {
        const std::uint32_t first = count == 0 ? END_OF_CHAIN : next;
        if (count != 0) add_chain(fat, next, count);
        next += static_cast<std::uint32_t>(count);
        return first;
    };
    const std::uint32_t directory_start = place(directory_sectors);
    const std::uint32_t mini_table_start = place(mini_table_sectors);
    const std::uint32_t mini_stream_start = place(mini_stream_sectors);
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (streams[i].bytes.size() >= 4096) starts[i] = place(count_of(streams[i].bytes.size(), SECTOR));

    std::string file = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    file.resize(0x18, '\0');
    append_le16(file, 0x3E);
    append_le16(file, 3);
    append_le16(file, 0xFFFE);
    append_le16(file, 9);
    append_le16(file, 6);
    file.resize(0x2C, '\0');
    append_le32(file, static_cast<std::uint32_t>(fat_sectors));
    append_le32(file, directory_start);
    append_le32(file, 0);
    append_le32(file, 4096);
    append_le32(file, mini_table_start);
    append_le32(file, static_cast<std::uint32_t>(mini_table_sectors));
    append_le32(file, END_OF_CHAIN);
    append_le32(file, 0);
    for (std::size_t i = 0; i < 109; ++i) append_le32(file, i < fat_sectors ? static_cast<std::uint32_t>(i) : FREE);
    for (const std::uint32_t entry : fat) append_le32(file, entry);

    std::string directory = directory_entry("Root Entry", 5, FREE, streams.empty() ? FREE : 1, mini_stream_start,
                                            static_cast<std::uint32_t>(mini_stream.size()));
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const std::uint32_t right = i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : FREE;
        directory += directory_entry(streams[i].name, 2, right, FREE, starts[i],
                                     static_cast<std::uint32_t>(streams[i].bytes.size()));
    }
    directory.resize(directory_sectors * SECTOR, '\0');
    file += directory;
    std::string table;
    for (const std::uint32_t entry : mini_table) append_le32(table, entry);
    table.resize(mini_table_sectors * SECTOR, '\xFF');
    file += table;
    mini_stream.resize(mini_stream_sectors * SECTOR, '\0');
    file += mini_stream;
    for (const Ole2Stream& stream : streams) {
        if (stream.bytes.size() < 4096) continue;
        file += stream.bytes;
        file.resize(count_of(file.size(), SECTOR) * SECTOR, '\0');
    }
    return file;
}

inline std::string biff_record(std::uint16_t type, std::string_view data) {
    std::string record;
    append_le16(record, type);
    append_le16(record, static_cast<std::uint32_t>(data.size()));
    record += data;
    return record;
}

inline std::string biff_characters(std::string_view utf8, bool compressed) {
    const std::string units = utf16(utf8, false, false);
    std::string out(1, compressed ? '\0' : '\1');
    if (!compressed) return out + units;
    for (std::size_t i = 0; i < units.size(); i += 2) out += units[i];
    return out;
}

inline std::string biff_unicode_string(std::string_view utf8, bool compressed) {
    std::string out;
    append_le16(out, static_cast<std::uint32_t>(utf16(utf8, false, false).size() / 2));
    return out + biff_characters(utf8, compressed);
}

inline std::string biff_workbook(const std::string& global_records, const std::vector<BiffSheet>& sheets) {
    const auto bof = [](std::uint32_t kind) {
        std::string data;
        append_le16(data, 0x0600);
        append_le16(data, kind);
        data.resize(16, '\0');
        return biff_record(0x0809, data);
    };
    std::vector<std::string> names;
    std::size_t bound_sheets = 0;
    for (const BiffSheet& sheet : sheets) {
        const std::string units = utf16(sheet.title, false, false);
        std::string name(1, static_cast<char>(units.size() / 2));
        name += '\1';
        names.push_back(name + units);
        bound_sheets += 4 + 6 + names.back().size();
    }
    const std::string end = biff_record(0x000A, "");
    std::size_t offset = bof(5).size() + global_records.size() + bound_sheets + end.size();
    std::string stream = bof(5) + global_records;
    std::string substreams;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        std::string data;
        append_le32(data, static_cast<std::uint32_t>(offset));
        data += '\0';
        data += '\0';
        stream += biff_record(0x0085, data + names[i]);
        const std::string substream = bof(0x10) + sheets[i].records + end;
        substreams += substream;
        offset += substream.size();
    }
    return stream + end + substreams;
}

inline std::string biff_label(std::uint16_t row, std::uint16_t column, std::string_view utf8) {
    std::string data;
    append_le16(data, row);
    append_le16(data, column);
    append_le16(data, 15);
    return biff_record(0x0204, data + biff_unicode_string(utf8));
}

inline std::string biff_label_sst(std::uint16_t row, std::uint16_t column, std::uint32_t index) {
    std::string data;
    append_le16(data, row);
    append_le16(data, column);
    append_le16(data, 15);
    append_le32(data, index);
    return biff_record(0x00FD, data);
}

}  // namespace quorvane::testing
