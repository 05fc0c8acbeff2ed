// The ODS reader on a workbook made by LibreOffice and on tiny built ones: cells, repeats, comments, bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/odf_test_package.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::expect_exact_places;
using testing::expect_one_diagnostic;
using testing::odf_case_name;
using testing::OdfCase;
using testing::Place;
using testing::places_of;
using testing::search_odf_capturing;
using testing::TempDir;
using testing::write_odf;

const std::string FIXTURES = std::string(QUORVANE_FIXTURES) + "/ods/";

TEST(OdsFixture, GivesCellsRowByRowWithRepeatsAndCommentsAfterTheirCells) {
    // Row 1 holds a text repeated over C1:E1 and the number 2024 in F1; E2 rich text; A3 a text of
    // two paragraphs with a comment of two; AG3 only a comment; A24 two spaces (the snippet joins
    // them); the sheet titles hold a space and "!".
    const testing::OdfSearched searched = search_odf_capturing(&extract_ods, FIXTURES + "sales.ods", "東京");
    EXPECT_EQ(searched.matches, (FileMatches{{{"売上!B1", 1, "東京支店"},
                                              {"売上!C1", 1, "東京 繰り返し"},
                                              {"売上!D1", 1, "東京 繰り返し"},
                                              {"売上!E1", 1, "東京 繰り返し"},
                                              {"売上!A2", 1, "東京本社"},
                                              {"売上!E2", 1, "東京タワー"},
                                              {"売上!A3", 1, "一行目 東京の二行目"},
                                              {"売上!A3 コメント", 1, "注記の東京 二段落目"},
                                              {"売上!AF3", 1, "AF列の東京"},
                                              {"売上!AG3 コメント", 1, "空のセルの東京注記"},
                                              {"売上!A24", 2, "東 京と東京と東京"},
                                              {"隠し!C1", 1, "隠しシートの東京"},
                                              {"第2 シート!!B1", 1, "東京B1"},
                                              {"第2 シート!!A2", 1, "東京A2"}},
                                             15}));
    EXPECT_EQ(searched.diagnostics, "");
    EXPECT_FALSE(searched.problem.has_value());
    // Numbers, dates, truth values and formulas' own text are never searched.
    for (const char* keyword : {"TRUE", "2024-04", "LEN", "監査役"})
        EXPECT_EQ(search_in_ods(FIXTURES + "sales.ods", keyword), FileMatches{}) << keyword;
    EXPECT_EQ(search_in_ods(FIXTURES + "sales.ods", "2024"), (FileMatches{{{"売上!G1", 1, "2024年度"}}, 1}));
    // The dispatch hands ".ods" (any letter case) to the same reader.
    TempDir dir;
    std::filesystem::copy_file(FIXTURES + "sales.ods", dir.file("COPY.ODS"));
    EXPECT_EQ(search_in_file(dir.file("COPY.ODS"), "東京"), searched.matches);
}

// ---------------------------------------------------------------------------------------------
// Sheets built in place: each case lists every place the reader gives.

std::string text_cell(std::string_view text, std::string_view attributes = "") {
    return "<table:table-cell office:value-type=\"string\"" + std::string(attributes) + "><text:p>" +
           std::string(text) + "</text:p></table:table-cell>";
}

std::string row(std::string_view cells, std::string_view attributes = "") {
    return "<table:table-row" + std::string(attributes) + ">" + std::string(cells) + "</table:table-row>";
}

std::string sheet(std::string_view name, std::string_view rows) {
    return "<table:table table:name=\"" + std::string(name) + "\">" + std::string(rows) + "</table:table>";
}

std::string comment(std::string_view text) {
    return "<office:annotation><dc:creator>人</dc:creator><dc:date>2024-01-01</dc:date><text:p>" + std::string(text) +
           "</text:p></office:annotation>";
}

// Each case: the office:spreadsheet body's content and every place the reader gives.
class OdsSheet : public ::testing::TestWithParam<OdfCase> {};

TEST_P(OdsSheet, GivesExactlyThesePlaces) { expect_exact_places(GetParam(), "spreadsheet", "built.ods", extract_ods); }

const OdfCase SHEET_CASES[] = {
    {"RepeatedRowsAndColumnsGiveEveryCellRowByRow",
     sheet("S", row(text_cell("x", " table:number-columns-repeated=\"2\"") + "<table:table-cell>" + comment("c") +
                        "</table:table-cell>",
                    " table:number-rows-repeated=\"2\"") +
                    row(text_cell("y"))),
     {{"S!A1", "x"},
      {"S!B1", "x"},
      {"S!C1 コメント", "c"},
      {"S!A2", "x"},
      {"S!B2", "x"},
      {"S!C2 コメント", "c"},
      {"S!A3", "y"}}},
    {"EmptyPaddingToTheSheetsEndCostsNothingAndTheLastCellIsACell",
     sheet("S", row("<table:table-cell table:number-columns-repeated=\"16384\"/>",
                    " table:number-rows-repeated=\"1048575\"") +
                    row("<table:table-cell table:number-columns-repeated=\"16383\"/>" + text_cell("末")) +
                    row("<table:table-cell table:number-columns-repeated=\"99999999999999999999\"/>",
                        " table:number-rows-repeated=\"99999999999999999999\"")),
     {{"S!XFD1048576", "末"}}},
    {"ARepeatedTextIsCutAtTheSheetsEdge",
     sheet("S", row("<table:table-cell table:number-columns-repeated=\"16382\"/>" +
                    text_cell("端", " table:number-columns-repeated=\"5\""))),
     {{"S!XFC1", "端"}, {"S!XFD1", "端"}}},
    {"HeaderRowsAndRowGroupsAreRowsInOrder",
     sheet("S", "<table:table-column table:number-columns-repeated=\"3\"/><table:table-header-rows>" +
                    row(text_cell("見出し")) + "</table:table-header-rows><table:table-row-group>" +
                    row(text_cell("組")) + "<table:table-row-group>" + row(text_cell("内組")) +
                    "</table:table-row-group></table:table-row-group><table:table-rows>" + row(text_cell("行")) +
                    "</table:table-rows>"),
     {{"S!A1", "見出し"}, {"S!A2", "組"}, {"S!A3", "内組"}, {"S!A4", "行"}}},
    {"OnlyTextValuesAreText",
     sheet("S", row("<table:table-cell office:value-type=\"float\" office:value=\"1\"><text:p>1</text:p>"
                    "</table:table-cell><table:table-cell office:value-type=\"percentage\"><text:p>5%</text:p>"
                    "</table:table-cell><table:table-cell office:value-type=\"currency\"><text:p>¥5</text:p>"
                    "</table:table-cell><table:table-cell office:value-type=\"date\"><text:p>4月1日</text:p>"
                    "</table:table-cell><table:table-cell office:value-type=\"time\"><text:p>PT1H</text:p>"
                    "</table:table-cell><table:table-cell office:value-type=\"boolean\"><text:p>真</text:p>"
                    "</table:table-cell><table:table-cell><text:p>型なし</text:p></table:table-cell>"
                    "<table:table-cell table:formula=\"of:=1\" office:value-type=\"string\""
                    " office:string-value=\"結果\"><text:p>表示</text:p></table:table-cell>"
                    "<table:table-cell office:value-type=\"string\"/>" +
                    text_cell("a<text:s text:c=\"2\"/>b<text:line-break/>c") +
                    "<table:table-cell office:value-type=\"string\"><text:p>一</text:p><text:p/><text:p>三</text:p>"
                    "</table:table-cell>")),
     {{"S!G1", "型なし"}, {"S!H1", "結果"}, {"S!J1", "a  b\nc"}, {"S!K1", "一\n\n三"}}},
    {"MergedCellsShapesAndColumnsTakeTheirPlaces",
     sheet("S",
           "<table:table-column table:number-columns-repeated=\"3\"/><table:shapes><draw:frame><draw:text-box>"
           "<text:p>図形</text:p></draw:text-box></draw:frame></table:shapes>" +
               row(text_cell("結合", " table:number-columns-spanned=\"2\"") +
                   "<table:covered-table-cell/><table:table-cell office:value-type=\"string\"><text:p>後</text:p>"
                   "<draw:frame><draw:text-box><text:p>セルの図形</text:p></draw:text-box></draw:frame>"
                   "</table:table-cell>") +
               row("<table:covered-table-cell office:value-type=\"string\"><text:p>隠れた値</text:p>"
                   "</table:covered-table-cell>")),
     {{"S!A1", "結合"}, {"S!C1", "後"}, {"S!A2", "隠れた値"}}},
    {"CommentsJoinTheirParagraphsWithoutAuthorsAndSheetsKeepTheirTitles",
     sheet("売上 &quot;2024&quot;!", row("<table:table-cell office:value-type=\"string\">" + comment("注") +
                                         "<text:p>値</text:p><text:p>二</text:p></table:table-cell>")) +
         "<table:named-expressions/>" + sheet("次", row("<table:table-cell>" + comment("一") + "</table:table-cell>")),
     {{"売上 \"2024\"!!A1", "値\n二"}, {"売上 \"2024\"!!A1 コメント", "注"}, {"次!A1 コメント", "一"}}},
};

INSTANTIATE_TEST_SUITE_P(Ods, OdsSheet, ::testing::ValuesIn(SHEET_CASES), odf_case_name);

// ---------------------------------------------------------------------------------------------
// Failures and bounds: one diagnostic, the places before, the file's problem.

std::vector<std::string> locations(const FileMatches& matches) {
    std::vector<std::string> found;
    for (const MatchRecord& record : matches.records) found.push_back(record.location);
    return found;
}

TEST(OdsFailure, ATextBeyondTheSheetIsDamageAfterThePlacesBeforeIt) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string rows;
    };
    const Case cases[] = {
        {"row", row("<table:table-cell/>", " table:number-rows-repeated=\"1048576\"") + row(text_cell("k"))},
        {"column", row("<table:table-cell table:number-columns-repeated=\"16384\"/>" + text_cell("k"))},
        {"comment", row("<table:table-cell table:number-columns-repeated=\"16384\"/><table:table-cell>" + comment("k") +
                        "</table:table-cell>")},
        {"repeated row", row("<table:table-cell/>", " table:number-rows-repeated=\"1048576\"") +
                             row(text_cell("k"), " table:number-rows-repeated=\"2\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".ods");
        write_odf(path, "spreadsheet",
                  sheet("A", row(text_cell("k"))) + sheet("B", c.rows) + sheet("C", row(text_cell("k"))));
        const testing::OdfSearched searched = search_odf_capturing(&extract_ods, path, "k");
        EXPECT_EQ(locations(searched.matches), std::vector<std::string>{"A!A1"});
        expect_one_diagnostic("ODS", searched.diagnostics, path,
                              "sheet \"B\": a cell with text or a comment lies beyond");
        ASSERT_TRUE(searched.problem.has_value());
        EXPECT_EQ(searched.problem->kind, ProblemKind::partly_read);
    }
}

TEST(OdsFailure, RepeatsStopAtTheirBoundWithTheCellsBeforeIt) {
    TempDir dir;
    const std::string path = dir.file("repeats.ods");
    // Three rows of a text repeated over three columns: eight cells beyond the first.
    write_odf(
        path, "spreadsheet",
        sheet("S", row(text_cell("k", " table:number-columns-repeated=\"3\""), " table:number-rows-repeated=\"3\"")));
    EXPECT_EQ(extract_ods_within(path, 8).unit_count(), 9u);
    ::testing::internal::CaptureStderr();
    ExtractedText text = extract_ods_within(path, 4);
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(locations(text.match("k")), (std::vector<std::string>{"S!A1", "S!B1", "S!C1", "S!A2", "S!B2"}));
    expect_one_diagnostic("ODS", diagnostics, path, "sheet \"S\": repeated cells stand for more than 4 further cells");
    ASSERT_TRUE(text.problem().has_value());
    EXPECT_EQ(text.problem()->kind, ProblemKind::over_limit);
}

TEST(OdsFailure, DamagedXmlInASheetKeepsTheSheetsBeforeIt) {
    TempDir dir;
    const std::string path = dir.file("cut.ods");
    std::string content = testing::odf_content_xml(
        "spreadsheet", sheet("A", row(text_cell("k"))) + sheet("B", row(text_cell("k") + text_cell("k-cut"))));
    content.resize(content.find("k-cut"));
    testing::write_zip(path, testing::odf_entries("spreadsheet", content));
    const testing::OdfSearched searched = search_odf_capturing(&extract_ods, path, "k");
    EXPECT_EQ(locations(searched.matches), (std::vector<std::string>{"A!A1", "B!A1"}));
    expect_one_diagnostic("ODS", searched.diagnostics, path, "sheet \"B\": content.xml: XML error");
    // A text document under the extension is no spreadsheet.
    const std::string text_path = dir.file("text.ods");
    write_odf(text_path, "text", "<text:p>k</text:p>");
    const testing::OdfSearched text = search_odf_capturing(&extract_ods, text_path, "k");
    EXPECT_EQ(text.matches, FileMatches{});
    expect_one_diagnostic("ODS", text.diagnostics, text_path, "not a spreadsheet document");
}

}  // namespace
}  // namespace quorvane
