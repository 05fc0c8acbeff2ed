// The PPTX reader on a presentation made by LibreOffice, and the shape-tree walk on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/pptx/pptx_shapes.hpp"
#include "search/xml/xml_part.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;

// deck.pptx (source deck.fodp beside it):
//  1 "年次報告", notes "年次報告のノート"
//  2 "予算の概要", "予算と予算の比較", a picture, a line, "来期の予算案"; notes slide with the
//    slide image placeholder, a body "ノートの予算メモ" / "二段落目" and a second box "補足 予算"
//  3 "まとめ", no notes; comments "ab" and "cd 予算の確認" (ppt/comments/comment3.xml)
//  4 hidden: "非表示の予算"
//  5 a group ("グループ内の予算", "外側"), a 2x2 table ("項目", "金額" / "予算", "100"), a box
//    "一行目" line break "予算 二行目" / "頁 " slide-number field; a comment "最後の予算コメント"
//    (ppt/comments/comment5.xml)
const std::string DECK = std::string(QUORVANE_FIXTURES) + "/pptx/deck.pptx";

struct Searched {
    FileMatches matches;
    std::string diagnostics;  // everything written to standard error meanwhile
};

Searched search_pptx(const std::string& path, std::string_view keyword) {
    ::testing::internal::CaptureStderr();
    FileMatches matches = search_in_pptx(path, keyword);
    return {std::move(matches), ::testing::internal::GetCapturedStderr()};
}

std::string describe(const FileMatches& matches) {
    std::string text;
    for (const MatchRecord& record : matches.records)
        text += record.location + " | " + std::to_string(record.count) + " | " + record.preview + "\n";
    return text + "total " + std::to_string(matches.total);
}

struct DeckCase {
    const char* keyword;
    FileMatches expected;
};

class PptxDeck : public ::testing::TestWithParam<DeckCase> {
protected:
    void SetUp() override {
        if (!HAS_PPTX) GTEST_SKIP() << "built without presentation support";
    }
};

TEST_P(PptxDeck, GivesExactlyTheExpectedRecords) {
    const DeckCase& c = GetParam();
    const Searched searched = search_pptx(DECK, c.keyword);
    EXPECT_EQ(searched.matches, c.expected) << describe(searched.matches);
    EXPECT_EQ(searched.diagnostics, "");
    // The dispatch hands ".pptx" in any letter case to the same reader.
    TempDir dir;
    const std::string upper = dir.file("COPY.PPTX");
    std::filesystem::copy_file(DECK, upper);
    EXPECT_EQ(search_in_file(upper, c.keyword), c.expected);
}

const std::string COMMENT3_PREVIEW = " abcd 予算の確認";  // the LF after the XML declaration gives the SPACE

const DeckCase DECK_CASES[] = {
    // Three shapes of slide 2 in shape order, one with two hits; the notes record right after
    // them (notes joined from two boxes, an LF after each); the hidden slide 4 numbered like the
    // others; the group's shape, the table cell and the box with a line break on slide 5; then
    // the two comment parts in archive order.
    {"予算",
     {{{"スライド2", 1, "予算の概要"},
       {"スライド2", 2, "予算と予算の比較"},
       {"スライド2", 1, "来期の予算案"},
       {"スライド2 ノート", 2, "ノートの予算メモ 二段落目 補足 予算 "},
       {"スライド4", 1, "非表示の予算"},
       {"スライド5", 1, "グループ内の予算"},
       {"スライド5", 1, "予算"},
       {"スライド5", 1, "一行目 予算 二行目 頁 <number>"},
       {"コメント", 1, COMMENT3_PREVIEW},
       {"コメント", 1, " 最後の予算コメント"}},
      12}},
    // The notes record follows its slide's shape record.
    {"年次報告", {{{"スライド1", 1, "年次報告"}, {"スライド1 ノート", 1, "年次報告のノート "}}, 2}},
    // A slide without notes gives its shape record only.
    {"まとめ", {{{"スライド3", 1, "まとめ"}}, 1}},
    // Neighbouring comments join once their tags are gone.
    {"bc", {{{"コメント", 1, COMMENT3_PREVIEW}}, 1}},
    // Each shape of a group and each table cell is a text of its own.
    {"外側", {{{"スライド5", 1, "外側"}}, 1}},
    {"金額", {{{"スライド5", 1, "金額"}}, 1}},
    {"項目金額", {}},
    // Paragraphs and shapes never run together; a line break is a line end.
    {"二段落目補足", {}},
    {"一行目予算", {}},
    // Attributes are not text; the comment authors part is not a comment part.
    {"Tester", {}},
    {"DejaVu", {}},
};

INSTANTIATE_TEST_SUITE_P(Pptx, PptxDeck, ::testing::ValuesIn(DECK_CASES));

// The places themselves, in order, with their exact texts: each shape with a text, the notes
// text with one LF per text-bearing shape (the slide image placeholder has no text body and
// adds nothing; the line, an empty text body, offers an empty text and gives no place).
TEST(PptxDeckPlaces, AreTheShapesNotesAndCommentsInReadingOrder) {
    if (!HAS_PPTX) GTEST_SKIP() << "built without presentation support";
    const ExtractedText extracted = extract_pptx(DECK);
    std::vector<std::pair<std::string, std::string>> places;
    for (std::size_t i = 0; i < extracted.unit_count(); ++i)
        places.emplace_back(extracted.unit_location(i), extracted.unit_text(i));
    ASSERT_EQ(places.size(), 17u);
    const std::vector<std::pair<std::string, std::string>> slides(places.begin(), places.end() - 2);
    EXPECT_EQ(slides, (std::vector<std::pair<std::string, std::string>>{
                          {"スライド1", "年次報告"},
                          {"スライド1 ノート", "年次報告のノート\n"},
                          {"スライド2", "予算の概要"},
                          {"スライド2", "予算と予算の比較"},
                          {"スライド2", "来期の予算案"},
                          {"スライド2 ノート", "ノートの予算メモ\n二段落目\n補足 予算\n"},
                          {"スライド3", "まとめ"},
                          {"スライド4", "非表示の予算"},
                          {"スライド5", "グループ内の予算"},
                          {"スライド5", "外側"},
                          {"スライド5", "項目"},
                          {"スライド5", "金額"},
                          {"スライド5", "予算"},
                          {"スライド5", "100"},
                          {"スライド5", "一行目\n予算 二行目\n頁 <number>"},
                      }));
    EXPECT_EQ(places[15].first, "コメント");
    EXPECT_NE(places[15].second.find("abcd 予算の確認"), std::string::npos);
    EXPECT_EQ(places[16].first, "コメント");
    EXPECT_NE(places[16].second.find("最後の予算コメント"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The shape-tree walk on shape trees written in place.

constexpr std::string_view TREE_START =
    R"(<p:spTree xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")"
    R"( xmlns:a14="http://schemas.microsoft.com/office/drawing/2010/main")"
    R"( xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math">)"
    R"(<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>)";

// A shape with a text body holding `paragraphs` (a:p elements).
std::string body_shape(std::string_view paragraphs) {
    return R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="Text"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>)"
           R"(<p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>)" +
           std::string(paragraphs) + "</p:txBody></p:sp>";
}

std::string run(std::string_view text) {
    return "<a:r><a:rPr lang=\"ja-JP\"/><a:t>" + std::string(text) + "</a:t></a:r>";
}
std::string para(std::string_view content) { return "<a:p>" + std::string(content) + "</a:p>"; }
std::string text_shape(std::string_view text) { return body_shape(para(run(text))); }

std::string group(std::string_view shapes) {
    return R"(<p:grpSp><p:nvGrpSpPr><p:cNvPr id="3" name="Group"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>)"
           R"(<p:grpSpPr/>)" +
           std::string(shapes) + "</p:grpSp>";
}

std::string table_frame(std::string_view rows) {
    return R"(<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="4" name="Table"/><p:cNvGraphicFramePr/><p:nvPr/>)"
           R"(</p:nvGraphicFramePr><p:xfrm/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table">)"
           R"(<a:tbl><a:tblPr/><a:tblGrid><a:gridCol w="1"/><a:gridCol w="1"/></a:tblGrid>)" +
           std::string(rows) + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

std::string cell(std::string_view text) {
    return "<a:tc><a:txBody><a:bodyPr/>" + para(run(text)) + "</a:txBody><a:tcPr/></a:tc>";
}

constexpr std::string_view PICTURE =
    R"(<p:pic><p:nvPicPr><p:cNvPr id="5" name="Picture" descr="写真の説明"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>)"
    R"(<p:blipFill><a:blip r:embed="rId1"/></p:blipFill><p:spPr/></p:pic>)";
constexpr std::string_view CONNECTOR =
    R"(<p:cxnSp><p:nvCxnSpPr><p:cNvPr id="6" name="Connector"/><p:cNvCxnSpPr/><p:nvPr/></p:nvCxnSpPr><p:spPr/></p:cxnSp>)";
constexpr std::string_view CHART =
    R"(<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="7" name="Chart"/><p:cNvGraphicFramePr/><p:nvPr/>)"
    R"(</p:nvGraphicFramePr><p:xfrm/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart">)"
    R"(<c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="rId2"/></a:graphicData>)"
    R"(</a:graphic></p:graphicFrame>)";
// A shape without a text body (an empty rectangle; also the slide image placeholder of notes).
constexpr std::string_view BARE_SHAPE =
    R"(<p:sp><p:nvSpPr><p:cNvPr id="8" name="Rect"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr/></p:sp>)";

struct ShapeCase {
    const char* name;
    std::string shapes;  // the content of the shape tree after its own properties
    std::vector<std::string> expected;
};

class ShapeTexts : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTexts, AreOfferedInShapeTreeOrder) {
    const ShapeCase& c = GetParam();
    const pugi::xml_document document = parse_xml_part(std::string(TREE_START) + c.shapes + "</p:spTree>", "tree");
    EXPECT_EQ(shape_texts(document.document_element()), c.expected);
}

std::string nested_groups(int levels) {
    std::string shapes = text_shape("底");
    for (int i = 0; i < levels; ++i) shapes = group(shapes);
    return shapes;
}

std::string shape_case_name(const ::testing::TestParamInfo<ShapeCase>& info) { return info.param.name; }

const ShapeCase SHAPE_CASES[] = {
    {"ParagraphsJoinByLineFeedWithBreaksAndFields",
     body_shape(para("<a:pPr algn=\"ctr\"/>" + run("一") + "<a:br><a:rPr/></a:br>" + run("二") +
                     "<a:endParaRPr lang=\"ja-JP\"/>") +
                para("") + para(run("頁 ") + "<a:fld id=\"{1}\" type=\"slidenum\"><a:rPr/><a:t>7</a:t></a:fld>")),
     {"一\n二\n\n頁 7"}},
    {"RunsOfOneParagraphJoinDirectly", body_shape(para(run("ab") + run("cd"))), {"abcd"}},
    {"EmptyTextBodyOffersEmptyText", body_shape(para("<a:endParaRPr/>")), {""}},
    {"TextBodyWithoutParagraphsOffersEmptyText", body_shape(""), {""}},
    {"PicturesConnectorsChartsAndBareShapesOfferNone",
     text_shape("前") + std::string(PICTURE) + std::string(CONNECTOR) + std::string(CHART) + std::string(BARE_SHAPE) +
         text_shape("後"),
     {"前", "後"}},
    {"GroupsAreFlattenedInOrder",
     text_shape("A") + group(text_shape("B") + group(text_shape("C") + std::string(PICTURE)) + text_shape("D")) +
         text_shape("E"),
     {"A", "B", "C", "D", "E"}},
    {"TableCellsRowByRowEmptyCellsIncluded",
     table_frame("<a:tr h=\"1\">" + cell("ab") + cell("cd") + "</a:tr><a:tr h=\"1\"><a:tc><a:tcPr/></a:tc>" +
                 cell("ef") + "</a:tr>") +
         text_shape("後"),
     {"ab", "cd", "", "ef", "後"}},
    {"TableInsideGroup", group(table_frame("<a:tr h=\"1\">" + cell("x") + cell("y") + "</a:tr>")), {"x", "y"}},
    {"OnlyTheFirstChoiceOfAlternateContent",
     "<mc:AlternateContent><mc:Choice Requires=\"a14\">" + text_shape("第一") +
         "</mc:Choice><mc:Choice Requires=\"p14\">" + text_shape("第二") + "</mc:Choice><mc:Fallback>" +
         text_shape("代替") + "</mc:Fallback></mc:AlternateContent>" + text_shape("後"),
     {"第一", "後"}},
    {"AlternateContentWithoutChoiceOffersNothing",
     "<mc:AlternateContent><mc:Fallback>" + text_shape("代替") + "</mc:Fallback></mc:AlternateContent>",
     {}},
    {"EquationTextInsideAParagraph",
     body_shape(para(run("式 ") +
                     "<mc:AlternateContent><mc:Choice Requires=\"a14\"><a14:m><m:oMathPara><m:oMath><m:r><m:t>x=1</m:t>"
                     "</m:r></m:oMath></m:oMathPara></a14:m></mc:Choice><mc:Fallback>" +
                     run("画像") + "</mc:Fallback></mc:AlternateContent>")),
     {"式 x=1"}},
    {"CharacterReferencesAndCdata",
     body_shape(para("<a:r><a:t>&lt;a&amp;b&gt;<![CDATA[<c>]]></a:t></a:r>")),
     {"<a&b><c>"}},
    {"GroupsNestedNineHundredDeep", nested_groups(900), {"底"}},
};

INSTANTIATE_TEST_SUITE_P(Pptx, ShapeTexts, ::testing::ValuesIn(SHAPE_CASES), shape_case_name);

}  // namespace
}  // namespace quorvane
