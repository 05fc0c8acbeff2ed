// The libzip wrapper: bounded entry reads, lying sizes, shared budgets, reads from memory or the file.
#include <gtest/gtest.h>

#include "search/zip/zip_archive.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;
using testing::write_zip;

TEST(ZipArchive, ListsEntriesInArchiveOrderAndReadsThem) {
    TempDir dir;
    const std::string path = dir.file("a.zip");
    write_zip(path, {{"b/second.xml", "two"}, {"a/first.xml", "one"}, {"Upper/Case.XML", "three"}});
    const ZipArchive archive(path);
    EXPECT_EQ(archive.entry_names(), (std::vector<std::string>{"b/second.xml", "a/first.xml", "Upper/Case.XML"}));
    EXPECT_EQ(archive.read("a/first.xml"), "one");
    EXPECT_EQ(archive.read("upper/case.xml"), "three");  // part names ignore letter case
    EXPECT_FALSE(archive.read_if_present("missing.xml").has_value());
    EXPECT_THROW(archive.read("missing.xml"), std::runtime_error);
}

TEST(ZipArchive, EntryInflatingBeyondTheLimitFailsTheRead) {
    TempDir dir;
    const std::string path = dir.file("bomb.zip");
    write_zip(path, {{"big.xml", std::string(3 << 20, 'a')}});  // compresses to a few KB
    const ZipArchive archive(path);
    EXPECT_THROW(archive.read("big.xml", 1 << 20), std::runtime_error);
    EXPECT_EQ(archive.read("big.xml", 4 << 20).size(), 3u << 20);
}

// Overwrites a 32-bit field of every entry's headers with `value`: at `local_at` in each local
// header and at `central_at` in each central directory record.
void overwrite_header_field(const std::string& path, std::size_t local_at, std::size_t central_at,
                            std::uint32_t value) {
    std::string bytes = testing::read_file(path);
    const auto put32 = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    for (std::size_t at = bytes.find("PK\x03\x04"); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 4))
        put32(at + local_at);
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4))
        put32(at + central_at);
    write_file(path, bytes);
}

// Overwrites every uncompressed-size field of a one-entry archive with `size`.
void lie_about_size(const std::string& path, std::uint32_t size) { overwrite_header_field(path, 22, 24, size); }

TEST(ZipArchive, DeclaredSizeThatLiesCannotGetPastTheLimit) {
    TempDir dir;
    const std::string path = dir.file("liar.zip");
    write_zip(path, {{"big.xml", std::string(3 << 20, 'a')}});
    lie_about_size(path, 10);
    try {
        const ZipArchive archive(path);
        EXPECT_THROW(archive.read("big.xml", 1 << 20), std::runtime_error);
    } catch (const std::runtime_error&) {
        SUCCEED() << "refused at opening";
    }
}

TEST(ZipArchive, ReadsOfOneArchiveShareABudget) {
    TempDir dir;
    const std::string path = dir.file("many.zip");
    std::vector<testing::ZipEntry> entries;
    for (int i = 0; i < 5; ++i) entries.push_back({"e" + std::to_string(i), std::string(1u << 20, 'a')});
    write_zip(path, entries);
    const ZipArchive archive(path, 4u << 20);
    for (int i = 0; i < 4; ++i) EXPECT_NO_THROW(archive.read("e" + std::to_string(i)));
    EXPECT_THROW(archive.read("e4"), std::runtime_error);  // past the budget together
}

TEST(ZipArchive, RefusesFilesThatAreNotArchives) {
    TempDir dir;
    write_file(dir.file("plain.docx"), "this is not a zip archive");
    EXPECT_THROW(ZipArchive(dir.file("plain.docx")), std::runtime_error);
    EXPECT_THROW(ZipArchive(dir.file("missing.docx")), std::runtime_error);
    EXPECT_THROW(ZipArchive(dir.path().string()), std::runtime_error);  // a folder
}

// What opening `path` and reading each entry gives, as text: the entries and their bytes, or
// the errors.
std::string outcome_of_reading(const std::string& path, std::uint64_t in_memory_up_to,
                               std::uint64_t whole_inflate_up_to = WHOLE_INFLATE_BYTES) {
    try {
        const ZipArchive archive(path, MAX_ARCHIVE_BYTES, in_memory_up_to, whole_inflate_up_to);
        std::string outcome;
        for (const std::string& name : archive.entry_names()) {
            outcome += name + ": ";
            try {
                outcome += archive.read(name, 4 << 20);
            } catch (const std::runtime_error& error) {
                outcome += std::string("error ") + error.what();
            }
            outcome += "\n";
        }
        return outcome;
    } catch (const std::runtime_error& error) {
        return std::string("open error ") + error.what();
    }
}

// A small file is read from memory, a large one where it lies: both give the same entries,
// bytes and errors, on sound and damaged archives alike.
TEST(ZipArchive, FromMemoryOrFromTheFileTheSameArchiveReadsTheSame) {
    TempDir dir;
    const std::string sound = dir.file("sound.zip");
    write_zip(
        sound,
        {{"a.xml", "one"}, {"b/c.xml", std::string(100000, 'x') + "tail"}, {"big.xml", std::string(3 << 20, 'a')}});
    const std::string bytes = testing::read_file(sound);
    std::vector<std::pair<std::string, std::string>> archives = {{"sound", bytes}};
    archives.emplace_back("cut in the central directory", bytes.substr(0, bytes.size() - 30));
    archives.emplace_back("cut in the data", bytes.substr(0, bytes.size() / 2));
    std::string damaged = bytes;
    damaged[damaged.size() / 2] ^= 0x55;  // inside a deflated entry
    archives.emplace_back("damaged data", damaged);
    archives.emplace_back("not an archive", "PK\x03\x04 and then nothing");
    for (const auto& [name, archive_bytes] : archives) {
        const std::string path = dir.file("x.zip");
        write_file(path, archive_bytes);
        EXPECT_EQ(outcome_of_reading(path, 0), outcome_of_reading(path, UINT64_MAX)) << name;
    }
    EXPECT_EQ(outcome_of_reading(sound, 0).find("error"), std::string::npos);
}

// Overwrites the CRC-32 recorded for every entry of an archive with `crc`.
void record_crc(const std::string& path, std::uint32_t crc) { overwrite_header_field(path, 14, 16, crc); }

// Small deflated entries are inflated in one call, larger ones as a stream: on sound and damaged
// archives both ways give the same bytes and the same errors.
TEST(ZipArchive, InflatedWholeOrAsAStreamAnEntryReadsTheSame) {
    TempDir dir;
    std::string text;
    for (int i = 0; text.size() < 300000; ++i) text += "段落 " + std::to_string(i * 7919 % 1000) + " の本文\n";
    const std::string sound = dir.file("sound.zip");
    write_zip(sound, {{"a.xml", "one"}, {"b.xml", text}, {"empty.xml", ""}});
    const std::string bytes = testing::read_file(sound);
    std::vector<std::pair<std::string, std::string>> archives = {{"sound", bytes}};
    std::string damaged = bytes;
    damaged[bytes.find("b.xml") + 5 + bytes.size() / 8] ^= 0x55;  // inside b.xml's deflated data
    archives.emplace_back("damaged data", damaged);
    archives.emplace_back("cut in the data", bytes.substr(0, bytes.size() / 2));
    for (const auto& [name, archive_bytes] : archives) {
        const std::string path = dir.file("x.zip");
        write_file(path, archive_bytes);
        const std::string outcome = outcome_of_reading(path, UINT64_MAX);
        EXPECT_EQ(outcome, outcome_of_reading(path, UINT64_MAX, 0)) << name;
        EXPECT_EQ(outcome.find("error") == std::string::npos, name == "sound") << name << ": " << outcome;
    }
    EXPECT_NE(outcome_of_reading(sound, UINT64_MAX).find(text), std::string::npos);

    const std::string wrong_crc = dir.file("crc.zip");
    write_zip(wrong_crc, {{"b.xml", text}});
    record_crc(wrong_crc, 0x12345678);
    const std::string outcome = outcome_of_reading(wrong_crc, UINT64_MAX);
    EXPECT_EQ(outcome, outcome_of_reading(wrong_crc, UINT64_MAX, 0));
    EXPECT_NE(outcome.find("error"), std::string::npos) << outcome;
}

// An entry inflated whole is handed over in chunks from a buffer the archive reuses; a sink that
// reads another entry between two chunks must not disturb the chunks still to come.
TEST(ZipArchive, ASinkMayReadAnotherEntryMidway) {
    TempDir dir;
    const std::string path = dir.file("two.zip");
    std::string first;
    for (int i = 0; first.size() < 3 * ZipArchive::CHUNK_BYTES; ++i) first += std::to_string(i) + ",";
    write_zip(path, {{"first.xml", first}, {"second.xml", std::string(200000, 'z')}});
    const ZipArchive archive(path);
    std::string got;
    archive.read_chunks("first.xml", [&](std::string_view chunk) {
        got.append(chunk);
        EXPECT_EQ(archive.read("second.xml"), std::string(200000, 'z'));
    });
    EXPECT_EQ(got, first);
}

}  // namespace
}  // namespace quorvane
