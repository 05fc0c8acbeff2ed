// Chunked ZIP entry reads: bounded chunks, bombs and budgets as for whole reads, a sink's exceptions.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "search/zip/zip_archive.hpp"
#include "tests/support/hostile_support.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;
using testing::write_zip;

// Writes the numbers 0, 1, 2 and on, each with a comma, until `size` is reached, then cuts the
// overshoot: size 5 builds "0,1,2," and keeps "0,1,2". The content differs from place to place, so
// a chunk lost, repeated or swapped shows when the joined bytes are compared.
std::string pattern_bytes(std::size_t size) {
    std::string bytes;
    bytes.reserve(size);
    for (std::size_t i = 0; bytes.size() < size; ++i) bytes += std::to_string(i) + ",";
    bytes.resize(size);
    return bytes;
}

TEST(ZipArchiveChunks, HandsOverTheEntryInBoundedChunks) {
    TempDir dir;
    const std::string path = dir.file("a.zip");
    const std::string big = pattern_bytes((3u << 20) + 17);
    write_zip(path, {{"big.xml", big}, {"stored.xml", "tiny", true}, {"empty.xml", ""}});
    const ZipArchive archive(path);
    // "BIG.XML" must find big.xml, since names match without regard to letter case. For
    // "empty.xml" the sink must not be called at all: a call with an empty chunk would fail its
    // size check.
    for (const char* name : {"big.xml", "stored.xml", "BIG.XML", "empty.xml"}) {
        SCOPED_TRACE(name);
        std::string joined;
        archive.read_chunks(name, [&](std::string_view chunk) {
            EXPECT_GT(chunk.size(), 0u);
            EXPECT_LE(chunk.size(), ZipArchive::CHUNK_BYTES);
            joined.append(chunk);
        });
        EXPECT_EQ(joined, archive.read(name));
    }
    EXPECT_THROW(archive.read_chunks("missing.xml", [](std::string_view) {}), std::runtime_error);
}

TEST(ZipArchiveChunks, BombsAndBudgetsAreRefusedAsByWholeReads) {
    TempDir dir;
    // 300 MiB of zeros from a few hundred KB, declared honestly or as 10 bytes: refused before
    // or while inflating, never handing over more than the limit.
    hostile::RawZipEntry lying = hostile::zero_bomb_entry("lying.xml", 300);
    // The data still inflates to 300 MiB, so a check of the declared size alone would let this
    // entry through; the bytes have to be counted as they come out.
    lying.declared_size = 10;
    const std::string bomb = dir.file("bomb.zip");
    write_file(bomb, hostile::raw_zip({hostile::zero_bomb_entry("honest.xml", 300), lying}));
    const ZipArchive bombs(bomb);
    for (const char* name : {"honest.xml", "lying.xml"}) {
        SCOPED_TRACE(name);
        // Lives outside the sink, so the count survives the exception that ends the read.
        std::uint64_t handed = 0;
        EXPECT_THROW(bombs.read_chunks(name, [&](std::string_view chunk) { handed += chunk.size(); }),
                     std::runtime_error);
        EXPECT_LE(handed, MAX_ENTRY_BYTES);
    }

    // A smaller limit, and an archive's budget shared by whole and chunked reads.
    const std::string many = dir.file("many.zip");
    std::vector<testing::ZipEntry> entries;
    for (int i = 0; i < 3; ++i) entries.push_back({"e" + std::to_string(i), std::string(1u << 20, 'a')});
    write_zip(many, entries);
    const ZipArchive archive(many, 3u << 19);  // 1.5 MiB
    // Entry e0 is far larger than this call's own limit of 1000 bytes, though it would fit the
    // archive's budget.
    EXPECT_THROW(archive.read_chunks(
                     "e0", [](std::string_view) {}, 1000),
                 std::runtime_error);
    // Passes only if the refused read left 1048576 of the budget's 1572864 bytes unspent. After it
    // at most 524288 remain, too few for e2.
    EXPECT_NO_THROW(archive.read("e1"));
    EXPECT_THROW(archive.read_chunks("e2", [](std::string_view) {}), std::runtime_error);
}

TEST(ZipArchiveChunks, SinkExceptionsPassThrough) {
    TempDir dir;
    write_zip(dir.file("a.zip"), {{"a.xml", pattern_bytes(200000)}});
    const ZipArchive archive(dir.file("a.zip"));
    int calls = 0;
    // A logic_error, because the archive's own refusals are runtime_errors: the two cannot be
    // mistaken for each other here.
    EXPECT_THROW(archive.read_chunks("a.xml",
                                     [&](std::string_view) {
                                         ++calls;
                                         throw std::logic_error("stop");
                                     }),
                 std::logic_error);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quorvane
