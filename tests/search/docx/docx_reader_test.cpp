// The DOCX reader on real documents and on tiny built ones: paragraph list, run text, comments.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_zip;

const std::string FIXTURES = std::string(QUORVANE_FIXTURES) + "/docx/";

// A main document part whose body holds `body`, with the namespace prefixes Word writes.
std::string document_xml(std::string_view body) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                       R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
                       R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
                       R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006")"
                       R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
                       R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
                       R"( xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")"
                       R"( xmlns:v="urn:schemas-microsoft-com:vml" mc:Ignorable="wps"><w:body>)") +
           std::string(body) + R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>)";
}

std::string comments_xml(std::string_view comments) {
    return R"(<w:comments xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)" +
           std::string(comments) + "</w:comments>";
}

// One paragraph with one run of text.
std::string para(std::string_view text) { return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>"; }

struct Searched {
    FileMatches matches;
    std::string diagnostics;  // everything written to standard error meanwhile
};

Searched search_docx(const std::string& path, std::string_view keyword) {
    ::testing::internal::CaptureStderr();
    FileMatches matches = search_in_docx(path, keyword);
    return {std::move(matches), ::testing::internal::GetCapturedStderr()};
}

// ---------------------------------------------------------------------------------------------
// Documents made by LibreOffice (sources beside them in tests/fixtures/docx).

struct FixtureCase {
    const char* file;
    const char* keyword;
    FileMatches expected;
};

void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.file << " " << c.keyword; }

class DocxFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(DocxFixture, GivesExactlyTheExpectedRecords) {
    const FixtureCase& c = GetParam();
    const Searched searched = search_docx(FIXTURES + c.file, c.keyword);
    EXPECT_EQ(searched.matches, c.expected);
    EXPECT_EQ(searched.diagnostics, "");
    // The dispatch hands ".docx" (any letter case) to the same reader.
    TempDir dir;
    const std::string upper = dir.file("COPY.DOCX");
    std::filesystem::copy_file(FIXTURES + c.file, upper);
    EXPECT_EQ(search_in_file(upper, c.keyword), c.expected);
}

// minutes: paragraph 1 empty; 2 "議事録 第3回定例会議" (three runs); 4 holds 予算 three times and
// 9 once; 7 "R&D部門より新製品の報告。"; comments by 監査役 and Kanda, the second holding "R&D".
const std::string COMMENTS_PREVIEW = " 予算の内訳は別紙のとおり予算とR&amp;Dを再確認";
const FixtureCase FIXTURE_CASES[] = {
    // An empty first paragraph keeps its number.
    {"minutes.docx", "議事録", {{{"行2", 1, "議事録 第3回定例会議"}}, 1}},
    {"minutes.docx", "第3回", {{{"行2", 1, "議事録 第3回定例会議"}}, 1}},  // runs join
    // Three hits in one paragraph, hits in paragraphs 4 and 9, two comments summed into one
    // record after them; the comments snippet comes from the part's tag-free text (the LF after
    // the XML declaration becomes a SPACE).
    {"minutes.docx",
     "予算",
     {{{"行4", 3, "予算の件：予算案を確認し、予算を承認した。"},
       {"行9", 1, "次回も予算を確認する。"},
       {"コメント", 2, COMMENTS_PREVIEW}},
      6}},
    // Neighbouring comments join without a separator.
    {"minutes.docx", "とおり予算", {{{"コメント", 1, COMMENTS_PREVIEW}}, 1}},
    // Attributes of comments (author, date) are never searched.
    {"minutes.docx", "監査役", {}},
    {"minutes.docx", "Kanda", {}},
    {"minutes.docx", "2024", {}},
    // The ampersand is found in the paragraph; in the comments it stays "&amp;".
    {"minutes.docx", "R&D", {{{"行7", 1, "R&D部門より新製品の報告。"}}, 1}},
    {"minutes.docx", "R&amp;D", {{{"コメント", 1, COMMENTS_PREVIEW}}, 1}},
    // layout: 1 heading; 2-6 the table cells (5 in a nested table, 6 the empty paragraph after
    // it); 7 the paragraph anchoring a text frame, 8 the frame's paragraph (stored as a choice
    // and a fallback); 9 tab and line break; 10 a hyperlink; 11 a page-number field.
    {"layout.docx",
     "横浜",
     {{{"行4", 1, "売上は横浜が首位"},
       {"行5", 1, "内訳：横浜と川崎"},
       {"行8", 1, "枠の中の横浜"},
       {"行9", 1, "項目 横浜 次の行"},
       {"行10", 1, "詳しくは横浜のページを参照"}},
      5}},
    {"layout.docx", "東京支社", {{{"行2", 1, "東京支社"}}, 1}},
    {"layout.docx", "図の前図の後", {{{"行7", 1, "図の前図の後"}}, 1}},  // the frame's text is not the anchor's
    {"layout.docx", "頁1末尾", {{{"行11", 1, "頁1末尾"}}, 1}},           // the field's result is text
    {"layout.docx", "PAGE", {}},                                         // its code is not
    // revisions: "契約者：" + deleted "旧社名" + inserted "新社名" + "株式会社".
    {"revisions.docx", "旧社名", {}},
    {"revisions.docx", "契約者：新社名株式会社", {{{"行1", 1, "契約者：新社名株式会社"}}, 1}},
};

INSTANTIATE_TEST_SUITE_P(Docx, DocxFixture, ::testing::ValuesIn(FIXTURE_CASES));

// ---------------------------------------------------------------------------------------------
// Structures built in place: what a producer rarely writes, checked keyword by keyword.

struct Check {
    const char* keyword;
    FileMatches expected;
};

struct BodyCase {
    const char* name;
    std::string body;
    std::vector<Check> checks;
};

void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.name; }

class DocxBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P(DocxBody, GivesExactlyTheExpectedRecords) {
    const BodyCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("built.docx");
    write_zip(path, {{"word/document.xml", document_xml(c.body)}});
    for (const Check& check : c.checks) {
        const Searched searched = search_docx(path, check.keyword);
        EXPECT_EQ(searched.matches, check.expected) << "keyword " << check.keyword;
        EXPECT_EQ(searched.diagnostics, "");
    }
}

// A text box stored the way Word stores it: a drawing in the first choice, VML in the fallback.
std::string text_box_run(std::string_view paragraphs) {
    const std::string inner(paragraphs);
    return "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><a:graphic>"
           "<a:graphicData><wps:wsp><wps:txbx><w:txbxContent>" +
           inner +
           "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>"
           "</mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" +
           inner + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
}

// Tables nested `levels` deep, the innermost cell holding "底"; each cell ends in an empty
// paragraph as Word requires after a table.
std::string nested_tables(int levels) {
    std::string body = para("底");
    for (int i = 0; i < levels; ++i) body = "<w:tbl><w:tr><w:tc>" + body + "<w:p/></w:tc></w:tr></w:tbl>";
    return body;
}

std::string name_of(const ::testing::TestParamInfo<BodyCase>& info) { return info.param.name; }

const BodyCase BODY_CASES[] = {
    {"TextBoxAfterItsAnchorAndCountedOnce",
     "<w:p><w:r><w:t>箱の前</w:t></w:r>" + text_box_run(para("箱の中") + para("箱の二行目")) +
         "<w:r><w:t>後</w:t></w:r></w:p>" + para("次の箱"),
     {{"箱", {{{"行1", 1, "箱の前後"}, {"行2", 1, "箱の中"}, {"行3", 1, "箱の二行目"}, {"行4", 1, "次の箱"}}, 4}},
      {"前後", {{{"行1", 1, "箱の前後"}}, 1}}}},
    {"OnlyTheFirstChoiceIsRead",
     para("前") + "<mc:AlternateContent><mc:Choice Requires=\"wps\">" + para("第一の図") +
         "</mc:Choice><mc:Choice Requires=\"v\">" + para("第二の図") + "</mc:Choice><mc:Fallback>" + para("古い図") +
         "</mc:Fallback></mc:AlternateContent>" + para("後の図"),
     {{"図", {{{"行2", 1, "第一の図"}, {"行3", 1, "後の図"}}, 2}}}},
    {"TrackedChangesAsTheReaderSeesThem",
     "<w:p><w:r><w:t>残る</w:t></w:r><w:del w:id=\"1\" w:author=\"A\"><w:r><w:delText>消えた</w:delText></w:r>"
     "</w:del><w:ins w:id=\"2\" w:author=\"A\"><w:r><w:t>加えた</w:t></w:r></w:ins><w:moveFrom w:id=\"3\">"
     "<w:r><w:t>移動元</w:t></w:r></w:moveFrom><w:moveTo w:id=\"4\"><w:r><w:t>移動先</w:t></w:r></w:moveTo></w:p>",
     {{"消えた", {}}, {"移動元", {}}, {"残る加えた移動先", {{{"行1", 1, "残る加えた移動先"}}, 1}}}},
    {"RubyBaseIsTextAndItsReadingIsNot",
     "<w:p><w:r><w:t>ようこそ</w:t></w:r><w:r><w:ruby><w:rubyPr><w:rubyAlign w:val=\"center\"/></w:rubyPr>"
     "<w:rt><w:r><w:t>とうきょう</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>東京</w:t></w:r></w:rubyBase></w:ruby>"
     "</w:r><w:r><w:t>へ</w:t></w:r></w:p>",
     {{"とうきょう", {}}, {"ようこそ東京へ", {{{"行1", 1, "ようこそ東京へ"}}, 1}}}},
    {"RunContentGivesTabsBreaksAndHyphens",
     "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" "
     "w:leader=\"none\"/><w:t>c</w:t><w:br w:type=\"page\"/><w:t>d</w:t><w:cr/><w:t>e</w:t><w:noBreakHyphen/>"
     "<w:t>f</w:t><w:softHyphen/><w:t>g</w:t><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/><w:t>h</w:t></w:r></w:p>",
     {{"e-fgh", {{{"行1", 1, "a b c d e-fgh"}}, 1}}, {"ab", {}}, {"cd", {}}}},
    {"TabStopsInParagraphPropertiesAreNotTabs",
     "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs><w:rPr><w:b/></w:rPr></w:pPr>"
     "<w:r><w:rPr><w:b/></w:rPr><w:t>x</w:t></w:r></w:p>",
     {{"x", {{{"行1", 1, "x"}}, 1}}}},
    {"FieldResultsAreTextAndFieldCodesAreNot",
     "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> DATE \\@ "
     "\"yyyy\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>2024</w:t></w:r>"
     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>年度</w:t></w:r></w:p>"
     "<w:p><w:fldSimple w:instr=\" AUTHOR \"><w:r><w:t>山田</w:t></w:r></w:fldSimple></w:p>",
     {{"DATE", {}}, {"AUTHOR", {}}, {"2024年度", {{{"行1", 1, "2024年度"}}, 1}}, {"山田", {{{"行2", 1, "山田"}}, 1}}}},
    {"HyperlinksSmartTagsAndContentControlsAreText",
     "<w:sdt><w:sdtPr><w:alias w:val=\"件名\"/></w:sdtPr><w:sdtContent>" + para("件の報告") +
         "</w:sdtContent></w:sdt><w:p><w:hyperlink r:id=\"rId9\"><w:r><w:t>リンク</w:t></w:r></w:hyperlink>"
         "<w:smartTag w:uri=\"urn:x\" w:element=\"place\"><w:r><w:t>先の</w:t></w:r></w:smartTag>"
         "<w:customXml w:element=\"x\"><w:r><w:t>件</w:t></w:r></w:customXml><w:sdt><w:sdtPr><w:text/></w:sdtPr>"
         "<w:sdtContent><w:r><w:t>名</w:t></w:r></w:sdtContent></w:sdt></w:p>",
     {{"件", {{{"行1", 1, "件の報告"}, {"行2", 1, "リンク先の件名"}}, 2}}}},
    {"EmptyParagraphsKeepTheirNumbers",
     "<w:p/><w:p><w:r><w:t></w:t></w:r></w:p><w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:p>" + para("語"),
     {{"語", {{{"行4", 1, "語"}}, 1}}}},
    {"ElementsAreMatchedByNamespaceNotPrefix",
     // DrawingML paragraphs and text, and a "t" of another namespace, are not WordprocessingML;
     // a WordprocessingML prefix declared on the spot is.
     "<w:p><w:r><w:drawing><a:graphic><a:graphicData><a:p><a:r><a:t>図形の語</a:t></a:r></a:p></a:graphicData>"
     "</a:graphic></w:drawing></w:r><w:r><o:t xmlns:o=\"urn:other\">偽の語</o:t></w:r></w:p>"
     "<w:p><w:r xmlns:q=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><q:t>局所の語</q:t>"
     "<q:tab/></w:r></w:p>",
     {{"語", {{{"行2", 1, "局所の語 "}}, 1}}}},
    {"TablesNestedDeepWithinTheLimit",
     nested_tables(300) + para("表の後"),
     {{"底", {{{"行1", 1, "底"}}, 1}}, {"表の後", {{{"行302", 1, "表の後"}}, 1}}}},
};

INSTANTIATE_TEST_SUITE_P(Docx, DocxBody, ::testing::ValuesIn(BODY_CASES), name_of);

TEST(DocxReader, MatchesWordprocessingElementsUnderAnyPrefixAndInStrictDocuments) {
    TempDir dir;
    const std::string prefixed = dir.file("prefix.docx");
    write_zip(prefixed, {{"word/document.xml",
                          R"(<x:document xmlns:x="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                          R"(<x:body><x:p><x:r><x:t>別の接頭辞</x:t></x:r></x:p></x:body></x:document>)"}});
    EXPECT_EQ(search_in_docx(prefixed, "接頭辞"), (FileMatches{{{"行1", 1, "別の接頭辞"}}, 1}));

    const std::string strict = dir.file("strict.docx");
    write_zip(strict,
              {{"word/document.xml", R"(<document xmlns="http://purl.oclc.org/ooxml/wordprocessingml/main"><body>)"
                                     R"(<p><r><t>厳格な形式</t></r></p></body></document>)"}});
    EXPECT_EQ(search_in_docx(strict, "形式"), (FileMatches{{{"行1", 1, "厳格な形式"}}, 1}));
}

TEST(DocxReader, FindsTheMainPartThroughThePackageRelationships) {
    const std::string rels_to =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/)"
        R"(officeDocument" Target="{}"/></Relationships>)";
    const auto rels = [&](std::string_view target) {
        std::string text = rels_to;
        return text.replace(text.find("{}"), 2, target);
    };
    TempDir dir;
    const std::string named = dir.file("named.docx");
    write_zip(named, {{"_rels/.rels", rels("/word/main.xml")},
                      {"word/document.xml", document_xml(para("偽物"))},
                      {"word/main.xml", document_xml(para("本物"))}});
    EXPECT_EQ(search_in_docx(named, "本物"), (FileMatches{{{"行1", 1, "本物"}}, 1}));
    EXPECT_EQ(search_in_docx(named, "偽物"), FileMatches{});

    // A relationship to a part that is not there falls back to the usual name.
    const std::string dangling = dir.file("dangling.docx");
    write_zip(dangling, {{"_rels/.rels", rels("word/missing.xml")}, {"word/document.xml", document_xml(para("本物"))}});
    const Searched searched = search_docx(dangling, "本物");
    EXPECT_EQ(searched.matches, (FileMatches{{{"行1", 1, "本物"}}, 1}));
    EXPECT_EQ(searched.diagnostics, "");
}

// ---------------------------------------------------------------------------------------------
// The comments part: read as bytes by its exact name, tags removed, nothing decoded.

TEST(DocxComments, EntitiesStayAsWrittenAndAttributesAreNotSearched) {
    TempDir dir;
    const std::string path = dir.file("entities.docx");
    write_zip(path, {{"word/document.xml", document_xml(para("A&amp;B"))},
                     {"word/comments.xml",
                      comments_xml(R"(<w:comment w:id="0" w:author="山田" w:initials="YT">)"
                                   R"(<w:p><w:r><w:t>A&amp;B と &lt;注&gt;</w:t></w:r></w:p></w:comment>)")}});
    EXPECT_EQ(search_in_docx(path, "A&B"), (FileMatches{{{"行1", 1, "A&B"}}, 1}));
    EXPECT_EQ(search_in_docx(path, "&lt;注&gt;"), (FileMatches{{{"コメント", 1, "A&amp;B と &lt;注&gt;"}}, 1}));
    EXPECT_EQ(search_in_docx(path, "山田"), FileMatches{});
    EXPECT_EQ(search_in_docx(path, "YT"), FileMatches{});
}

TEST(DocxComments, ParagraphsAndCommentsJoinWithoutSeparators) {
    TempDir dir;
    const std::string path = dir.file("join.docx");
    write_zip(path, {{"word/document.xml", document_xml(para("本文"))},
                     {"word/comments.xml",
                      comments_xml(R"(<w:comment w:id="0">)" + para("ab") + para("cd") +
                                   R"(</w:comment><w:comment w:id="1">)" + para("ef") + "</w:comment>")}});
    EXPECT_EQ(search_in_docx(path, "bc"), (FileMatches{{{"コメント", 1, "abcdef"}}, 1}));
    EXPECT_EQ(search_in_docx(path, "de"), (FileMatches{{{"コメント", 1, "abcdef"}}, 1}));
}

TEST(DocxComments, InvalidUtf8IsDroppedNotReplaced) {
    TempDir dir;
    const std::string path = dir.file("bytes.docx");
    write_zip(path, {{"word/document.xml", document_xml(para("本文"))},
                     {"word/comments.xml", comments_xml("<w:comment>" + para("予\xFF\xFE算") + "</w:comment>")}});
    EXPECT_EQ(search_in_docx(path, "予算"), (FileMatches{{{"コメント", 1, "予算"}}, 1}));
}

TEST(DocxComments, OnlyTheExactEntryNameIsRead) {
    TempDir dir;
    const std::string path = dir.file("names.docx");
    const std::string comment = comments_xml("<w:comment>" + para("注記") + "</w:comment>");
    write_zip(path, {{"word/document.xml", document_xml(para("本文"))},
                     {"word/Comments.xml", comment},
                     {"word/comments2.xml", comment},
                     {"word/commentsExtended.xml", comment}});
    const Searched searched = search_docx(path, "注記");
    EXPECT_EQ(searched.matches, FileMatches{});
    EXPECT_EQ(searched.diagnostics, "");
}

TEST(DocxComments, ADamagedCommentsPartIsSkippedQuietly) {
    TempDir dir;
    const std::string path = dir.file("damaged.docx");
    write_zip(path, {{"word/document.xml", document_xml(para("本文の注記"))},
                     {"word/comments.xml", comments_xml("<w:comment>" + para("注記MARKER") + "</w:comment>"), true}});
    // Change one stored byte of the comments entry: its checksum no longer matches.
    std::string bytes = testing::read_file(path);
    const std::size_t marker = bytes.find("MARKER");
    ASSERT_NE(marker, std::string::npos);
    bytes[marker] = 'N';
    testing::write_file(path, bytes);

    const Searched searched = search_docx(path, "注記");
    EXPECT_EQ(searched.matches, (FileMatches{{{"行1", 1, "本文の注記"}}, 1}));
    EXPECT_EQ(searched.diagnostics, "");
}

}  // namespace
}  // namespace quorvane
