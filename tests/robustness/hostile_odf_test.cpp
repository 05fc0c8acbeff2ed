// Hostile OpenDocument content: repeat counts and space counts that would cost memory or time if taken at their word.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "search/ods/ods_sheets.hpp"
#include "search/search_file.hpp"
#include "tests/support/hostile_support.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using hostile::RawZipEntry;
using testing::TempDir;
using testing::write_file;

constexpr std::string_view KEYWORD = "鍵語";

std::string write_package(const TempDir& dir, std::string_view name, std::string_view kind,
                          const std::string& content) {
    const std::string path = dir.file(name);
    write_file(
        path,
        hostile::raw_zip(
            {hostile::stored_entry("mimetype", "application/vnd.oasis.opendocument." + std::string(kind)),
             hostile::deflated_entry(std::string(hostile::ODF_TEXT_PART), hostile::odf_content_xml(kind, content))}));
    return path;
}

// The file searched for the keyword in a child: "{records} {first location} {last location}
// {problem kind}" (kind -1 when there is none).
hostile::ChildOutcome search_in_child(const std::string& path) {
    return hostile::run_in_child([&] {
        ReaderContext context;
        const std::vector<FileMatches> matches = search_file(path, {std::string(KEYWORD)}, context);
        const FileMatches& found = matches.front();
        std::string summary = std::to_string(found.records.size());
        if (!found.records.empty())
            summary += " " + found.records.front().location + " " + found.records.back().location;
        summary += " " + std::to_string(found.problem ? static_cast<int>(found.problem->kind) : -1);
        return summary;
    });
}

// A text cell repeated over every column of every row of a sheet stands for 17 billion cells.
// The reader gives the first million and one of them and stops with its diagnostic: the
// bound, not the count, decides what it costs.
TEST(HostileOds, ATextRepeatedOverTheWholeSheetStopsAtTheBound) {
    TempDir dir;
    const std::string path = write_package(
        dir, "whole.ods", "spreadsheet",
        "<table:table table:name=\"S\"><table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell"
        " table:number-columns-repeated=\"16384\" office:value-type=\"string\"><text:p>" +
            std::string(KEYWORD) + "</text:p></table:table-cell></table:table-row></table:table>");
    const hostile::ChildOutcome child = search_in_child(path);
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.exit_code, 0);
    // 1 048 577 cells: all of row 1 (16 384), then 63 further rows, and 1 of row 65.
    EXPECT_EQ(child.result, std::to_string(MAX_ODS_REPEATED_CELLS + 1) + " S!A1 S!A65 " +
                                std::to_string(static_cast<int>(ProblemKind::over_limit)));
    const std::vector<std::string> lines = hostile::lines_of(child.diagnostics);
    ASSERT_EQ(lines.size(), 1u) << child.diagnostics;
    EXPECT_EQ(lines[0].rfind("quorvane: read ODS: " + path + ": sheet \"S\": repeated cells stand for more than", 0),
              0u)
        << lines[0];
    if (hostile::MEMORY_FIGURES_HOLD) {
        const std::int64_t extra_kib = child.peak_rss_kib - hostile::current_rss_kib();
        std::cout << "[ measured ] ODS text over the whole sheet: peak " << extra_kib / 1024 << " MiB\n";
        EXPECT_LT(extra_kib, 512 * 1024) << "a million hits at most";
    }
}

// Empty cells cost nothing whatever they claim to stand for: a hundred thousand rows of a cell
// repeated four billion times, and a last row repeated past the sheet's end, are read in the
// time of their bytes; the text after them is found at its place.
TEST(HostileOds, EmptyRepeatsCostNothing) {
    TempDir dir;
    std::string rows;
    for (int i = 0; i < 100000; ++i)
        rows += "<table:table-row><table:table-cell table:number-columns-repeated=\"4000000000\"/></table:table-row>";
    rows +=
        "<table:table-row><table:table-cell table:number-columns-repeated=\"16383\"/><table:table-cell"
        " office:value-type=\"string\"><text:p>" +
        std::string(KEYWORD) + "</text:p></table:table-cell></table:table-row>";
    rows +=
        "<table:table-row table:number-rows-repeated=\"99999999999999999999\"><table:table-cell"
        " table:number-columns-repeated=\"99999999999999999999\"/></table:table-row>";
    const std::string path =
        write_package(dir, "padding.ods", "spreadsheet", "<table:table table:name=\"S\">" + rows + "</table:table>");
    const hostile::ChildOutcome child = search_in_child(path);
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.result, "1 S!XFD100001 S!XFD100001 -1");
    EXPECT_EQ(child.diagnostics, "");
}

// A million space elements, each claiming four billion spaces, give 64 spaces each: the
// paragraph holds 64 MB, not 4 EB, and the keyword after it is found.
TEST(HostileOdt, SpaceCountsAreCut) {
    TempDir dir;
    std::string paragraph = "<text:p>";
    for (int i = 0; i < 1000000; ++i) paragraph += "<text:s text:c=\"4000000000\"/>";
    paragraph += std::string(KEYWORD) + "</text:p>";
    const std::string path = write_package(dir, "spaces.odt", "text", paragraph);
    const hostile::ChildOutcome child = search_in_child(path);
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.result, "1 行1 行1 -1");
    EXPECT_EQ(child.diagnostics, "");
    if (hostile::MEMORY_FIGURES_HOLD) {
        const std::int64_t extra_kib = child.peak_rss_kib - hostile::current_rss_kib();
        std::cout << "[ measured ] ODT paragraph of a million space counts: peak " << extra_kib / 1024 << " MiB\n";
        EXPECT_LT(extra_kib, hostile::memory_target_kib(64u << 20) + (std::int64_t{64} << 10));
    }
}

}  // namespace
}  // namespace quorvane
