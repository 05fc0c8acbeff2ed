// The CSV export format and its atomic replacement of the target file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>

#include "export/csv_writer.hpp"
#include "store/atomic_file.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Every field is quoted, numbers and the empty preview included, a quote inside a field is
// doubled, and each line ends in CR LF. The two spaces in the keyword text have to survive
// unchanged.
TEST(CsvExport, ExactBytes) {
    TempDir dir;
    const std::vector<ResultRow> rows = {
        {1, "a,b.txt", "行3", 2, 12, "say \"hi\"", "/d/a,b.txt"},
        {2, "c.pdf", "1", 1, 1, "", "/d/c.pdf"},
    };
    write_results_csv(dir.file("out.csv"), "報告  会議", "2025-03-07 09:05:02", rows);
    EXPECT_EQ(
        read_file(dir.file("out.csv")),
        "\"検索キーワード：報告  会議\",\"出力日時：2025-03-07 09:05:02\"\r\n"
        "\"No\",\"ファイル名\",\"該当位置\",\"位置内の個数\",\"ファイル内の個数\",\"プレビュー\",\"ファイルパス\"\r\n"
        "\"1\",\"a,b.txt\",\"行3\",\"2\",\"12\",\"say \"\"hi\"\"\",\"/d/a,b.txt\"\r\n"
        "\"2\",\"c.pdf\",\"1\",\"1\",\"1\",\"\",\"/d/c.pdf\"\r\n");
}

TEST(CsvExport, FieldsOfQuotesOnlyAndTheLongestNumbers) {
    // A row is written into room for its longest form: every byte a quote, numbers of 20 characters.
    const ResultRow row{INT64_MIN, "\"\"", "\"", INT64_MAX, -1, std::string(300, '"'), "\""};
    // Each inner quote counts twice and the enclosing pair comes on top: the name of two quotes
    // becomes 2 * 2 + 2 = 6, the location of one becomes 4, and the preview of 300 becomes 600
    // between its own two. INT64_MIN takes 20 characters with its sign.
    EXPECT_EQ(csv_result_row(row), "\"-9223372036854775808\",\"\"\"\"\"\",\"\"\"\",\"9223372036854775807\",\"-1\",\"" +
                                       std::string(600, '"') + "\",\"\"\"\"\r\n");
    // Text already in the string must stay in front of the row, and both functions must produce
    // the same bytes.
    std::string appended = "before";
    append_csv_result_row(appended, row);
    EXPECT_EQ(appended, "before" + csv_result_row(row));
}

TEST(CsvExport, ReplacesAnExistingFileWholeAndLeavesNoTemporaryFile) {
    TempDir dir;
    write_file(dir.file("out.csv"), std::string(10000, 'x'));
    write_results_csv(dir.file("out.csv"), "k", "2025-01-01 00:00:00", {});
    // Searching backwards from position 0 can match only at the start, so this checks that the new
    // header begins the file.
    EXPECT_EQ(read_file(dir.file("out.csv")).rfind("\"検索キーワード：k\"", 0), 0u);
    // The only entry left in the folder may be out.csv itself; a temporary file left beside it
    // would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(CsvExport, FailedWriteKeepsThePreviousFile) {
    TempDir dir;
    write_file(dir.file("out.csv"), "previous");
    // A target inside a folder that does not exist, and a target that is a folder.
    EXPECT_THROW(write_results_csv(dir.file("no/such/out.csv"), "k", "t", {}), std::runtime_error);
    std::filesystem::create_directory(dir.path() / "folder.csv");
    EXPECT_THROW(write_results_csv(dir.file("folder.csv"), "k", "t", {}), std::runtime_error);
    // Root is not held back by permission bits, so for root the write would succeed and the
    // expectation fail.
    if (geteuid() != 0) {
        // Without write permission on the folder no entry can be created or renamed in it,
        // although out.csv itself remains writable. The mode is put back afterwards so that the
        // folder's contents can be deleted again.
        ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
        EXPECT_THROW(write_results_csv(dir.file("out.csv"), "k", "t", {}), std::runtime_error);
        chmod(dir.path().c_str(), 0700);
    }
    EXPECT_EQ(read_file(dir.file("out.csv")), "previous");
}

TEST(CsvExport, TimestampIsLocalTimeWithTwoDigitFields) {
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so 2 is March.
    parts.tm_year = 2025 - 1900;
    parts.tm_mon = 2;
    parts.tm_mday = 7;
    parts.tm_hour = 9;
    parts.tm_min = 5;
    parts.tm_sec = 2;
    // A negative value lets mktime work out whether daylight saving time applies. As mktime also
    // reads the fields as local time, the expected text is the same in any time zone.
    parts.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&parts));
    EXPECT_EQ(format_timestamp(when), "2025-03-07 09:05:02");
}

// The rows carry no number of their own; the writer counts them from 1 in list order.
TEST(ProblemsCsv, ExactBytesEveryReasonAndAnEmptyList) {
    TempDir dir;
    // The details take three paths: the missing folder and the slide note come out in Japanese,
    // other texts keep their wording behind a general prefix, and an empty detail stays empty
    // without that prefix. The line feed inside the second detail is kept as it is within the
    // quotes, while rows end in CR LF.
    const std::vector<ProblemRow> problems = {
        {"a,b.pdf", ProblemKind::password_protected, "the document is \"locked\"", "/d/a,b.pdf"},
        {"c.docx", ProblemKind::damaged, "line one\nline two", "/d/c.docx"},
        {"d", ProblemKind::unreadable, "the folder does not exist", "/d"},
        {"e.xlsx", ProblemKind::over_limit, "big", "/e.xlsx"},
        {"f.pptx", ProblemKind::partly_read, "slide 2: x", "/f.pptx"},
        {"g.pdf", ProblemKind::no_text, "", "/g.pdf"},
    };
    write_problems_csv(dir.file("problems.csv"), problems);
    EXPECT_EQ(
        read_file(dir.file("problems.csv")),
        "\"No\",\"ファイル名\",\"理由\",\"詳細\",\"ファイルパス\"\r\n"
        "\"1\",\"a,b.pdf\",\"パスワード保護\",\"読み取りエラー: the document is \"\"locked\"\"\",\"/d/a,b.pdf\"\r\n"
        "\"2\",\"c.docx\",\"破損\",\"読み取りエラー: line one\nline two\",\"/d/c.docx\"\r\n"
        "\"3\",\"d\",\"読み取り不可\",\"フォルダがありません\",\"/d\"\r\n"
        "\"4\",\"e.xlsx\",\"上限超過\",\"読み取りエラー: big\",\"/e.xlsx\"\r\n"
        "\"5\",\"f.pptx\",\"一部のみ\",\"スライド 2: x\",\"/f.pptx\"\r\n"
        "\"6\",\"g.pdf\",\"テキストなし\",\"\",\"/g.pdf\"\r\n");
    // Writing an empty list over the six rows must leave the header line alone, with nothing of
    // the earlier content behind it.
    write_problems_csv(dir.file("problems.csv"), {});
    EXPECT_EQ(read_file(dir.file("problems.csv")), "\"No\",\"ファイル名\",\"理由\",\"詳細\",\"ファイルパス\"\r\n");
    EXPECT_THROW(write_problems_csv(dir.file("no/such/folder/x.csv"), problems), std::runtime_error);
}

}  // namespace
}  // namespace quorvane
