// Hostile ZIP archives in each Office and OpenDocument format: bombs, lying sizes, huge entry lists, damage.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "search/zip/zip_archive.hpp"
#include "tests/support/hostile_support.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using hostile::RawZipEntry;
using testing::TempDir;
using testing::write_file;

constexpr std::string_view KEYWORD = "鍵語";

struct Format {
    const char* name;
    const char* operation;  // the reader's diagnostic operation
    std::vector<RawZipEntry> (*package)(std::string_view text);
    std::string_view text_part;
    const char* location;  // where the package's text lies
};

const Format FORMATS[] = {
    {"docx", "read DOCX", hostile::docx_package, hostile::DOCX_TEXT_PART, "行1"},
    {"xlsx", "read XLSX", hostile::xlsx_package, hostile::XLSX_TEXT_PART, "Sheet1!A1"},
    {"pptx", "read PPTX", hostile::pptx_package, hostile::PPTX_TEXT_PART, "スライド1"},
    {"odt", "read ODT", hostile::odt_package, hostile::ODF_TEXT_PART, "行1"},
    {"ods", "read ODS", hostile::ods_package, hostile::ODF_TEXT_PART, "Sheet1!A1"},
    {"odp", "read ODP", hostile::odp_package, hostile::ODF_TEXT_PART, "スライド1"},
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

std::string format_name(const ::testing::TestParamInfo<Format>& info) { return info.param.name; }

class HostileZip : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override {
        if (std::string_view(GetParam().name) == "pptx" && !HAS_PPTX) GTEST_SKIP() << "built without PPTX";
    }

    // The path of a file of the format named `stem`.
    std::string path_of(std::string_view stem) const { return dir_.file(std::string(stem) + "." + GetParam().name); }

    // Writes `entries` as an archive of the format.
    std::string write_package(std::string_view stem, const std::vector<RawZipEntry>& entries) const {
        const std::string path = path_of(stem);
        write_file(path, hostile::raw_zip(entries));
        return path;
    }

    // Runs the hostile file and then a good text file with the keyword: the hostile file gives
    // no rows and one diagnostic line of its reader; the run goes on to the good file.
    void expect_refused_and_run_goes_on(const std::string& hostile_path, std::string_view cause_part = {}) const {
        const std::string good = dir_.file("good.txt");
        write_file(good, "before " + std::string(KEYWORD) + " after\n");
        const hostile::RunOutcome run = hostile::run_worker({hostile_path, good}, {std::string(KEYWORD)}, 2);
        EXPECT_EQ(run.done, (DoneMessage{2, 1, false}));
        EXPECT_EQ(run.statuses, 2);
        EXPECT_EQ(hostile::row_paths(run), std::vector<std::string>{good});
        const std::vector<std::string> lines = hostile::lines_of(run.diagnostics);
        ASSERT_EQ(lines.size(), 1u) << run.diagnostics;
        const std::string prefix = "quorvane: " + std::string(GetParam().operation) + ": " + hostile_path + ": ";
        EXPECT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(cause_part), std::string::npos) << lines[0];
    }

    TempDir dir_;
};

INSTANTIATE_TEST_SUITE_P(Formats, HostileZip, ::testing::ValuesIn(FORMATS), format_name);

TEST_P(HostileZip, TheBuiltPackageIsReadWhenNothingIsWrong) {
    const std::string path = write_package("plain", GetParam().package(KEYWORD));
    const hostile::RunOutcome run = hostile::run_worker({path}, {std::string(KEYWORD)});
    EXPECT_EQ(run.done, (DoneMessage{1, 1, false}));
    ASSERT_EQ(run.rows.size(), 1u);
    EXPECT_EQ(run.rows[0].location, GetParam().location);
    EXPECT_EQ(run.diagnostics, "");
}

// An entry that declares its real, enormous size is refused before anything is inflated.
TEST_P(HostileZip, BombThatDeclaresItsSizeIsRefused) {
    std::vector<RawZipEntry> entries = GetParam().package(KEYWORD);
    hostile::replace_entry(entries, hostile::zero_bomb_entry(std::string(GetParam().text_part), 300));
    const std::string path = write_package("bomb", entries);
    ASSERT_LT(std::filesystem::file_size(path), 1u << 20);
    expect_refused_and_run_goes_on(path, "declares more than 256 MiB");
}

// An entry that declares a few bytes and inflates to 300 MiB is stopped at the ceiling.
TEST_P(HostileZip, BombThatLiesAboutItsSizeStopsAtTheCeiling) {
    std::vector<RawZipEntry> entries = GetParam().package(KEYWORD);
    RawZipEntry bomb = hostile::zero_bomb_entry(std::string(GetParam().text_part), 300);
    bomb.declared_size = 4096;
    hostile::replace_entry(entries, std::move(bomb));
    expect_refused_and_run_goes_on(write_package("liar", entries));
}

// A size that claims more than the entry holds (but stays under the ceiling) costs nothing:
// the bytes really there are read (their CRC is right) and the text is found.
TEST_P(HostileZip, OverstatedSizeReadsTheRealBytes) {
    std::vector<RawZipEntry> entries = GetParam().package(KEYWORD);
    for (RawZipEntry& entry : entries)
        if (entry.name == GetParam().text_part) entry.declared_size = 200u << 20;
    const hostile::RunOutcome run = hostile::run_worker({write_package("overclaim", entries)}, {std::string(KEYWORD)});
    EXPECT_EQ(run.done, (DoneMessage{1, 1, false}));
    EXPECT_EQ(run.diagnostics, "");
}

// 100 000 further entries (stored, empty: the archive stays small) neither break nor hide the
// package's text.
TEST_P(HostileZip, HundredThousandEntriesAreListedAndTheTextIsFound) {
    std::vector<RawZipEntry> entries = GetParam().package(KEYWORD);
    entries.reserve(entries.size() + 100000);
    for (int i = 0; i < 100000; ++i) entries.push_back(hostile::stored_entry("filler/" + std::to_string(i), ""));
    const std::string path = write_package("crowded", entries);
    const hostile::RunOutcome run = hostile::run_worker({path}, {std::string(KEYWORD)});
    EXPECT_EQ(run.done, (DoneMessage{1, 1, false}));
    ASSERT_EQ(run.rows.size(), 1u);
    EXPECT_EQ(run.rows[0].location, GetParam().location);
    EXPECT_EQ(run.diagnostics, "");
}

// A hundred thousand slides, each its own part, listed by relationships stored in reverse and
// under a root with a hundred thousand namespace declarations: every slide is read, in order,
// and finding each one costs the same whatever the package's size (a scan of the relationships
// or of the root's declarations for every slide made this quadratic).
TEST(HostileZipScale, HundredThousandSlidesAreAllRead) {
    if (!HAS_PPTX) GTEST_SKIP() << "built without PPTX";
    constexpr int SLIDES = 100000;
    std::vector<RawZipEntry> entries = hostile::pptx_package(KEYWORD);
    std::string declarations;
    for (int i = 0; i < SLIDES; ++i) declarations += " xmlns:d" + std::to_string(i) + "=\"urn:d\"";
    std::string ids;
    std::string rels;
    for (int i = SLIDES; i >= 1; --i)
        rels += "<Relationship Id=\"s" + std::to_string(i) +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" "
                "Target=\"slides/slide" +
                std::to_string(i) + ".xml\"/>";
    for (int i = 1; i <= SLIDES; ++i)
        ids += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"s" + std::to_string(i) + "\"/>";
    hostile::replace_entry(entries,
                           hostile::deflated_entry(
                               "ppt/presentation.xml",
                               R"(<p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")"
                               R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")" +
                                   declarations + "><p:sldIdLst>" + ids + "</p:sldIdLst></p:presentation>"));
    hostile::replace_entry(
        entries, hostile::deflated_entry(
                     "ppt/_rels/presentation.xml.rels",
                     R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" + rels +
                         "</Relationships>"));
    const RawZipEntry slide = entries.back();  // the package's one slide, holding the keyword
    for (int i = 2; i <= SLIDES; ++i) {
        RawZipEntry copy = slide;
        copy.name = "ppt/slides/slide" + std::to_string(i) + ".xml";
        entries.push_back(std::move(copy));
    }
    TempDir dir;
    const std::string path = dir.file("slides.pptx");
    write_file(path, hostile::raw_zip(entries));
    const hostile::RunOutcome run = hostile::run_worker({path}, {std::string(KEYWORD)});
    EXPECT_EQ(run.done, (DoneMessage{1, 1, false}));
    ASSERT_EQ(run.rows.size(), static_cast<std::size_t>(SLIDES));
    EXPECT_EQ(run.rows.back().location, "スライド100000");
    EXPECT_EQ(run.rows.back().count_file, SLIDES);
    EXPECT_EQ(run.diagnostics, "");
}

struct Damage {
    const char* name;
    // Takes a whole archive and the offset of its central directory; gives the damaged bytes.
    std::string (*apply)(const std::string& archive, std::uint64_t cd_offset);
};

const Damage DAMAGES[] = {
    {"CutInTheCentralDirectory",
     [](const std::string& archive, std::uint64_t cd_offset) {
         return archive.substr(0, cd_offset + (archive.size() - cd_offset) / 2);
     }},
    {"CentralDirectoryHalvedEndRecordKept",
     [](const std::string& archive, std::uint64_t cd_offset) {
         const std::size_t end_record = archive.size() - 22;
         return archive.substr(0, cd_offset + (end_record - cd_offset) / 2) + archive.substr(end_record);
     }},
    {"EndRecordOnly", [](const std::string& archive, std::uint64_t) { return archive.substr(archive.size() - 22); }},
    {"LocalHeadersOnly",
     [](const std::string& archive, std::uint64_t cd_offset) { return archive.substr(0, cd_offset); }},
    {"EndRecordPointsPastTheFile",
     [](const std::string& archive, std::uint64_t) {
         std::string damaged = archive;
         damaged[damaged.size() - 3] = '\x7F';  // the high byte of the directory's offset
         return damaged;
     }},
};

TEST_P(HostileZip, TruncatedOrInconsistentCentralDirectory) {
    for (const Damage& damage : DAMAGES) {
        SCOPED_TRACE(damage.name);
        std::uint64_t cd_offset = 0;
        const std::string archive = hostile::raw_zip(GetParam().package(KEYWORD), &cd_offset);
        const std::string path = path_of(damage.name);
        write_file(path, damage.apply(archive, cd_offset));
        expect_refused_and_run_goes_on(path);
    }
}

struct Impostor {
    const char* name;
    std::string bytes;
};

TEST_P(HostileZip, FilesOfOtherKindsUnderTheFormatsName) {
    const Impostor impostors[] = {
        {"Empty", ""},
        {"Pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"},
        {"Png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
        {"Text", "鍵語 in plain text, not an archive\n"},
        {"Gzip", std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03\x03\0\0\0\0\0\0\0\0\0", 20)},
        {"OnlyTheLocalSignature", "PK\x03\x04"},
        {"ZipOfSomethingElse", hostile::raw_zip({hostile::stored_entry("mimetype", "application/epub+zip"),
                                                 hostile::deflated_entry("content.opf", "<package>鍵語</package>")})},
    };
    for (const Impostor& impostor : impostors) {
        SCOPED_TRACE(impostor.name);
        const std::string path = path_of(impostor.name);
        write_file(path, impostor.bytes);
        expect_refused_and_run_goes_on(path);
    }
}

// A workbook whose sheets are each well under the entry ceiling but pass the archive's budget
// together: the sheets read before the budget ran out keep their cells. It inflates over 1 GiB,
// hence "Large" (ctest -E Large leaves it out of a quick run).
TEST(HostileZipLarge, SheetsBeyondTheArchiveBudgetEndTheWorkbook) {
    TempDir dir;
    constexpr int SHEETS = 5;
    constexpr std::uint64_t PADDING_MIB = 230;  // five of them pass 1 GiB
    static_assert(SHEETS * PADDING_MIB > (MAX_ARCHIVE_BYTES >> 20) && PADDING_MIB < (MAX_ENTRY_BYTES >> 20));
    std::string sheet_list;
    std::string rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    std::vector<RawZipEntry> entries;
    for (int i = 1; i <= SHEETS; ++i) {
        const std::string n = std::to_string(i);
        sheet_list += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet" +
                n + ".xml\"/>";
        // The keyword cell comes first, then the padding: whitespace between rows.
        const std::string sheet =
            hostile::xlsx_sheet_xml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>鍵語</t></is></c></row>)");
        const std::size_t cut = sheet.find("</sheetData>");
        entries.push_back(hostile::filler_entry("xl/worksheets/sheet" + n + ".xml", sheet.substr(0, cut), " ",
                                                PADDING_MIB, sheet.substr(cut)));
    }
    entries.insert(entries.begin(),
                   {hostile::deflated_entry(
                        "xl/workbook.xml",
                        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
                        R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)" +
                            sheet_list + "</sheets></workbook>"),
                    hostile::deflated_entry("xl/_rels/workbook.xml.rels", rels + "</Relationships>")});
    const std::string path = dir.file("padded.xlsx");
    write_file(path, hostile::raw_zip(entries));

    const hostile::RunOutcome run = hostile::run_worker({path}, {std::string(KEYWORD)});
    EXPECT_EQ(run.done, (DoneMessage{1, 1, false}));
    std::vector<std::string> locations;
    for (const ResultRow& row : run.rows) locations.push_back(row.location);
    EXPECT_EQ(locations, (std::vector<std::string>{"S1!A1", "S2!A1", "S3!A1", "S4!A1"}));
    const std::vector<std::string> lines = hostile::lines_of(run.diagnostics);
    ASSERT_EQ(lines.size(), 1u) << run.diagnostics;
    EXPECT_EQ(lines[0].rfind("quorvane: read XLSX: " + path + ": sheet \"S5\": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("together"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace quorvane
