// Hostile compound files and BIFF8 streams: loops, sizes that lie, truncation, counts that
// lie. Each gives one diagnostic and its kind of problem, never a hang, a crash or a huge read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "search/ole2/compound_file.hpp"
#include "tests/support/ole2_builder.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::append_le16;
using testing::append_le32;
using testing::biff_label;
using testing::biff_record;
using testing::biff_unicode_string;
using testing::biff_workbook;
using testing::build_compound_file;
using testing::put_le32;
using testing::sector_offset;
using testing::TempDir;
using testing::write_file;

// A workbook stream of a little over 8 KiB: one sheet whose first cell holds 東京, then filler.
std::string workbook_stream(const std::string& globals = "") {
    std::string sheet = biff_label(0, 0, "東京");
    for (std::uint16_t row = 1; sheet.size() < 8192; ++row) sheet += biff_label(row, 0, "filler text");
    return biff_workbook(globals, {{"S", sheet}});
}

// The builder's layout for one large stream: the allocation table in sector 0, the directory
// in sector 1 (entry 1 the stream), the stream from sector 2 on.
constexpr std::uint32_t DIRECTORY_SECTOR = 1;
constexpr std::uint32_t STREAM_SECTOR = 2;
std::size_t fat_entry(std::uint32_t sector) { return sector_offset(0) + 4 * sector; }
std::size_t stream_entry(std::size_t field) { return sector_offset(DIRECTORY_SECTOR) + 128 + field; }

struct HostileCase {
    const char* name;
    std::function<void(std::string&)> damage;
    std::optional<ProblemKind> kind;  // nothing: the file reads whole
    const char* cause;
};

TEST(HostileOle2, DamagedContainersGiveOneDiagnosticAndTheirKind) {
    const HostileCase cases[] = {
        {"stream chain loops", [](std::string& f) { put_le32(f, fat_entry(STREAM_SECTOR + 3), STREAM_SECTOR); },
         ProblemKind::damaged, "loops"},
        {"stream chain leaves the file", [](std::string& f) { put_le32(f, fat_entry(STREAM_SECTOR), 0x00FFFFFF); },
         ProblemKind::damaged, "outside the file"},
        {"stream chain ends early", [](std::string& f) { put_le32(f, fat_entry(STREAM_SECTOR + 1), 0xFFFFFFFE); },
         ProblemKind::damaged, "end before its size"},
        {"directory chain loops", [](std::string& f) { put_le32(f, fat_entry(DIRECTORY_SECTOR), DIRECTORY_SECTOR); },
         ProblemKind::damaged, "loops"},
        {"stream size 4 GiB", [](std::string& f) { put_le32(f, stream_entry(0x78), 0xFFFFFFF0); },
         ProblemKind::over_limit, "passes"},
        {"stream size past the file", [](std::string& f) { put_le32(f, stream_entry(0x78), 100 << 20); },
         ProblemKind::damaged, "larger than the file"},
        {"allocation table count 4 billion", [](std::string& f) { put_le32(f, 0x2C, 0xFFFFFFFF); },
         ProblemKind::damaged, "allocation table"},
        {"allocation table list loops",
         [](std::string& f) {
             put_le32(f, 0x2C, 400);
             put_le32(f, 0x44, 1);
             put_le32(f, 0x48, 1);
             put_le32(f, sector_offset(1) + 508, 1);
             f.append(400 * 512, '\0');  // room for 400 table sectors
         },
         ProblemKind::damaged, "loops"},
        {"directory tree links to itself",
         [](std::string& f) {
             put_le32(f, stream_entry(0x44), 1);
             put_le32(f, stream_entry(0x48), 0);
             put_le32(f, stream_entry(0x4C), 1);
         },
         std::nullopt, ""},
        {"cut in half", [](std::string& f) { f.resize(f.size() / 2); }, ProblemKind::damaged, "larger than the file"},
        {"header only", [](std::string& f) { f.resize(512); }, ProblemKind::damaged, "compound file"},
        {"empty", [](std::string& f) { f.clear(); }, ProblemKind::damaged, "shorter than its header"},
        {"sector size 2^20", [](std::string& f) { f[0x1E] = 20; }, ProblemKind::damaged, "sector size"},
    };
    TempDir dir;
    for (const HostileCase& c : cases) {
        std::string file = build_compound_file({{"Workbook", workbook_stream()}});
        c.damage(file);
        const std::string path = dir.file("hostile.xls");
        write_file(path, file);
        ::testing::internal::CaptureStderr();
        const ExtractedText text = extract_xls(path);
        const std::string diagnostics = ::testing::internal::GetCapturedStderr();
        // A tree that links to itself still lists the stream once: the workbook is read whole.
        if (!c.kind) {
            EXPECT_FALSE(text.problem()) << c.name;
            EXPECT_EQ(text.match("東京").total, 1) << c.name;
            continue;
        }
        ASSERT_TRUE(text.problem()) << c.name;
        EXPECT_EQ(text.problem()->kind, *c.kind) << c.name << ": " << text.problem()->detail;
        EXPECT_NE(diagnostics.find(c.cause), std::string::npos) << c.name << ": " << diagnostics;
        EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << c.name << ": " << diagnostics;
    }
}

// BIFF structures that lie: counts far beyond the data, sheets that point anywhere, endless
// CONTINUE records. Each ends with a diagnostic after what could be read, within the stream.
TEST(HostileOle2, BiffCountsAndOffsetsThatLie) {
    const auto sst = [](std::uint32_t count, const std::string& strings) {
        std::string data;
        append_le32(data, count);
        append_le32(data, count);
        return biff_record(0x00FC, data + strings);
    };
    std::string empty_continues;
    for (int i = 0; i < 100000; ++i) empty_continues += biff_record(0x003C, "");
    std::string half_string;
    append_le16(half_string, 60000);
    half_string += '\1';
    struct Case {
        const char* name;
        std::string stream;
        ProblemKind kind;
    };
    std::string sheet_past_end = workbook_stream();
    put_le32(sheet_past_end, 4 + 16 + 4, 0x7FFFFFFF);  // the BOUNDSHEET's offset
    std::string sheet_inside_a_record = workbook_stream();
    put_le32(sheet_inside_a_record, 4 + 16 + 4, 4);
    const Case cases[] = {
        {"2^31 shared strings", workbook_stream(sst(0x80000000u, biff_unicode_string("a"))), ProblemKind::over_limit},
        {"a million shared strings, one stored", workbook_stream(sst(1000000, biff_unicode_string("a"))),
         ProblemKind::damaged},
        {"a string over 100 000 empty CONTINUE records", workbook_stream(sst(1, half_string) + empty_continues),
         ProblemKind::damaged},
        {"a sheet past the end", sheet_past_end, ProblemKind::partly_read},
        {"a sheet inside a record", sheet_inside_a_record, ProblemKind::partly_read},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("lying.xls");
        write_file(path, build_compound_file({{"Workbook", c.stream}}));
        ::testing::internal::CaptureStderr();
        const ExtractedText text = extract_xls(path);
        const std::string diagnostics = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(text.problem()) << c.name;
        EXPECT_EQ(text.problem()->kind, c.kind) << c.name << ": " << text.problem()->detail;
        EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << c.name << ": " << diagnostics;
    }
}

// Fifteen sheets whose offsets point at fifteen nested BOF records ahead of 100 000 cells: each
// walk would pass over the cells again. The walks stop once they pass over the stream twice; 17
// nested BOF records are damage at once.
TEST(HostileOle2, SheetsThatOverlapCostABoundedMultipleOfTheStream) {
    const auto bof = [] {
        std::string data;
        append_le16(data, 0x0600);
        append_le16(data, 0x0010);
        data.resize(16, '\0');
        return biff_record(0x0809, data);
    }();
    const auto overlapping = [&bof](int sheets, int nesting) {
        std::string cells;
        for (std::uint16_t row = 0; row < 50000; ++row) cells += biff_label(row, 0, "東京") + biff_label(row, 1, "x");
        std::string substream;
        for (int i = 0; i < nesting; ++i) substream += bof;
        substream += cells;
        for (int i = 0; i < nesting; ++i) substream += biff_record(0x000A, "");
        std::string globals_bof = bof;
        globals_bof[6] = 0x05;  // the globals' substream kind
        const std::size_t bound_sheet = 4 + 6 + 3;
        const std::size_t start = globals_bof.size() + sheets * bound_sheet + 4;
        std::string stream = globals_bof;
        for (int i = 0; i < sheets; ++i) {
            std::string data;
            append_le32(data, static_cast<std::uint32_t>(start + (i % nesting) * bof.size()));
            data += std::string("\0\0\x01\0S", 5);
            stream += biff_record(0x0085, data);
        }
        return stream + biff_record(0x000A, "") + substream;
    };
    struct Case {
        const char* name;
        std::string stream;
        ProblemKind kind;
    };
    const Case cases[] = {
        {"15 sheets over 15 nested substreams", overlapping(15, 15), ProblemKind::over_limit},
        {"17 nested substreams", overlapping(1, 17), ProblemKind::partly_read},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("overlap.xls");
        write_file(path, build_compound_file({{"Workbook", c.stream}}));
        ::testing::internal::CaptureStderr();
        const ExtractedText text = extract_xls(path);
        const std::string diagnostics = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(text.problem()) << c.name;
        EXPECT_EQ(text.problem()->kind, c.kind) << c.name << ": " << text.problem()->detail;
        EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << c.name;
        // Each sheet read whole adds its 50 000 places: at most two of them fit in the budget.
        EXPECT_LE(text.match("東京").records.size(), 100000u) << c.name;
    }
}

// The container alone: streams found whatever the letter case, small ones from the mini stream.
TEST(HostileOle2, StreamsAreFoundAndReadWhole) {
    const std::string small(100, 's');
    const std::string large(5000, 'L');
    const CompoundFile file = CompoundFile::from_bytes(build_compound_file({{"Small", small}, {"Large", large}}));
    EXPECT_EQ(file.stream_paths(), (std::vector<std::string>{"Small", "Large"}));
    EXPECT_EQ(file.read("small"), small);
    EXPECT_EQ(file.read("LARGE"), large);
    EXPECT_FALSE(file.read_if_present("Missing"));
    EXPECT_THROW(file.read("Large", 4999), ReadFailure);
}

}  // namespace
}  // namespace quorvane
