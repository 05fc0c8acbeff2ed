// The XLSX reader over streamed parts: encodings, faults anywhere in a part, big sheets in
// little memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/hostile_support.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/utf16_text.hpp"
#include "tests/support/xlsx_test_workbook.hpp"

namespace quorvane {
namespace {

using testing::search_xlsx_capturing;
using testing::Searched;
using testing::TempDir;
using testing::text_cell;
using testing::workbook_entries;
using testing::write_zip;

std::vector<std::string> units_of(const ExtractedText& text) {
    std::vector<std::string> units;
    for (std::size_t i = 0; i < text.unit_count(); ++i)
        units.push_back(std::string(text.unit_location(i)) + "=" + std::string(text.unit_text(i)));
    return units;
}

std::vector<std::string> locations(const FileMatches& matches) {
    std::vector<std::string> found;
    for (const MatchRecord& record : matches.records) found.push_back(record.location);
    return found;
}

TEST(XlsxStream, PartsInUtf16ReadAsTheirUtf8Form) {
    TempDir dir;
    const std::vector<testing::ZipEntry> utf8 = workbook_entries(
        {{"S",
          R"(<row r="1"><c r="A1" t="s"><v>1</v></c><c r="B1" t="inlineStr"><is><t>東京_x000D_タワー</t></is></c>)"
          R"(<c r="C1" t="str"><f>X()</f><v>大阪&amp;京都</v></c></row>)",
          testing::comment("D1", "注記")}},
        "<si><t>零</t></si><si><r><t>一</t></r><r><t>二</t></r></si>");
    write_zip(dir.file("utf8.xlsx"), utf8);
    const std::vector<std::string> expected = units_of(extract_xlsx(dir.file("utf8.xlsx")));
    ASSERT_EQ(expected,
              (std::vector<std::string>{"S!A1=一二", "S!B1=東京\rタワー", "S!C1=大阪&京都", "S!D1 コメント=注記"}));
    for (const bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
        std::vector<testing::ZipEntry> entries = utf8;
        for (testing::ZipEntry& entry : entries)
            if (entry.name.ends_with(".xml") && entry.name != "xl/workbook.xml")
                entry.bytes =
                    testing::utf16(R"(<?xml version="1.0" encoding="UTF-16"?>)" + entry.bytes, big_endian, true);
        const std::string path = dir.file(big_endian ? "be.xlsx" : "le.xlsx");
        write_zip(path, entries);
        EXPECT_EQ(units_of(extract_xlsx(path)), expected);
    }
}

// A sheet part is parsed whole before any of its places is added, so a fault anywhere in it
// (even after damage that would have ended the walk) keeps none of that sheet's places.
TEST(XlsxStream, AFaultAnywhereInASheetPartAddsNothingOfThatSheet) {
    struct Case {
        const char* name;
        std::string rows_after_a1;  // the rest of sheet 2's part after its good cell A1
        const char* cause;
    };
    const std::string nested = [] {
        std::string xml;
        for (int i = 0; i < 1001; ++i) xml += "<x>";
        for (int i = 0; i < 1001; ++i) xml += "</x>";
        return xml;
    }();
    const Case cases[] = {
        {"truncated", "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>k", "xl/worksheets/sheet2.xml: XML error"},
        {"mismatched", "<row r=\"2\"></c></row></sheetData></worksheet>", "xl/worksheets/sheet2.xml: XML error"},
        {"not UTF-8", "<row r=\"2\">" + text_cell("A2", "k\xFF") + "</row></sheetData></worksheet>",
         "xl/worksheets/sheet2.xml: XML error"},
        {"damage, then truncated", "<row r=\"2\"><c r=\"1A\"/></row><row r=\"3\">",
         "xl/worksheets/sheet2.xml: XML error"},
        {"too deep", "<row r=\"2\">" + nested + "</row></sheetData></worksheet>",
         "xl/worksheets/sheet2.xml: elements nested deeper than 1000"},
        {"entity in a reference",
         "<row r=\"2\"><c r=\"&e;\" t=\"inlineStr\"><is><t>k</t></is></c></row></sheetData></worksheet>",
         "an attribute refers to the entity \"e\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<testing::ZipEntry> entries = workbook_entries(
            {{"First", "<row r=\"1\">" + text_cell("A1", "k") + "</row>"},
             {"Second", "<row r=\"1\">" + text_cell("A1", "k") + "</row>", testing::comment("A1", "k")},
             {"Third", "<row r=\"1\">" + text_cell("A1", "k") + "</row>"}});
        for (testing::ZipEntry& entry : entries) {
            if (entry.name != "xl/worksheets/sheet2.xml") continue;
            entry.bytes = R"(<!DOCTYPE worksheet [<!ENTITY e "A2">]>)"
                          R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                          "<row r=\"1\">" +
                          text_cell("A1", "k") + "</row>" + c.rows_after_a1;
        }
        const std::string path = dir.file("fault.xlsx");
        write_zip(path, entries);
        const Searched searched = search_xlsx_capturing(path, "k");
        EXPECT_EQ(locations(searched.matches), (std::vector<std::string>{"First!A1"}));
        EXPECT_EQ(searched.diagnostics.rfind("quorvane: read XLSX: " + path + ": sheet \"Second\": ", 0), 0u)
            << searched.diagnostics;
        EXPECT_NE(searched.diagnostics.find(c.cause), std::string::npos) << searched.diagnostics;
    }
}

// A sheet of 100 MiB of XML (400 000 rows of long numbers between a text cell at the top and
// one at the bottom) from an archive of about 100 KB is read within the memory target of
// 64 MiB plus twice the file: the part is never held whole, nor a tree of it.
TEST(XlsxStream, ABigSheetIsReadInLittleMemory) {
    TempDir dir;
    // 256 bytes: one row holding one number cell, placed by the row and cell that precede it.
    const std::string row = "<row><c><v>" + std::string(231, '7') + "</v></c></row>";
    ASSERT_EQ(row.size(), 256u);
    std::vector<hostile::RawZipEntry> entries = hostile::xlsx_package("先頭");
    hostile::replace_entry(
        entries,
        hostile::filler_entry(std::string(hostile::XLSX_TEXT_PART),
                              R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                              R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>先頭の鍵</t></is></c></row>)",
                              row, 100,
                              R"(<row><c t="inlineStr"><is><t>末尾の鍵</t></is></c></row>)"
                              "</sheetData></worksheet>"));
    const std::string path = dir.file("big.xlsx");
    testing::write_file(path, hostile::raw_zip(entries));
    const std::uint64_t file_size = std::filesystem::file_size(path);
    ASSERT_LT(file_size, 1u << 20);

    const hostile::MeasuredSearch measured =
        hostile::search_measured_in_child([&] { return search_in_xlsx(path, "鍵"); });
    ASSERT_TRUE(measured.child.finished);
    EXPECT_EQ(measured.child.diagnostics, "");
    EXPECT_EQ(measured.child.result, "Sheet1!A1 Sheet1!A409602 ");
    if (hostile::MEMORY_FIGURES_HOLD) {
        EXPECT_LT(measured.extra_kib, hostile::memory_target_kib(file_size));
    }
}

}  // namespace
}  // namespace quorvane
