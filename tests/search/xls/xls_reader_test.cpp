// The XLS reader against the XLSX reader on the same workbooks saved by LibreOffice, and on
// hand-built BIFF8 streams for what LibreOffice does not write.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/ole2_builder.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/utf16_text.hpp"

namespace quorvane {
namespace {

using testing::append_le16;
using testing::append_le32;
using testing::biff_characters;
using testing::biff_label;
using testing::biff_label_sst;
using testing::biff_record;
using testing::biff_unicode_string;
using testing::biff_workbook;
using testing::BiffSheet;
using testing::build_compound_file;
using testing::TempDir;
using testing::write_file;

const std::string FIXTURES = std::string(QUORVANE_FIXTURES);

// The records of `matches` except those at `location`, with the total to match.
FileMatches without(FileMatches matches, const std::string& location) {
    std::erase_if(matches.records, [&](const MatchRecord& record) {
        if (record.location != location) return false;
        matches.total -= record.count;
        return true;
    });
    return matches;
}

// The same LibreOffice source saved as XLS and as XLSX gives the same records for every
// keyword: locations, counts, snippets, and the totals. One difference is LibreOffice's: its XLS
// export stores the number 0 as the result of a formula with a text result (no STRING record),
// so Zulu!C1 (="東京"&"支店") has a stored text only in the XLSX.
TEST(XlsReader, GivesTheRecordsOfTheSameWorkbookSavedAsXlsx) {
    struct Pair {
        std::string xls, xlsx;
        std::vector<const char*> keywords;
    };
    const Pair pairs[] = {
        {FIXTURES + "/xls/workbook.xls",
         FIXTURES + "/xlsx/workbook.xlsx",
         {"東京", "大阪", "2024", "2024年度", "Tokyo", "tokyo", "LEN", "Tester", "TRUE", "2024-04-01", "注記", "!"}},
        {FIXTURES + "/xls/long_strings.xls",
         FIXTURES + "/xls/long_strings.xlsx",
         {"境界", "ASCII", "599", "テキスト", "row", "字列で境"}},
    };
    for (const Pair& pair : pairs)
        for (const char* keyword : pair.keywords) {
            const FileMatches expected = without(search_in_xlsx(pair.xlsx, keyword), "Zulu!C1");
            EXPECT_EQ(search_in_xls(pair.xls, keyword), expected) << pair.xls << " " << keyword;
            EXPECT_FALSE(extract_xls(pair.xls).problem()) << pair.xls;
        }
    // The comparison is not empty-handed: the reading order of the XLSX test holds.
    EXPECT_EQ(search_in_xls(FIXTURES + "/xls/workbook.xls", "大阪"),
              (FileMatches{{{"Zulu!B2", 1, "大阪支社"}, {"Zulu!B2 コメント", 1, "大阪の注記"}}, 2}));
    EXPECT_EQ(search_in_xls(FIXTURES + "/xls/long_strings.xls", "境界").total, 400);
}

TEST(XlsReader, AWorkbookSavedWithAPasswordIsPasswordProtected) {
    ::testing::internal::CaptureStderr();
    const ExtractedText text = extract_xls(FIXTURES + "/xls/encrypted.xls");
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(text.problem());
    EXPECT_EQ(text.problem()->kind, ProblemKind::password_protected);
    EXPECT_EQ(text.match("東京"), FileMatches{});
    EXPECT_NE(diagnostics.find("read XLS"), std::string::npos);
}

std::string sst(std::uint32_t count, const std::string& strings) {
    std::string data;
    append_le32(data, count);
    append_le32(data, count);
    return data + strings;
}

std::string write_workbook(const TempDir& dir, const std::string& globals, const std::vector<BiffSheet>& sheets,
                           const char* name = "book.xls") {
    const std::string path = dir.file(name);
    write_file(path, build_compound_file({{"Workbook", biff_workbook(globals, sheets)}}));
    return path;
}

// A string whose characters go on in a CONTINUE record that restates their storage: the
// first part compressed (one byte a character), the rest UTF-16, and the other way round.
TEST(XlsReader, ASharedStringSplitOverContinueRecordsIsJoined) {
    TempDir dir;
    std::string first;
    append_le16(first, 8);  // "abc東京def": 8 characters
    first += biff_characters("abc", true);
    std::string second;
    append_le16(second, 4);  // "é東京x" starts UTF-16 and goes on compressed
    second += biff_characters("é", false);
    const std::string globals =
        biff_record(0x00FC, sst(2, first)) + biff_record(0x003C, biff_characters("東京", false)) +
        biff_record(0x003C, biff_characters("def", true) + second) +
        biff_record(0x003C, biff_characters("東京", false)) + biff_record(0x003C, biff_characters("x", true));
    const std::string path = write_workbook(dir, globals, {{"S", biff_label_sst(0, 0, 0) + biff_label_sst(1, 1, 1)}});
    EXPECT_EQ(search_in_xls(path, "c東京d"), (FileMatches{{{"S!A1", 1, "abc東京def"}}, 1}));
    EXPECT_EQ(search_in_xls(path, "é東京x"), (FileMatches{{{"S!B2", 1, "é東京x"}}, 1}));
}

// Formatting runs and the phonetic reading (furigana) are no part of the text, even where
// they run on into the next CONTINUE record.
TEST(XlsReader, RichTextRunsAndPhoneticReadingsAreLeftOut) {
    TempDir dir;
    std::string rich;
    append_le16(rich, 2);
    rich += '\x0D';  // UTF-16, phonetic data, rich runs
    append_le16(rich, 1);
    append_le32(rich, 15);
    rich += testing::utf16("東京", false, false);
    rich += std::string(4, '\x41');  // one run: "AAAA" must not become text
    const std::string globals =
        biff_record(0x00FC, sst(2, rich + "トウ")) + biff_record(0x003C, "キョウ" + biff_unicode_string("next", true));
    const std::string path = write_workbook(dir, globals, {{"S", biff_label_sst(0, 0, 0) + biff_label_sst(0, 1, 1)}});
    const ExtractedText text = extract_xls(path);
    EXPECT_EQ(text.match("東京"), (FileMatches{{{"S!A1", 1, "東京"}}, 1}));
    EXPECT_EQ(text.match("next"), (FileMatches{{{"S!B1", 1, "next"}}, 1}));
    EXPECT_EQ(text.match("A"), FileMatches{});
    EXPECT_FALSE(text.problem());
}

std::string formula(std::uint16_t row, std::uint16_t column, bool string_result) {
    std::string data;
    append_le16(data, row);
    append_le16(data, column);
    append_le16(data, 15);
    if (string_result) {
        data += std::string(6, '\0');
        append_le16(data, 0xFFFF);
    } else {
        data += std::string("\0\0\0\0\0\0\x00\x40", 8);  // the number 2
    }
    data += std::string(6, '\0');  // flags, cache
    return biff_record(0x0006, data);
}

std::string string_record(const char* utf8) { return biff_record(0x0207, biff_unicode_string(utf8)); }

// A formula is searched through its stored text result only; a STRING record that follows no
// formula is no cell. Chart sheets and charts embedded in a worksheet are passed over.
TEST(XlsReader, FormulaTextResultsWorksheetsOnly) {
    TempDir dir;
    std::string chart_bof;
    append_le16(chart_bof, 0x0600);
    append_le16(chart_bof, 0x0020);
    chart_bof.resize(16, '\0');
    const std::string embedded_chart =
        biff_record(0x0809, chart_bof) + biff_label(9, 9, "東京 in a chart") + biff_record(0x000A, "");
    const std::string sheet = formula(0, 0, true) + string_record("東京支店") + formula(0, 1, false) +
                              string_record("東京 stray") + embedded_chart + biff_label(1, 0, "東京 after");
    std::string globals;
    const std::string path = write_workbook(dir, globals, {{"F", sheet}});
    EXPECT_EQ(search_in_xls(path, "東京"), (FileMatches{{{"F!A1", 1, "東京支店"}, {"F!A2", 1, "東京 after"}}, 2}));
}

// NOTE + OBJ + TXO: the comment text comes from the text object of the note's object id, in
// reading order after the cell's value, also on a cell without one; its text may be split.
TEST(XlsReader, CommentsAreMergedInReadingOrder) {
    TempDir dir;
    const auto obj = [](std::uint16_t id) {
        std::string data;
        append_le16(data, 0x15);
        append_le16(data, 0x12);
        append_le16(data, 0x19);
        append_le16(data, id);
        data.resize(22, '\0');
        return biff_record(0x005D, data);
    };
    const auto txo = [](std::uint16_t characters, const std::vector<std::string>& pieces) {
        std::string data(10, '\0');
        append_le16(data, characters);
        data.resize(18, '\0');
        std::string records = biff_record(0x01B6, data);
        for (const std::string& piece : pieces) records += biff_record(0x003C, piece);
        return records + biff_record(0x003C, std::string(16, '\0'));  // the formatting runs
    };
    const auto note = [](std::uint16_t row, std::uint16_t column, std::uint16_t id) {
        std::string data;
        append_le16(data, row);
        append_le16(data, column);
        append_le16(data, 0);
        append_le16(data, id);
        return biff_record(0x001C, data + biff_unicode_string("Author東京", true));
    };
    const std::string sheet = biff_label(0, 1, "東京B1") + biff_label(2, 0, "東京A3") + obj(1) +
                              txo(4, {biff_characters("東京", false), biff_characters("ab", true)}) + obj(2) +
                              txo(3, {biff_characters("c東京", false)}) + note(2, 0, 1) + note(0, 0, 2);
    const std::string path = write_workbook(dir, "", {{"N", sheet}});
    EXPECT_EQ(search_in_xls(path, "東京"), (FileMatches{{{"N!A1 コメント", 1, "c東京"},
                                                         {"N!B1", 1, "東京B1"},
                                                         {"N!A3", 1, "東京A3"},
                                                         {"N!A3 コメント", 1, "東京ab"}},
                                                        4}));
    EXPECT_EQ(search_in_xls(path, "Author"), FileMatches{});
}

// What is not a readable workbook: one diagnostic, no places, and the kind of problem.
TEST(XlsReader, FilesThatAreNoBiff8WorkbookGiveADiagnostic) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        const char* cause;
    };
    const Case cases[] = {
        {"text.xls", "just text, no compound file", "compound file"},
        {"nostream.xls", build_compound_file({{"Other", "x"}}), "no Workbook stream"},
        {"biff5.xls", build_compound_file({{"Book", "x"}}), "BIFF5"},
        {"notbiff.xls", build_compound_file({{"Workbook", std::string(64, 'x')}}), "BIFF"},
    };
    for (const Case& c : cases) {
        write_file(dir.file(c.name), c.bytes);
        ::testing::internal::CaptureStderr();
        const ExtractedText text = extract_xls(dir.file(c.name));
        const std::string diagnostics = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(text.match("x"), FileMatches{}) << c.name;
        ASSERT_TRUE(text.problem()) << c.name;
        EXPECT_EQ(text.problem()->kind, ProblemKind::damaged) << c.name;
        EXPECT_NE(diagnostics.find(c.cause), std::string::npos) << c.name << ": " << diagnostics;
        EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << c.name;
    }
}

// Damage in the second sheet keeps the first sheet and the cells before the damage.
TEST(XlsReader, DamageKeepsThePlacesBeforeIt) {
    TempDir dir;
    const std::string globals = biff_record(0x00FC, sst(1, biff_unicode_string("東京1")));
    const std::string path = write_workbook(dir, globals,
                                            {{"One", biff_label_sst(0, 0, 0)},
                                             {"Two", biff_label(0, 0, "東京2") + biff_label_sst(1, 0, 7)},
                                             {"Three", biff_label(0, 0, "東京3")}});
    ::testing::internal::CaptureStderr();
    const ExtractedText text = extract_xls(path);
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(text.match("東京"), (FileMatches{{{"One!A1", 1, "東京1"}, {"Two!A1", 1, "東京2"}}, 2}));
    ASSERT_TRUE(text.problem());
    EXPECT_EQ(text.problem()->kind, ProblemKind::partly_read);
    EXPECT_NE(diagnostics.find("shared string 7"), std::string::npos) << diagnostics;
}

}  // namespace
}  // namespace quorvane
