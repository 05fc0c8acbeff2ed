// The XLSX reader on workbooks that a spreadsheet program wrote, and on small built ones.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/xlsx_test_workbook.hpp"

namespace quorvane {
namespace {

using testing::comment;
using testing::SheetSpec;
using testing::TempDir;
using testing::text_cell;
using testing::workbook_entries;
using testing::write_zip;

const std::string WORKBOOK = std::string(QUORVANE_FIXTURES) + "/xlsx/workbook.xlsx";

struct FixtureCase {
    const char* name;
    const char* keyword;
    FileMatches expected;
};

// workbook.fods, saved as XLSX by LibreOffice: sheets Zulu, Alpha (hidden) and "売上 2024!".
// Zulu holds the number 2024 (A1), the text 2024年度 in two runs (B1), a formula with the text
// result 東京支店 (C1) and one yielding a number from 東京 (D1); 東京 three times (A2); 大阪支社
// with a comment 大阪の注記 (B2); a line break (C2); 東京タワー (D2); TRUE (A3); the date
// 2024-04-01 (B3); a comment on the empty cell D3; Tokyo with a comment "tokyo note" (A4). The
// comments part lists A4 before B2 and D3.
class XlsxFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(XlsxFixture, GivesExactlyTheseRecords) {
    const FixtureCase& c = GetParam();
    EXPECT_EQ(search_in_xlsx(WORKBOOK, c.keyword), c.expected);
    EXPECT_EQ(search_in_file(WORKBOOK, c.keyword), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    LibreOfficeWorkbook, XlsxFixture,
    ::testing::Values(
        // Only the text matches: not the number, the date, nor the title that holds 2024.
        FixtureCase{"NumberNeverMatches", "2024", {{{"Zulu!B1", 1, "2024年度"}}, 1}},
        FixtureCase{"TextInTwoRuns", "2024年度", {{{"Zulu!B1", 1, "2024年度"}}, 1}},
        // Reading order: rows from the top, each left to right, then the sheets in workbook
        // order (Zulu before Alpha); B1 before A2; hidden sheets too; titles as stored.
        FixtureCase{"ReadingOrderAcrossRowsAndSheets",
                    "東京",
                    {{{"Zulu!C1", 1, "東京支店"},
                      {"Zulu!A2", 3, "東京と東京と東京"},
                      {"Zulu!C2", 1, "一行目 東京二行目"},
                      {"Zulu!D2", 1, "東京タワー"},
                      {"Zulu!D3 コメント", 1, "空のセルに東京"},
                      {"Alpha!C1", 1, "隠しシートの東京"},
                      {"売上 2024!!B1", 1, "東京B1"},
                      {"売上 2024!!A2", 1, "東京A2"}},
                     10}},
        // The value's record comes before its comment's.
        FixtureCase{
            "ValueBeforeComment", "大阪", {{{"Zulu!B2", 1, "大阪支社"}, {"Zulu!B2 コメント", 1, "大阪の注記"}}, 2}},
        // Case-sensitive in values and comments alike.
        FixtureCase{"ValueIsCaseSensitive", "Tokyo", {{{"Zulu!A4", 1, "Tokyo"}}, 1}},
        FixtureCase{"CommentIsCaseSensitive", "tokyo", {{{"Zulu!A4 コメント", 1, "tokyo note"}}, 1}},
        // Neither the formula's text, nor the author, nor the truth value's text is searched.
        FixtureCase{"FormulaText", "LEN", {}}, FixtureCase{"Author", "Tester", {}},
        FixtureCase{"TruthValue", "TRUE", {}}, FixtureCase{"Date", "2024-04-01", {}}),
    [](const ::testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.name); });

TEST(XlsxReader, FormulasAreSearchedThroughTheirStoredTextResultOnly) {
    TempDir dir;
    const std::string path = dir.file("formulas.xlsx");
    write_zip(path,
              workbook_entries({{"F", R"(<row r="1"><c r="A1" t="str"><f>"東京"&amp;"支店"</f><v>東京支店</v></c>)"
                                      R"(<c r="B1"><f>LEN("東京")</f><v>2</v></c>)"
                                      R"(<c r="C1" t="str"><f>"東京"</f></c>)"
                                      R"(<c r="D1" t="e"><f>1/0&amp;"東京"</f><v>#DIV/0!</v></c>)"
                                      R"(<c r="E1" t="b"><f>"東京"="東京"</f><v>1</v></c></row>)"}}));
    EXPECT_EQ(search_in_xlsx(path, "東京"), (FileMatches{{{"F!A1", 1, "東京支店"}}, 1}));
}

TEST(XlsxReader, OnlyTextTypesAreText) {
    TempDir dir;
    const std::string path = dir.file("types.xlsx");
    write_zip(path, workbook_entries(
                        {{"T", R"(<row r="1"><c r="A1"><v>2024</v></c><c r="B1" t="n"><v>2024</v></c>)"
                               R"(<c r="C1" t="d"><v>2024-04-01T00:00:00</v></c><c r="D1" t="e"><v>#2024</v></c>)"
                               R"(<c r="E1" t="b"><v>2024</v></c><c r="F1" t="s"/><c r="G1" t="inlineStr"/>)"
                               R"(<c r="H1" t="str"><v>2024</v></c><c r="I1" t="s"><v>0</v></c></row>)"}},
                        "<si><t>x2024</t></si>"));
    EXPECT_EQ(search_in_xlsx(path, "2024"), (FileMatches{{{"T!H1", 1, "2024"}, {"T!I1", 1, "x2024"}}, 2}));
}

TEST(XlsxReader, PhoneticRunsAreNeitherSearchedNorJoinedIn) {
    TempDir dir;
    const std::string path = dir.file("furigana.xlsx");
    // 東京都 with its reading トウキョウト; the rich string puts a phonetic run between runs.
    const std::string strings =
        R"(<si><t>東京都</t><rPh sb="0" eb="3"><t>トウキョウト</t></rPh><phoneticPr fontId="1"/></si>)"
        R"(<si><r><t>大</t></r><rPh sb="0" eb="1"><t>オオ</t></rPh><r><rPr><b/></rPr><t>阪</t></r></si>)";
    write_zip(path, workbook_entries(
                        {{"S", R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
                               R"(<c r="C1" t="inlineStr"><is><t>京都</t><rPh><t>キョウト</t></rPh></is></c></row>)"}},
                        strings));
    EXPECT_EQ(search_in_xlsx(path, "トウキョウト"), FileMatches{});
    EXPECT_EQ(search_in_xlsx(path, "キョウト"), FileMatches{});
    EXPECT_EQ(search_in_xlsx(path, "都ト"), FileMatches{});
    EXPECT_EQ(search_in_xlsx(path, "東京都"), (FileMatches{{{"S!A1", 1, "東京都"}}, 1}));
    EXPECT_EQ(search_in_xlsx(path, "大阪"), (FileMatches{{{"S!B1", 1, "大阪"}}, 1}));
    EXPECT_EQ(search_in_xlsx(path, "京都"), (FileMatches{{{"S!A1", 1, "東京都"}, {"S!C1", 1, "京都"}}, 2}));
}

TEST(XlsxReader, OfficeEscapesAreDecodedInEveryKindOfText) {
    TempDir dir;
    const std::string path = dir.file("escapes.xlsx");
    write_zip(path, workbook_entries(
                        {{"E",
                          R"(<row r="1"><c r="A1" t="s"><v>0</v></c>)"
                          R"(<c r="B1" t="inlineStr"><is><r><t>b_x000D_</t></r><r><t>_x000A_東京</t></r></is></c>)"
                          R"(<c r="C1" t="str"><f>X()</f><v>c_x0009_東京</v></c>)"
                          R"(<c r="D1" t="inlineStr"><is><t>literal _x005F_x000D_ 東京</t></is></c></row>)",
                          comment("E1", "note_x000D_東京")}},
                        "<si><t>a_x000D_\n東京</t></si>"));
    const ExtractedText text = extract_xlsx(path);
    ASSERT_EQ(text.unit_count(), 5u);
    EXPECT_EQ(text.unit_text(0), "a\r\n東京");
    EXPECT_EQ(text.unit_text(1), "b\r\n東京");
    EXPECT_EQ(text.unit_text(2), "c\t東京");
    EXPECT_EQ(text.unit_text(3), "literal _x000D_ 東京");
    EXPECT_EQ(text.unit_text(4), "note\r東京");
    const FileMatches result = search_in_xlsx(path, "東京");
    EXPECT_EQ(result.total, 5);
    EXPECT_EQ(result.records.at(0).preview, "a 東京");  // CR LF is one whitespace run in the snippet
}

TEST(XlsxReader, CellsAndRowsWithoutReferencesTakeTheirPlaceFromPosition) {
    TempDir dir;
    const std::string path = dir.file("positions.xlsx");
    write_zip(path, workbook_entries({{"P",
                                       "<row r=\"2\">"
                                       R"(<c t="inlineStr"><is><t>k</t></is></c>)" +
                                           text_cell("D2", "k") +
                                           R"(<c t="inlineStr"><is><t>k</t></is></c></row>)"
                                           R"(<row><c t="inlineStr"><is><t>k</t></is></c></row>)"
                                           R"(<row r="7"><c r="Z7"/><c t="inlineStr"><is><t>k</t></is></c></row>)"}}));
    const FileMatches result = search_in_xlsx(path, "k");
    std::vector<std::string> locations;
    for (const MatchRecord& record : result.records) locations.push_back(record.location);
    EXPECT_EQ(locations, (std::vector<std::string>{"P!A2", "P!D2", "P!E2", "P!A3", "P!AA7"}));
}

TEST(XlsxReader, CommentsFollowReadingOrderOnCellsWithAndWithoutValues) {
    TempDir dir;
    const std::string path = dir.file("comments.xlsx");
    // The comments part lists them out of order; C5 has no <c>, B1 holds a number.
    write_zip(path, workbook_entries(
                        {{"Sheet1",
                          R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row>)" +
                              std::string("<row r=\"5\">") + text_cell("A5", "k値") + text_cell("D5", "k") + "</row>",
                          comment("C5", "k on empty C5") + comment("A5", "k k") + comment("B1", "k") +
                              comment("Z9", "k after the last cell") + comment("A1", "K upper")}}));
    EXPECT_EQ(search_in_xlsx(path, "k"), (FileMatches{{{"Sheet1!B1 コメント", 1, "k"},
                                                       {"Sheet1!A5", 1, "k値"},
                                                       {"Sheet1!A5 コメント", 2, "k k"},
                                                       {"Sheet1!C5 コメント", 1, "k on empty C5"},
                                                       {"Sheet1!D5", 1, "k"},
                                                       {"Sheet1!Z9 コメント", 1, "k after the last cell"}},
                                                      7}));
}

TEST(XlsxReader, SheetsFollowTheWorkbookListAndSkipSheetsWithoutCells) {
    TempDir dir;
    const std::string path = dir.file("order.xlsx");
    write_zip(path, workbook_entries({{"Charts", "", "", "chartsheet"},
                                      {"Second", "<row r=\"1\">" + text_cell("A1", "k") + "</row>"},
                                      {"Dialog", "", "", "dialogsheet"},
                                      {"First", "<row r=\"1\">" + text_cell("A1", "k") + "</row>"}}));
    const FileMatches result = search_in_xlsx(path, "k");
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.records[0].location, "Second!A1");
    EXPECT_EQ(result.records[1].location, "First!A1");
}

TEST(XlsxReader, RowsStoredOutOfOrderAreReadInReadingOrder) {
    TempDir dir;
    const std::string path = dir.file("unordered.xlsx");
    write_zip(path, workbook_entries(
                        {{"U", "<row r=\"3\">" + text_cell("B3", "k3") + text_cell("A3", "k2") + "</row><row r=\"1\">" +
                                   text_cell("A1", "old") + text_cell("A1", "k1") + "</row>"}}));
    const FileMatches result = search_in_xlsx(path, "k");
    std::vector<std::string> previews;
    for (const MatchRecord& record : result.records) previews.push_back(record.location + "=" + record.preview);
    // A cell written twice holds its last value, as when a spreadsheet program loads it.
    EXPECT_EQ(previews, (std::vector<std::string>{"U!A1=k1", "U!A3=k2", "U!B3=k3"}));
}

TEST(XlsxReader, WorkbookFoundThroughThePackageRelationshipsOrAtItsUsualPlace) {
    TempDir dir;
    std::vector<testing::ZipEntry> moved = workbook_entries({{"S", "<row r=\"1\">" + text_cell("A1", "k") + "</row>"}});
    for (testing::ZipEntry& entry : moved) {
        if (entry.name == "_rels/.rels")
            entry.bytes = testing::relationships(testing::relationship("rId1", "officeDocument", "/book/main.xml"));
        if (entry.name == "xl/workbook.xml") entry.name = "book/main.xml";
        if (entry.name == "xl/_rels/workbook.xml.rels") {
            entry.name = "book/_rels/main.xml.rels";
            entry.bytes =
                testing::relationships(testing::relationship("rId1", "worksheet", "../xl/worksheets/sheet1.xml"));
        }
    }
    write_zip(dir.file("moved.xlsx"), moved);
    EXPECT_EQ(search_in_xlsx(dir.file("moved.xlsx"), "k").total, 1);

    std::vector<testing::ZipEntry> bare = workbook_entries({{"S", "<row r=\"1\">" + text_cell("A1", "k") + "</row>"}});
    std::erase_if(bare, [](const testing::ZipEntry& entry) { return entry.name == "_rels/.rels"; });
    write_zip(dir.file("bare.xlsx"), bare);
    EXPECT_EQ(search_in_xlsx(dir.file("bare.xlsx"), "k").total, 1);
}

}  // namespace
}  // namespace quorvane
