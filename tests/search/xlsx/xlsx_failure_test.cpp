// The XLSX reader on damaged files: one diagnostic, the places gathered before, no crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/xlsx_test_workbook.hpp"

namespace quorvane {
namespace {

using testing::search_xlsx_capturing;
using testing::Searched;
using testing::SheetSpec;
using testing::TempDir;
using testing::text_cell;
using testing::workbook_entries;
using testing::write_file;
using testing::write_zip;

// Expects exactly one diagnostic line of the XLSX reader naming the file and `cause_part`.
void expect_one_diagnostic(const std::string& diagnostics, const std::string& path, const std::string& cause_part) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(diagnostics.rfind("quorvane: read XLSX: " + path + ": ", 0), 0u) << diagnostics;
    // The first newline must be the last character, which allows one line and no more. For empty
    // output both sides are npos and agree, so it is the prefix test above that rejects a missing
    // diagnostic.
    EXPECT_EQ(diagnostics.find('\n'), diagnostics.size() - 1) << diagnostics;
    // An empty `cause_part` is found in any text; callers pass "" to check only the form of the
    // line.
    EXPECT_NE(diagnostics.find(cause_part), std::string::npos) << diagnostics;
}

// Keeps the order and any duplicates, so a comparison also checks the reading order; counts and
// previews are left out.
std::vector<std::string> locations(const FileMatches& matches) {
    std::vector<std::string> found;
    for (const MatchRecord& record : matches.records) found.push_back(record.location);
    return found;
}

TEST(XlsxFailure, FilesThatAreNotWorkbooksGiveNothingAndOneDiagnostic) {
    TempDir dir;
    // The files fail at different stages: no ZIP archive at all, an archive without a workbook, a
    // package whose main part is a Word document, and workbook XML that breaks off. Three of them
    // contain 東京, so a reader that fell back to searching raw content would show up as a match.
    write_file(dir.file("text.xlsx"), "東京 is plain text, not a workbook");
    write_zip(dir.file("empty.xlsx"), {{"readme.txt", "東京"}});
    write_zip(
        dir.file("document.xlsx"),
        {{"_rels/.rels", testing::relationships(testing::relationship("rId1", "officeDocument", "word/document.xml"))},
         {"word/document.xml",
          "<w:document xmlns:w=\"urn:w\"><w:body><w:p><w:r><w:t>東京</w:t></w:r></w:p>"
          "</w:body></w:document>"}});
    write_zip(dir.file("broken.xlsx"), {{"xl/workbook.xml", "<workbook><sheets>"}});
    const std::string missing = dir.file("missing.xlsx");
    // missing.xlsx is never written, so a file that does not exist has to pass the same checks.
    for (const std::string name : {"text.xlsx", "empty.xlsx", "document.xlsx", "broken.xlsx", "missing.xlsx"}) {
        // Names the file in failures reported from inside expect_one_diagnostic too.
        SCOPED_TRACE(name);
        const Searched searched = search_xlsx_capturing(dir.file(name), "東京");
        EXPECT_EQ(searched.matches, FileMatches{});
        expect_one_diagnostic(searched.diagnostics, dir.file(name), "");
    }
    // Through the dispatch too, whatever the extension's letter case.
    write_file(dir.file("TEXT.XLSX"), "東京");
    ::testing::internal::CaptureStderr();
    // The helper demands the "read XLSX" prefix, which shows that the upper-case extension still
    // led to the XLSX reader.
    EXPECT_EQ(search_in_file(dir.file("TEXT.XLSX"), "東京"), FileMatches{});
    expect_one_diagnostic(::testing::internal::GetCapturedStderr(), dir.file("TEXT.XLSX"), "");
}

TEST(XlsxFailure, DamageInTheThirdSheetKeepsWhatCameBeforeIt) {
    TempDir dir;
    const std::string path = dir.file("third.xlsx");
    // Sheet C: A1 is read, B1 names a shared string the table lacks; D1 and sheet D are never read.
    write_zip(path, workbook_entries({{"A", "<row r=\"1\">" + text_cell("A1", "k") + "</row>"},
                                      {"B", "<row r=\"1\">" + text_cell("A1", "k") + "</row>"},
                                      {"C",
                                       "<row r=\"1\">" + text_cell("A1", "k") + R"(<c r="B1" t="s"><v>7</v></c>)" +
                                           text_cell("D1", "k") + "</row>",
                                       testing::comment("A1", "k") + testing::comment("C1", "k")},
                                      {"D", "<row r=\"1\">" + text_cell("A1", "k") + "</row>"}},
                                     "<si><t>k</t></si>"));
    const Searched searched = search_xlsx_capturing(path, "k");
    // The comment on A1 is kept because its place comes before the damage in B1. The one on C1
    // comes after it and is lost, although the comments part itself is sound.
    EXPECT_EQ(locations(searched.matches), (std::vector<std::string>{"A!A1", "B!A1", "C!A1", "C!A1 コメント"}));
    EXPECT_EQ(searched.matches.total, 4);
    // The table holds one string, so 0 is its only valid index.
    expect_one_diagnostic(searched.diagnostics, path, "sheet \"C\": shared string index 7");
}

// One kind of damage. `rows` is raw XML set between a good row 1 and a good row 99, and `cause`
// must occur in the diagnostic. `name` becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct DamagedSheet {
    const char* name;
    std::string rows;
    const char* cause;
};

class XlsxDamagedSheet : public ::testing::TestWithParam<DamagedSheet> {};

// Each sheet holds a good cell A1 before the damage: it is kept, nothing after it is read.
TEST_P(XlsxDamagedSheet, EndsTheReaderWithADiagnosticAfterTheCellsBeforeIt) {
    const DamagedSheet& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("damaged.xlsx");
    // Row 99, the comment on A98 and sheet T are all intact and hold the keyword; any of them in
    // the result would mean that reading went on past the damage.
    write_zip(path, workbook_entries({{"S",
                                       "<row r=\"1\">" + text_cell("A1", "k") + "</row>" + c.rows + "<row r=\"99\">" +
                                           text_cell("A99", "k") + "</row>",
                                       testing::comment("B1", "k") + testing::comment("A98", "k")},
                                      {"T", "<row r=\"1\">" + text_cell("A1", "k") + "</row>"}},
                                     "<si><t>k</t></si>"));
    const Searched searched = search_xlsx_capturing(path, "k");
    // B1 has no cell, but its comment belongs to row 1 and so comes before the damage.
    EXPECT_EQ(locations(searched.matches), (std::vector<std::string>{"S!A1", "S!B1 コメント"}));
    expect_one_diagnostic(searched.diagnostics, path, c.cause);
}

// The last valid cell is XFD1048576, column 16384. The first two cases go one row and one column
// past it. The huge shared index is 2^64 + 1, which would wrap round to 1 in 64 bits instead of
// being refused. In the last case the second cell has no reference and takes the place after XFD2,
// which would be column 16385.
INSTANTIATE_TEST_SUITE_P(
    Cases, XlsxDamagedSheet,
    ::testing::Values(
        DamagedSheet{"RowBeyondTheSheet", R"(<row r="2"><c r="XFD1048577" t="inlineStr"><is><t>k</t></is></c></row>)",
                     "invalid cell reference \"XFD1048577\""},
        DamagedSheet{"ColumnBeyondTheSheet", R"(<row r="2"><c r="XFE2" t="inlineStr"><is><t>k</t></is></c></row>)",
                     "XFE2"},
        DamagedSheet{"HugeNumbers", R"(<row r="2"><c r="A99999999999999999999999" t="s"><v>0</v></c></row>)",
                     "A99999999999999999999999"},
        DamagedSheet{"Garbage", R"(<row r="2"><c r="東京" t="s"><v>0</v></c></row>)", "東京"},
        DamagedSheet{"RowZero", R"(<row r="2"><c r="A0"><v>1</v></c></row>)", "A0"},
        DamagedSheet{"RowNumberGarbage", R"(<row r="-2"><c t="s"><v>0</v></c></row>)", "invalid row number \"-2\""},
        DamagedSheet{"SharedIndexNotANumber", R"(<row r="2"><c r="A2" t="s"><v>x1</v></c></row>)",
                     "invalid shared string index"},
        DamagedSheet{"SharedIndexHuge", R"(<row r="2"><c r="A2" t="s"><v>18446744073709551617</v></c></row>)",
                     "invalid shared string index"},
        DamagedSheet{"CellsPastTheLastColumn",
                     R"(<row r="2"><c r="XFD2"/><c t="inlineStr"><is><t>k</t></is></c></row>)", "row 2"}),
    [](const ::testing::TestParamInfo<DamagedSheet>& info) { return std::string(info.param.name); });

// The counterpart of the cases just beyond the limits: a bound that is one too strict fails here.
TEST(XlsxFailure, TheLastCellOfTheSheetIsStillACell) {
    TempDir dir;
    const std::string path = dir.file("corner.xlsx");
    // The comment writes its reference in lower case with a $, and must still land on the same
    // cell as the value.
    write_zip(path,
              workbook_entries({{"S", R"(<row r="1048576"><c r="XFD1048576" t="inlineStr"><is><t>k</t></is></c></row>)",
                                 testing::comment("xfd$1048576", "k")}}));
    const Searched searched = search_xlsx_capturing(path, "k");
    EXPECT_EQ(locations(searched.matches), (std::vector<std::string>{"S!XFD1048576", "S!XFD1048576 コメント"}));
    // No diagnostic at all: the corner cell is ordinary input.
    EXPECT_EQ(searched.diagnostics, "");
}

TEST(XlsxFailure, BrokenSheetPartsAndRelationshipsEndTheReaderAtThatSheet) {
    struct Case {
        const char* name;
        const char* entry;  // the entry to replace or drop
        const char* bytes;  // its new bytes; nullptr drops it
        const char* cause;
    };
    // Each case damages one entry that the second sheet depends on. Both replaced relationship
    // parts keep rId1 intact, so the first sheet can still be read. In the last case the target is
    // absolute and differs in letter case, yet counts as the same part as worksheets/sheet1.xml.
    const Case cases[] = {
        {"missing sheet part", "xl/worksheets/sheet2.xml", nullptr, "sheet \"Second\""},
        {"malformed sheet part", "xl/worksheets/sheet2.xml", "<worksheet><sheetData><row>", "xl/worksheets/sheet2.xml"},
        {"missing comments part", "xl/comments2.xml", nullptr, "xl/comments2.xml"},
        {"bad comment reference", "xl/comments2.xml",
         "<comments><commentList><comment ref=\"1A\"><text><t>k</t></text></comment></commentList></comments>", "1A"},
        {"sheet without relationship", "xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet")"
         R"( Target="worksheets/sheet1.xml"/></Relationships>)",
         "no relationship \"rId2\""},
        {"two sheets naming one part", "xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet")"
         R"( Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet")"
         R"( Target="/xl/worksheets/SHEET1.xml"/></Relationships>)",
         "belongs to an earlier sheet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("broken.xlsx");
        // Only Second has comments, in xl/comments2.xml. Third is sound, so its absence from the
        // result shows that the reader stopped.
        std::vector<testing::ZipEntry> entries = workbook_entries(
            {{"First", "<row r=\"1\">" + text_cell("A1", "k") + "</row>"},
             {"Second", "<row r=\"1\">" + text_cell("A1", "k") + "</row>", testing::comment("A1", "k")},
             {"Third", "<row r=\"1\">" + text_cell("A1", "k") + "</row>"}});
        // Dropping comes first: once the entries with null bytes are gone, the loop below never
        // assigns a null pointer to a string.
        std::erase_if(entries, [&](const testing::ZipEntry& entry) { return entry.name == c.entry && !c.bytes; });
        for (testing::ZipEntry& entry : entries)
            if (entry.name == c.entry) entry.bytes = c.bytes;
        write_zip(path, entries);
        const Searched searched = search_xlsx_capturing(path, "k");
        // Second!A1 is missing even where only the comments part is bad. Unlike a damaged cell,
        // that costs the whole sheet, including values that could be read.
        EXPECT_EQ(locations(searched.matches), (std::vector<std::string>{"First!A1"}));
        expect_one_diagnostic(searched.diagnostics, path, c.cause);
    }
}

}  // namespace
}  // namespace quorvane
