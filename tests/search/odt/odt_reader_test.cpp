// The ODT reader on documents made by LibreOffice and on tiny built ones: paragraphs, their text, comments.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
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

const std::string FIXTURES = std::string(QUORVANE_FIXTURES) + "/odt/";

// ---------------------------------------------------------------------------------------------
// Documents made by LibreOffice (sources beside them in tests/fixtures/odt).

struct FixtureCase {
    const char* file;
    const char* keyword;
    FileMatches expected;
};

void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.file << " " << c.keyword; }

class OdtFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(OdtFixture, GivesExactlyTheExpectedRecords) {
    const FixtureCase& c = GetParam();
    const testing::OdfSearched searched = search_odf_capturing(&extract_odt, FIXTURES + c.file, c.keyword);
    EXPECT_EQ(searched.matches, c.expected);
    EXPECT_EQ(searched.diagnostics, "");
    EXPECT_FALSE(searched.problem.has_value());
    // The dispatch hands ".odt" (any letter case) to the same reader.
    TempDir dir;
    const std::string upper = dir.file("COPY.ODT");
    std::filesystem::copy_file(FIXTURES + c.file, upper);
    EXPECT_EQ(search_in_file(upper, c.keyword), c.expected);
}

// report: 1 a heading, 2 empty, 3 a tracked change (the deletion "旧横浜支社" is gone), 4-6 a
// nested list, 7 a heading with three spaces, 8-12 table cells (12 in a nested table, 13 the
// empty paragraph after it), 14 the paragraph anchoring a frame and 15-16 the frame's, 17 a tab
// and a line break, 18 ruby, 19 a footnote, 20 a link, 21-22 comments, 23 the last.
const FixtureCase FIXTURE_CASES[] = {
    {"report.odt",
     "予算",
     {{{"行7", 1, "空白 三つと予算"},
       {"行8", 1, "東京の予算"},
       {"行16", 1, "枠の予算"},
       {"行17", 1, "項目 横浜 次の行の予算"},
       {"行21", 3, "予算の件：予算を承認し、予算を執行。"},
       {"行22", 1, "次回も予算。"},
       {"コメント", 2, "予算の内訳は別紙横浜の予算を再確認"}},
      10}},
    {"report.odt", "図の前図の後", {{{"行14", 1, "図の前図の後"}}, 1}},  // the frame's text is not the anchor's
    {"report.odt", "新横浜支社の売上", {{{"行3", 1, "報告：新横浜支社の売上"}}, 1}},
    {"report.odt", "旧横浜支社", {}},                                                                // deleted
    {"report.odt", "よこはま", {}},                                                                  // a ruby reading
    {"report.odt", "ようこそ横浜へ", {{{"行18", 1, "ようこそ横浜へ"}}, 1}},                          // its base
    {"report.odt", "脚注の横浜", {}},                                                                // a footnote
    {"report.odt", "脚注つき本文", {{{"行19", 1, "脚注つき本文"}}, 1}},                              // nor its citation
    {"report.odt", "内訳は別紙横浜", {{{"コメント", 1, "予算の内訳は別紙横浜の予算を再確認"}}, 1}},  // joined
    {"report.odt", "監査役", {}},  // a comment's author
    {"report.odt", "2024", {}},    // and date
    // sections: a section's paragraph and a table whose first column is merged down two rows.
    {"sections.odt",
     "横浜",
     {{{"行1", 1, "前書きの横浜"},
       {"行2", 1, "節の中の横浜"},
       {"行3", 1, "縦に結合した横浜"},
       {"行5", 1, "右下の横浜"},
       {"行6", 1, "結びの横浜"}},
      5}},
};

INSTANTIATE_TEST_SUITE_P(Odt, OdtFixture, ::testing::ValuesIn(FIXTURE_CASES));

// ---------------------------------------------------------------------------------------------
// The paragraph rules, on bodies built in place: each case lists every place the reader gives.

// Each case: the office:text body's content and every place the reader gives.
class OdtBody : public ::testing::TestWithParam<OdfCase> {};

TEST_P(OdtBody, GivesExactlyThesePlaces) { expect_exact_places(GetParam(), "text", "built.odt", extract_odt); }

const std::string FORTY_SPACES(40, ' ');

const OdfCase BODY_CASES[] = {
    {"WhiteSpaceCollapsesAndSpaceElementsCount",
     "<text:p>  前\n\t後 <text:span> 次</text:span>" + FORTY_SPACES +
         "末 </text:p>"
         "<text:p>a<text:s/>b<text:s text:c=\"3\"/>c<text:s text:c=\"0\"/>d<text:s text:c=\"x\"/>e</text:p>"
         "<text:p>f<text:s text:c=\"99999999999999999999999\"/>g</text:p>"
         "<text:p>h<text:tab/>i<text:line-break/>j<text:s/> k</text:p>",
     {{"行1", "前 後 次 末 "},
      {"行2", "a b   c d e"},
      {"行3", "f" + std::string(64, ' ') + "g"},
      {"行4", "h\ti\nj  k"}}},
    {"EmptyParagraphsAndHeadingsKeepTheirNumbers",
     "<text:p/><text:h text:outline-level=\"1\"><text:number>1.</text:number>見出し</text:h><text:p> </text:p>"
     "<text:list><text:list-header><text:p>頭</text:p></text:list-header><text:list-item><text:p>項</text:p>"
     "</text:list-item></text:list><text:section text:name=\"s\"><text:p>節</text:p></text:section>",
     {{"行2", "見出し"}, {"行4", "頭"}, {"行5", "項"}, {"行6", "節"}}},
    {"FramesAndShapesFollowTheirAnchor",
     "<text:p>前<draw:frame text:anchor-type=\"paragraph\">\n <svg:title>題</svg:title><draw:text-box>\n"
     " <text:p>枠<draw:frame><draw:text-box><text:p>内枠</text:p></draw:text-box></draw:frame>一</text:p>\n"
     " <text:p>枠二</text:p></draw:text-box></draw:frame>後<draw:custom-shape><text:p>図形</text:p>"
     "<draw:enhanced-geometry/></draw:custom-shape>末</text:p><text:p>次</text:p>",
     {{"行1", "前後末"}, {"行2", "枠一"}, {"行3", "内枠"}, {"行4", "枠二"}, {"行5", "図形"}, {"行6", "次"}}},
    {"WhatAReaderDoesNotSeeIsLeftOut",
     "<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion><office:change-info>"
     "<dc:creator>人</dc:creator><text:p>変更の説明</text:p></office:change-info><text:p>消えた</text:p>"
     "</text:deletion></text:changed-region></text:tracked-changes>"
     "<text:p>残る<text:change text:change-id=\"c1\"/>ようこそ<text:ruby><text:ruby-base>東京</text:ruby-base>"
     "<text:ruby-text>とうきょう</text:ruby-text></text:ruby>へ<text:note text:note-class=\"endnote\">"
     "<text:note-citation>i</text:note-citation><text:note-body><text:p>後注</text:p></text:note-body></text:note>"
     "<draw:frame><draw:object><office:document><office:body><office:text><text:p>埋め込み</text:p></office:text>"
     "</office:body></office:document></draw:object></draw:frame></text:p>"
     "<office:forms><form:form xmlns:form=\"urn:oasis:names:tc:opendocument:xmlns:form:1.0\"><text:p>フォーム"
     "</text:p></form:form></office:forms>",
     {{"行1", "残るようこそ東京へ"}}},
    {"InlineElementsGiveTheirText",
     "<text:p>頁<text:page-number>3</text:page-number>、<text:a xlink:href=\"x\">リンク</text:a>"
     "<text:bookmark text:name=\"b\"/><text:soft-page-break/><loext:content-control>入力</loext:content-control>"
     "<text:meta>メタ</text:meta><text:span><text:span>二重</text:span></text:span></text:p>",
     {{"行1", "頁3、リンク入力メタ二重"}}},
    {"AnIndexGivesItsBodyNotItsTemplates",
     "<text:table-of-content text:name=\"目次1\"><text:table-of-content-source>"
     "<text:index-title-template>目次の型</text:index-title-template><text:table-of-content-entry-template>"
     "<text:index-entry-text/></text:table-of-content-entry-template></text:table-of-content-source>"
     "<text:index-body><text:index-title><text:p>目次</text:p></text:index-title><text:p>第一章<text:tab/>1</text:p>"
     "</text:index-body></text:table-of-content>",
     {{"行1", "目次"}, {"行2", "第一章\t1"}}},
    {"CommentsComeLastJoinedWithoutAuthorsOrDates",
     "<text:p>前<office:annotation office:name=\"a1\"><dc:creator>作者</dc:creator><dc:date>2024-01-01</dc:date>"
     "<meta:creator-initials xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\">SK</meta:creator-initials>"
     "<text:p>注記 <text:s text:c=\"2\"/>一</text:p><text:list><text:list-item><text:p>注記二</text:p></text:list-item>"
     "</text:list></office:annotation>後<office:annotation-end office:name=\"a1\"/></text:p>"
     "<table:table><table:table-row><table:table-cell><text:p>表<office:annotation><text:p>表の注記</text:p>"
     "</office:annotation></text:p></table:table-cell></table:table-row></table:table>",
     {{"行1", "前後"}, {"行2", "表"}, {"コメント", "注記   一注記二表の注記"}}},
};

INSTANTIATE_TEST_SUITE_P(Odt, OdtBody, ::testing::ValuesIn(BODY_CASES), odf_case_name);

// ---------------------------------------------------------------------------------------------
// Files it cannot read whole: one diagnostic, the places before the failure, the file's problem.

TEST(OdtFailure, FilesThatAreNotTextDocumentsGiveNothingAndOneDiagnostic) {
    TempDir dir;
    struct Case {
        const char* name;
        std::vector<testing::ZipEntry> entries;  // none: a file that is not an archive
        const char* cause;
    };
    const std::string paragraph = "<text:p>横浜</text:p>";
    const Case cases[] = {
        {"text.odt", {}, "not a ZIP"},
        {"no_content.odt", {{"mimetype", "application/vnd.oasis.opendocument.text", true}}, "has no content.xml"},
        {"spreadsheet.odt", testing::odf_entries("spreadsheet", testing::odf_content_xml("spreadsheet", paragraph)),
         "not a text document: its body holds office:spreadsheet"},
        {"no_body.odt",
         {{"content.xml",
           "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>"}},
         "holds no office:text"},
        {"other_root.odt",
         {{"content.xml", "<document><text:p xmlns:text=\"urn:t\">横浜</text:p></document>"}},
         "not an OpenDocument content part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        if (c.entries.empty()) {
            testing::write_file(path, "横浜 in plain text");
        } else {
            testing::write_zip(path, c.entries);
        }
        const testing::OdfSearched searched = search_odf_capturing(&extract_odt, path, "横浜");
        EXPECT_EQ(searched.matches, FileMatches{});
        expect_one_diagnostic("ODT", searched.diagnostics, path, c.cause);
        ASSERT_TRUE(searched.problem.has_value());
        EXPECT_EQ(searched.problem->kind, ProblemKind::damaged);
    }
    const std::string missing = dir.file("missing.odt");
    const testing::OdfSearched searched = search_odf_capturing(&extract_odt, missing, "横浜");
    EXPECT_EQ(searched.matches, FileMatches{});
    expect_one_diagnostic("ODT", searched.diagnostics, missing, "");
    ASSERT_TRUE(searched.problem.has_value());
    EXPECT_EQ(searched.problem->kind, ProblemKind::unreadable);
}

TEST(OdtFailure, DamageKeepsTheParagraphsBeforeItButNotTheComments) {
    TempDir dir;
    const std::string path = dir.file("cut.odt");
    std::string content = testing::odf_content_xml(
        "text",
        "<text:p>横浜一<office:annotation><text:p>横浜の注記</text:p></office:annotation></text:p>"
        "<text:p>横浜二</text:p><text:p>横浜三</text:p>");
    content.resize(content.find("横浜三"));  // the part ends inside the third paragraph
    testing::write_zip(path, testing::odf_entries("text", content));
    const testing::OdfSearched searched = search_odf_capturing(&extract_odt, path, "横浜");
    EXPECT_EQ(searched.matches, (FileMatches{{{"行1", 1, "横浜一"}, {"行2", 1, "横浜二"}}, 2}));
    expect_one_diagnostic("ODT", searched.diagnostics, path, "content.xml: XML error");
    ASSERT_TRUE(searched.problem.has_value());
    EXPECT_EQ(searched.problem->kind, ProblemKind::damaged);
}

TEST(OdtFailure, APasswordProtectedPackageIsToldApartFromADamagedOne) {
    TempDir dir;
    for (const bool encrypted : {true, false}) {
        SCOPED_TRACE(encrypted);
        const std::string path = dir.file(encrypted ? "locked.odt" : "open.odt");
        std::vector<testing::ZipEntry> entries =
            testing::odf_entries("text", testing::odf_content_xml("text", "<text:p>横浜</text:p>"));
        entries.push_back({"META-INF/manifest.xml", testing::odf_manifest(encrypted)});
        if (encrypted) entries[1].bytes = "\x8f\x12 encrypted bytes, not XML";
        testing::write_zip(path, entries);
        const testing::OdfSearched searched = search_odf_capturing(&extract_odt, path, "横浜");
        if (encrypted) {
            EXPECT_EQ(searched.matches, FileMatches{});
            expect_one_diagnostic("ODT", searched.diagnostics, path, "protected by a password");
            ASSERT_TRUE(searched.problem.has_value());
            EXPECT_EQ(searched.problem->kind, ProblemKind::password_protected);
        } else {
            EXPECT_EQ(searched.matches, (FileMatches{{{"行1", 1, "横浜"}}, 1}));
            EXPECT_EQ(searched.diagnostics, "");
        }
    }
}

TEST(OdtFailure, ADamagedManifestIsNoReasonNotToReadTheDocument) {
    TempDir dir;
    const std::string path = dir.file("manifest.odt");
    std::vector<testing::ZipEntry> entries =
        testing::odf_entries("text", testing::odf_content_xml("text", "<text:p>横浜</text:p>"));
    entries.push_back({"META-INF/manifest.xml", "<manifest:manifest xmlns:manifest=\"urn:x\"><unclosed>"});
    testing::write_zip(path, entries);
    const testing::OdfSearched searched = search_odf_capturing(&extract_odt, path, "横浜");
    EXPECT_EQ(searched.matches, (FileMatches{{{"行1", 1, "横浜"}}, 1}));
    EXPECT_EQ(searched.diagnostics, "");
}

}  // namespace
}  // namespace quorvane
