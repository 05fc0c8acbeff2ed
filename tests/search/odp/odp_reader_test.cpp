// The ODP reader on a presentation made by LibreOffice and on tiny built ones: shapes, notes, comments.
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

// Ends in a slash so that fixture names can be appended directly; the std::string around the macro
// is what lets + join the pieces.
const std::string FIXTURES = std::string(QUORVANE_FIXTURES) + "/odp/";

// Runs one keyword over the whole fixture and compares complete results, so a missing row, an
// extra row, a changed count and a changed order all fail here.
TEST(OdpFixture, GivesShapesThenNotesPerSlideAndTheCommentsLast) {
    // Slide 1: a title and a list; 2: a picture, a custom shape, nested groups, notes of two
    // shapes; 3: hidden, two comments (the second of two paragraphs); 4: a table and a comment.
    const testing::OdfSearched searched = search_odf_capturing(&extract_odp, FIXTURES + "briefing.odp", "予算");
    // Rows follow reading order, with a slide's notes straight after its shapes. Line feeds show
    // as spaces in the snippets, which is why the notes rows end in one: a notes shape closes with
    // a line feed. The last number is the sum of the row counts, 19 over 15 rows, and has to
    // change together with them.
    EXPECT_EQ(searched.matches, (FileMatches{{{"スライド1", 1, "年次報告 予算編"},
                                              {"スライド1", 2, "予算の要点 二つ目の要点 空白 の後に予算"},
                                              {"スライド1 ノート", 1, "年次報告のノート 予算は口頭で "},
                                              {"スライド2", 2, "予算と予算の比較"},
                                              {"スライド2", 1, "図形の中の予算"},
                                              {"スライド2", 1, "グループ内の予算"},
                                              {"スライド2", 1, "入れ子のグループの予算"},
                                              {"スライド2 ノート", 2, "ノートの予算メモ 補足 予算 "},
                                              {"スライド3", 1, "非表示の予算"},
                                              {"スライド4", 1, "予算額"},
                                              {"スライド4", 1, "人件費の予算"},
                                              {"スライド4", 1, "100 予算外"},
                                              {"スライド4", 1, "一行目 予算 二行目 タブ"},
                                              {"コメント", 2, "abcd 予算の確認 二段落目の予算"},
                                              {"コメント", 1, "最後の予算コメント"}},
                                             19}));
    // A sound presentation must print nothing and leave the problem unset; matches alone would not
    // show a reader that recovered from an error.
    EXPECT_EQ(searched.diagnostics, "");
    EXPECT_FALSE(searched.problem.has_value());
    // Comments of one slide join without a separator; their authors are not searched.
    EXPECT_EQ(search_in_odp(FIXTURES + "briefing.odp", "bc"),
              (FileMatches{{{"コメント", 1, "abcd 予算の確認 二段落目の予算"}}, 1}));
    EXPECT_EQ(search_in_odp(FIXTURES + "briefing.odp", "監査役"), FileMatches{});
    // The dispatch hands ".odp" (any letter case) to the same reader.
    TempDir dir;
    // The copy changes only the name, so a different result below can come only from how the
    // reader is chosen by extension.
    std::filesystem::copy_file(FIXTURES + "briefing.odp", dir.file("COPY.ODP"));
    EXPECT_EQ(search_in_file(dir.file("COPY.ODP"), "予算"), searched.matches);
}

// ---------------------------------------------------------------------------------------------
// Pages built in place: each case lists every place the reader gives.

std::string text_box(std::string_view paragraphs) {
    // The argument goes in as raw XML, so it must be well formed and already escaped. An empty
    // argument gives a box with no paragraphs, which still matters in notes, where it adds a lone
    // line feed.
    return "<draw:frame><draw:text-box>" + std::string(paragraphs) + "</draw:text-box></draw:frame>";
}

// Pages carry no number or name here: the expected slide numbers come from their order in the
// body, so putting a page in front shifts the ones after it.
std::string page(std::string_view content) { return "<draw:page>" + std::string(content) + "</draw:page>"; }

// Each case: the office:presentation body's content and every place the reader gives.
class OdpPage : public ::testing::TestWithParam<OdfCase> {};

TEST_P(OdpPage, GivesExactlyThesePlaces) { expect_exact_places(GetParam(), "presentation", "built.odp", extract_odp); }

// How the less obvious texts arise: in "一\n\n三" the empty middle paragraph keeps its line feed.
// The notes "注一\n\n注二\n" are three shapes, the second an empty text box, each ending in a line
// feed, while the line shape adds nothing. In "一\n二  三四" the first comment's paragraphs join with
// a line feed, text:c="2" gives two spaces, and 四 is the next comment, joined without a separator.
// The covered cell and the custom shape without paragraphs give no place, and the frame nested in
// a paragraph drops out, leaving "本文です".
const OdfCase PAGE_CASES[] = {
    {"ShapesInOrderWithGroupsFlattenedAndTablesByCell",
     page(text_box("<text:p>一</text:p><text:p/><text:p>三</text:p>") +
          "<draw:g><draw:rect><text:p>四角</text:p></draw:rect><draw:a xlink:href=\"x\">" +
          text_box("<text:p>リンク</text:p>") +
          "</draw:a></draw:g><draw:frame><table:table><table:table-column table:number-columns-repeated=\"2\"/>"
          "<table:table-header-rows><table:table-row><table:table-cell><text:p>見出し</text:p></table:table-cell>"
          "<table:covered-table-cell/></table:table-row></table:table-header-rows><table:table-row>"
          "<table:table-cell><text:p>左</text:p></table:table-cell><table:table-cell><text:p>右</text:p>"
          "</table:table-cell></table:table-row></table:table><draw:image><text:p>プレビュー</text:p></draw:image>"
          "</draw:frame><draw:custom-shape><draw:enhanced-geometry/></draw:custom-shape>") +
         page(text_box("<text:p>二枚目</text:p>")),
     {{"スライド1", "一\n\n三"},
      {"スライド1", "四角"},
      {"スライド1", "リンク"},
      {"スライド1", "見出し"},
      {"スライド1", "左"},
      {"スライド1", "右"},
      {"スライド2", "二枚目"}}},
    {"PicturesObjectsAndTitlesOfferNoText",
     page("<draw:frame><svg:title>題</svg:title><svg:desc>説明</svg:desc><draw:image><text:p>画像の文字</text:p>"
          "</draw:image></draw:frame><draw:frame><draw:object><office:document><office:body><office:text>"
          "<text:p>埋め込み</text:p></office:text></office:body></office:document></draw:object></draw:frame>"
          "<draw:page-thumbnail/><presentation:animations><anim:par xmlns:anim=\"urn:x\"><text:p>動き</text:p>"
          "</anim:par></presentation:animations><text:p>ページ直下</text:p>" +
          text_box("<text:p>本文<draw:frame>" + text_box("<text:p>内側</text:p>") + "</draw:frame>です</text:p>")),
     {{"スライド1", "本文です"}}},
    {"NotesJoinEveryShapeThatOffersTextEachWithALineFeed",
     page(text_box("<text:p>表</text:p>") + "<presentation:notes><draw:page-thumbnail draw:page-number=\"1\"/>" +
          text_box("<text:p>注一</text:p>") +
          "<draw:frame><draw:text-box/></draw:frame><draw:line/><draw:custom-shape><text:p>注二</text:p>"
          "</draw:custom-shape></presentation:notes>") +
         page("<presentation:notes>" + text_box("") + "</presentation:notes>"),
     {{"スライド1", "表"}, {"スライド1 ノート", "注一\n\n注二\n"}, {"スライド2 ノート", "\n"}}},
    {"CommentsPerSlideAfterAllSlidesWithoutAuthorsOrDates",
     page(text_box("<text:p>前</text:p>") +
          "<officeooo:annotation><dc:creator>作者</dc:creator><dc:date>2024-01-01</dc:date><text:p>一</text:p>"
          "<text:p>二<text:s text:c=\"2\"/>三</text:p></officeooo:annotation><office:annotation><text:p>四</text:p>"
          "</office:annotation>") +
         page(text_box("<text:p>後</text:p>")) +
         page("<officeooo:annotation><text:p>五</text:p></officeooo:annotation>"),
     {{"スライド1", "前"}, {"スライド2", "後"}, {"コメント", "一\n二  三四"}, {"コメント", "五"}}},
};

// GoogleTest requires the names that odf_case_name returns to be unique within the suite and made
// of letters, digits and underscores, so keep to that when adding a case.
INSTANTIATE_TEST_SUITE_P(Odp, OdpPage, ::testing::ValuesIn(PAGE_CASES), odf_case_name);

// ---------------------------------------------------------------------------------------------
// Failures: one diagnostic, the places before, the file's problem.

TEST(OdpFailure, DamageKeepsTheSlidesBeforeItButNotTheComments) {
    TempDir dir;
    const std::string path = dir.file("cut.odp");
    // The keyword "k" stands in both slides and in the first slide's comment, so the result shows
    // which of them survive the damage.
    std::string content = testing::odf_content_xml(
        "presentation", page(text_box("<text:p>k1</text:p>") + "<officeooo:annotation><text:p>k</text:p>"
                                                               "</officeooo:annotation>") +
                            page(text_box("<text:p>k2</text:p>") + text_box("<text:p>k-cut</text:p>")));
    // Cuts just inside the last paragraph: its text and the closing tags after it are gone, while
    // the k2 box before it is complete. The marker must occur in the content, since resize would
    // throw on npos.
    content.resize(content.find("k-cut"));
    // The archive is built from text that is already cut, so the damage lies in the XML and not in
    // the ZIP around it.
    testing::write_zip(path, testing::odf_entries("presentation", content));
    const testing::OdfSearched searched = search_odf_capturing(&extract_odp, path, "k");
    // The first slide's comment was complete before the cut, yet it is missing: comments are given
    // after the last slide, and reading stops before that. The two finished boxes give one hit
    // each, hence the total of 2.
    EXPECT_EQ(searched.matches, (FileMatches{{{"スライド1", 1, "k1"}, {"スライド2", 1, "k2"}}, 2}));
    expect_one_diagnostic("ODP", searched.diagnostics, path, "content.xml: XML error");
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(searched.problem.has_value());
    EXPECT_EQ(searched.problem->kind, ProblemKind::damaged);

    // The opposite failure: a readable package whose body is a spreadsheet. The .odp name does not
    // help it, as the reader looks at the body's kind and refuses with its own message instead of
    // an XML error.
    const std::string sheet_path = dir.file("sheet.odp");
    write_odf(sheet_path, "spreadsheet", "");
    const testing::OdfSearched sheet = search_odf_capturing(&extract_odp, sheet_path, "k");
    EXPECT_EQ(sheet.matches, FileMatches{});
    expect_one_diagnostic("ODP", sheet.diagnostics, sheet_path, "not a presentation document");
}

}  // namespace
}  // namespace quorvane
