// A document saved by LibreOffice as OpenDocument gives the same rows as the same document saved as Office Open XML.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

// A pair of fixtures made from one flat source (tests/fixtures/<area>/make_fixtures.sh),
// keywords that together hit every place of it that holds text, and keywords that only text a
// reader leaves out holds.
struct ParityCase {
    const char* area;
    const char* odf;
    const char* ooxml;
    std::vector<const char*> keywords;
    std::vector<const char*> absent = {};
};

void PrintTo(const ParityCase& c, std::ostream* out) { *out << c.odf << " / " << c.ooxml; }

// The Office Open XML readers take a comment part's or a notes slide's text from the part with
// its tags removed, so the line feed after its XML declaration (or after a notes shape) reaches
// the snippet as a space at its start or end; the OpenDocument readers read the text itself.
// Such snippets are compared without the spaces at their ends.
bool is_comment_or_notes(std::string_view location) { return location == "コメント" || location.ends_with("ノート"); }

std::string_view trim_spaces(std::string_view text) {
    while (text.starts_with(' ')) text.remove_prefix(1);
    while (text.ends_with(' ')) text.remove_suffix(1);
    return text;
}

FileMatches comparable(FileMatches matches) {
    for (MatchRecord& record : matches.records)
        if (is_comment_or_notes(record.location)) record.preview = std::string(trim_spaces(record.preview));
    return matches;
}

class OdfOoxmlParity : public ::testing::TestWithParam<ParityCase> {};

TEST_P(OdfOoxmlParity, GivesTheSameRowsForEveryKeyword) {
    const ParityCase& c = GetParam();
    const std::string folder = std::string(QUORVANE_FIXTURES) + "/" + c.area + "/";
    for (const char* keyword : c.keywords) {
        SCOPED_TRACE(keyword);
        ::testing::internal::CaptureStderr();
        const FileMatches odf = search_in_file(folder + c.odf, keyword);
        const FileMatches ooxml = search_in_file(folder + c.ooxml, keyword);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(ooxml.records.empty()) << "the keyword should be found";
        EXPECT_EQ(comparable(odf), comparable(ooxml));
    }
    for (const char* keyword : c.absent) {
        SCOPED_TRACE(keyword);
        EXPECT_EQ(search_in_file(folder + c.odf, keyword), FileMatches{});
        EXPECT_EQ(search_in_file(folder + c.ooxml, keyword), FileMatches{});
    }
}

const ParityCase PARITY_CASES[] = {
    // Headings, an empty paragraph, a tracked change, nested lists, spaces, tables (nested too),
    // a frame, a tab and a line break, ruby, a footnote, a link and comments.
    {"odt",
     "report.odt",
     "report.docx",
     {"の", "横浜", "予算", "支社", "項目", "売上", "以上", "へ", "図", "枠", "脚注", "次", "第一章", "空白", "二",
      "内訳", "別紙", "詳しく", "首位"},
     {"旧横浜支社", "よこはま", "脚注の横浜", "監査役", "神田"}},
    // Sheets with a space and "!" in their titles, one hidden; a text repeated over columns, a
    // formula's text result, rich text, cells of two paragraphs, comments (one of two
    // paragraphs, one on an empty cell), numbers, a date and a truth value.
    {"ods",
     "sales.ods",
     "sales.xlsx",
     {"東京", "東", "京", "支店", "繰り返し", "2024", "年度", "本社", "タワー", "二", "注記", "行目", "Tokyo", "tokyo",
      "隠し", "B1", "A2", "AF"},
     {"監査役", "TRUE", "2024-04", "LEN"}},
    // Text boxes with lists and spaces, a picture, a custom shape, nested groups, a hidden slide,
    // a table with a cell of two paragraphs, notes of one and of two shapes, two slides with
    // comments (one of two comments, one of them of two paragraphs).
    {"odp",
     "briefing.odp",
     "briefing.pptx",
     {"予算", "の", "報告", "要点", "空白", "図形", "グループ", "外側", "ノート", "補足", "非表示", "項目", "100", "二",
      "タブ", "ab", "bc", "確認", "コメント"},
     {"監査役", "神田"}},
};
// Not compared: LibreOffice writes structures of a text document that have no paragraph of their
// own in ODT with extra empty paragraphs in DOCX, which moves every paragraph number after them:
// one before and one after a section, and one in each cell that a vertical merge covers (see
// sections.odt, whose own numbers odt_reader_test checks).

INSTANTIATE_TEST_SUITE_P(LibreOffice, OdfOoxmlParity, ::testing::ValuesIn(PARITY_CASES));

}  // namespace
}  // namespace quorvane
