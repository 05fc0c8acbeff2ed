// The PPTX reader on tiny built packages: slide order, notes, comment parts and failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/pptx/pptx_reader.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;
using testing::write_zip;
using testing::ZipEntry;

constexpr std::string_view NAMESPACES =
    R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
constexpr std::string_view TYPE_BASE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A slide or notes part whose shape tree holds `shapes`.
std::string tree_part(std::string_view root, std::string_view shapes) {
    return "<" + std::string(root) + " " + std::string(NAMESPACES) + "><p:cSld><p:spTree><p:nvGrpSpPr/><p:grpSpPr/>" +
           std::string(shapes) + "</p:spTree></p:cSld></" + std::string(root) + ">";
}

std::string text_shape(std::string_view text) {
    return "<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>" + std::string(text) +
           "</a:t></a:r></a:p></p:txBody></p:sp>";
}

struct Rel {
    std::string id;
    std::string type;  // the last segment of the type URI
    std::string target;
    bool external = false;
};

std::string rels_part(const std::vector<Rel>& rels) {
    std::string xml = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (const Rel& rel : rels)
        xml += "<Relationship Id=\"" + rel.id + "\" Type=\"" + std::string(TYPE_BASE) + rel.type + "\" Target=\"" +
               rel.target + "\"" + (rel.external ? " TargetMode=\"External\"" : "") + "/>";
    return xml + "</Relationships>";
}

struct Slide {
    std::string name;                  // the part's file name in ppt/slides, e.g. "slide3.xml"
    std::string shapes;                // its shape tree
    std::optional<std::string> notes;  // its notes slide's shape tree, if it has one
};

// A presentation whose slide id list names `slides` in the given order. Slide i of the list has
// the relationship id "rId{10+i}"; the presentation's relationships are written in reverse order
// so that nothing can work by position.
std::vector<ZipEntry> package(const std::vector<Slide>& slides) {
    std::vector<ZipEntry> entries;
    entries.push_back({"_rels/.rels", rels_part({{"rId1", "officeDocument", "ppt/presentation.xml"}})});
    std::string ids;
    std::vector<Rel> rels;
    for (std::size_t i = 0; i < slides.size(); ++i) {
        const std::string id = "rId" + std::to_string(10 + i);
        ids += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"" + id + "\"/>";
        rels.insert(rels.begin(), Rel{id, "slide", "slides/" + slides[i].name});
    }
    entries.push_back({"ppt/presentation.xml", "<p:presentation " + std::string(NAMESPACES) + "><p:sldIdLst>" + ids +
                                                   "</p:sldIdLst></p:presentation>"});
    entries.push_back({"ppt/_rels/presentation.xml.rels", rels_part(rels)});
    for (std::size_t i = 0; i < slides.size(); ++i) {
        const Slide& slide = slides[i];
        entries.push_back({"ppt/slides/" + slide.name, tree_part("p:sld", slide.shapes)});
        if (!slide.notes) continue;
        const std::string notes_name = "notesSlide" + std::to_string(i + 1) + ".xml";
        entries.push_back({"ppt/slides/_rels/" + slide.name + ".rels",
                           rels_part({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                      {"rId2", "notesSlide", "../notesSlides/" + notes_name}})});
        entries.push_back({"ppt/notesSlides/" + notes_name, tree_part("p:notes", *slide.notes)});
    }
    return entries;
}

// Replaces the bytes of the entry `name` (adding it when absent); an empty optional removes it.
void set_entry(std::vector<ZipEntry>& entries, const std::string& name, std::optional<std::string> bytes) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const ZipEntry& e) { return e.name == name; });
    if (!bytes) {
        if (it != entries.end()) entries.erase(it);
    } else if (it != entries.end()) {
        it->bytes = std::move(*bytes);
    } else {
        entries.push_back({name, std::move(*bytes)});
    }
}

std::string comment_part(std::string_view first, std::string_view second = {}) {
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      "\n"
                      R"(<p:cmLst xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main">)"
                      R"(<p:cm authorId="0" idx="1"><p:pos x="10" y="10"/><p:text>)" +
                      std::string(first) + "</p:text></p:cm>";
    if (!second.empty())
        xml +=
            R"(<p:cm authorId="0" idx="2"><p:pos x="20" y="10"/><p:text>)" + std::string(second) + "</p:text></p:cm>";
    return xml + "</p:cmLst>";
}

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

// Expects exactly one diagnostic line of the PPTX reader naming the file.
void expect_one_diagnostic(const std::string& diagnostics, const std::string& path) {
    EXPECT_EQ(diagnostics.rfind("quorvane: read PPTX: " + path + ": ", 0), 0u) << diagnostics;
    EXPECT_EQ(diagnostics.find('\n'), diagnostics.size() - 1) << diagnostics;
}

class PptxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HAS_PPTX) GTEST_SKIP() << "built without presentation support";
    }
    TempDir dir;
};

// ---------------------------------------------------------------------------------------------
// Structures

struct Check {
    const char* keyword;
    FileMatches expected;
};

struct PackageCase {
    const char* name;
    std::vector<ZipEntry> entries;
    std::vector<Check> checks;
};

class PptxPackage : public ::testing::TestWithParam<PackageCase> {
protected:
    void SetUp() override {
        if (!HAS_PPTX) GTEST_SKIP() << "built without presentation support";
    }
};

TEST_P(PptxPackage, GivesExactlyTheExpectedRecords) {
    const PackageCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("built.pptx");
    write_zip(path, c.entries);
    for (const Check& check : c.checks) {
        const Searched searched = search_pptx(path, check.keyword);
        EXPECT_EQ(searched.matches, check.expected) << "keyword " << check.keyword << "\n"
                                                    << describe(searched.matches);
        EXPECT_EQ(searched.diagnostics, "");
        EXPECT_EQ(search_in_file(path, check.keyword), check.expected) << "keyword " << check.keyword;
    }
}

// The slide id list names slide3.xml, slide1.xml, slide2.xml in that order.
std::vector<ZipEntry> shuffled_slides() {
    return package({{"slide3.xml", text_shape("部品3の鍵"), std::nullopt},
                    {"slide1.xml", text_shape("部品1の鍵"), std::nullopt},
                    {"slide2.xml", text_shape("部品2の鍵"), std::nullopt}});
}

// Slide 1 with notes made of the slide image placeholder (no text body), a body, an empty text
// box and a slide number; slide 2 without notes; slide 3 with notes of empty boxes only.
std::vector<ZipEntry> slides_with_notes() {
    const std::string image_placeholder = "<p:sp><p:nvSpPr><p:nvPr><p:ph type=\"sldImg\"/></p:nvPr></p:nvSpPr></p:sp>";
    const std::string empty_box = "<p:sp><p:txBody><a:bodyPr/><a:p/></p:txBody></p:sp>";
    return package({{"slide1.xml", text_shape("表の鍵"),
                     image_placeholder + text_shape("ノートの鍵、その一") + empty_box + text_shape("鍵の補足")},
                    {"slide2.xml", text_shape("次の鍵"), std::nullopt},
                    {"slide3.xml", text_shape("三枚目"), empty_box + empty_box}});
}

// The main part is found through the package relationships, wherever it lies.
std::vector<ZipEntry> presentation_elsewhere() {
    return {{"_rels/.rels", rels_part({{"rId1", "extended-properties", "docProps/app.xml"},
                                       {"rId2", "officeDocument", "/deck/main.xml"}})},
            {"deck/main.xml", "<p:presentation " + std::string(NAMESPACES) +
                                  "><p:sldIdLst><p:sldId id=\"256\" r:id=\"rId7\"/></p:sldIdLst></p:presentation>"},
            {"deck/_rels/main.xml.rels", rels_part({{"rId7", "slide", "pages/first.xml"}})},
            {"deck/pages/first.xml", tree_part("p:sld", text_shape("別の場所の鍵"))},
            // A decoy at the usual name is not read.
            {"ppt/presentation.xml", "not even XML"}};
}

// Without package relationships the usual name is used.
std::vector<ZipEntry> without_package_relationships() {
    std::vector<ZipEntry> entries = package({{"slide1.xml", text_shape("鍵"), std::nullopt}});
    set_entry(entries, "_rels/.rels", std::nullopt);
    return entries;
}

// Comment parts among look-alikes, in an archive order that differs from their names'.
std::vector<ZipEntry> with_comment_parts() {
    std::vector<ZipEntry> entries = package({{"slide1.xml", text_shape("一枚目の鍵"), std::nullopt},
                                             {"slide2.xml", text_shape("最後の鍵"), text_shape("ノートの鍵")}});
    entries.push_back({"ppt/comments/comment2.xml", comment_part("ab", "cd 鍵")});
    entries.push_back({"ppt/comments/modernComment_100_4F2A1B.xml", comment_part("新形式の鍵")});
    entries.push_back({"ppt/comments/Comment3.xml", comment_part("大文字の鍵")});
    entries.push_back({"PPT/comments/comment4.xml", comment_part("大文字の鍵")});
    entries.push_back({"ppt/comments/comment5.xml.bak", comment_part("控えの鍵")});
    entries.push_back({"ppt/comments/comment5.XML", comment_part("控えの鍵")});
    entries.push_back({"ppt/commentAuthors.xml", R"(<p:cmAuthorLst><p:cmAuthor name="鍵屋"/></p:cmAuthorLst>)"});
    // Bytes that are not UTF-8 are dropped before the tags go: "鍵" + 0xFF + "鍵" gives "鍵鍵".
    entries.push_back({"ppt/comments/comment1.xml", "<p:cmLst><p:cm><p:text>鍵\xff鍵</p:text></p:cm></p:cmLst>"});
    return entries;
}

std::string package_case_name(const ::testing::TestParamInfo<PackageCase>& info) { return info.param.name; }

const PackageCase PACKAGE_CASES[] = {
    {"SlidesFollowTheIdListNotThePartNames",
     shuffled_slides(),
     {{"鍵", {{{"スライド1", 1, "部品3の鍵"}, {"スライド2", 1, "部品1の鍵"}, {"スライド3", 1, "部品2の鍵"}}, 3}}}},
    {"NotesFromEveryTextBearingShapeRightAfterTheirSlide",
     slides_with_notes(),
     {{"鍵",
       {{{"スライド1", 1, "表の鍵"},
         {"スライド1 ノート", 2, "ノートの鍵、その一 鍵の補足 "},
         {"スライド2", 1, "次の鍵"}},
        4}},
      // No hit spans two notes shapes.
      {"その一鍵", {}}}},
    {"PresentationPartFromThePackageRelationships",
     presentation_elsewhere(),
     {{"鍵", {{{"スライド1", 1, "別の場所の鍵"}}, 1}}}},
    {"UsualPresentationPartWithoutPackageRelationships",
     without_package_relationships(),
     {{"鍵", {{{"スライド1", 1, "鍵"}}, 1}}}},
    {"CommentPartsAfterTheLastSlideInArchiveOrder",
     with_comment_parts(),
     {{"鍵",
       {{{"スライド1", 1, "一枚目の鍵"},
         {"スライド2", 1, "最後の鍵"},
         {"スライド2 ノート", 1, "ノートの鍵 "},
         {"コメント", 1, " abcd 鍵"},
         {"コメント", 2, "鍵鍵"}},
        6}},
      {"bc", {{{"コメント", 1, " abcd 鍵"}}, 1}},
      {"新形式", {}},
      {"大文字", {}},
      {"控え", {}},
      {"鍵屋", {}}}},
};

INSTANTIATE_TEST_SUITE_P(Pptx, PptxPackage, ::testing::ValuesIn(PACKAGE_CASES), package_case_name);

// The notes text of slide 3 is two line feeds: a place that never matches a keyword.
TEST_F(PptxTest, NotesOfEmptyShapesAreLineFeedsOnly) {
    const std::string path = dir.file("notes.pptx");
    write_zip(path, slides_with_notes());
    const ExtractedText extracted = extract_pptx(path);
    ASSERT_EQ(extracted.unit_count(), 5u);
    EXPECT_EQ(extracted.unit_location(1), "スライド1 ノート");
    EXPECT_EQ(extracted.unit_text(1), "ノートの鍵、その一\n\n鍵の補足\n");
    EXPECT_EQ(extracted.unit_location(4), "スライド3 ノート");
    EXPECT_EQ(extracted.unit_text(4), "\n\n");
}

// ---------------------------------------------------------------------------------------------
// Failures

// Slides 1 to 4 each hold "鍵{n}"; slide 2 has notes; a comment part holds the keyword too.
std::vector<ZipEntry> four_slides() {
    std::vector<ZipEntry> entries = package({{"slide1.xml", text_shape("鍵1"), std::nullopt},
                                             {"slide2.xml", text_shape("鍵2"), text_shape("ノートの鍵")},
                                             {"slide3.xml", text_shape("鍵3") + text_shape("鍵3b"), std::nullopt},
                                             {"slide4.xml", text_shape("鍵4"), std::nullopt}});
    entries.push_back({"ppt/comments/comment1.xml", comment_part("コメントの鍵")});
    return entries;
}

const FileMatches FIRST_TWO_SLIDES = {
    {{"スライド1", 1, "鍵1"}, {"スライド2", 1, "鍵2"}, {"スライド2 ノート", 1, "ノートの鍵 "}}, 3};

struct BrokenSlideCase {
    const char* name;
    std::string entry;                 // the entry replaced
    std::optional<std::string> bytes;  // its new bytes, or nothing to remove it
    FileMatches expected;
};

class PptxBrokenSlide : public ::testing::TestWithParam<BrokenSlideCase> {
protected:
    void SetUp() override {
        if (!HAS_PPTX) GTEST_SKIP() << "built without presentation support";
    }
};

// A failure on slide 3 keeps what came before it, reads neither slide 4 nor the comment parts,
// and prints one diagnostic.
TEST_P(PptxBrokenSlide, KeepsTheRecordsBeforeTheFailure) {
    const BrokenSlideCase& c = GetParam();
    std::vector<ZipEntry> entries = four_slides();
    set_entry(entries, c.entry, c.bytes);
    TempDir dir;
    const std::string path = dir.file("broken.pptx");
    write_zip(path, entries);
    const Searched searched = search_pptx(path, "鍵");
    EXPECT_EQ(searched.matches, c.expected) << describe(searched.matches);
    expect_one_diagnostic(searched.diagnostics, path);
}

std::string broken_slide_name(const ::testing::TestParamInfo<BrokenSlideCase>& info) { return info.param.name; }

std::string presentation_with_unknown_third_id() {
    std::string xml = "<p:presentation " + std::string(NAMESPACES) + "><p:sldIdLst>";
    for (const char* id : {"rId10", "rId11", "rId99", "rId13"})
        xml += std::string("<p:sldId id=\"300\" r:id=\"") + id + "\"/>";
    return xml + "</p:sldIdLst></p:presentation>";
}

const BrokenSlideCase BROKEN_SLIDE_CASES[] = {
    {"MalformedSlide", "ppt/slides/slide3.xml", "<p:sld><p:cSld><p:spTree>", FIRST_TWO_SLIDES},
    {"MissingSlidePart", "ppt/slides/slide3.xml", std::nullopt, FIRST_TWO_SLIDES},
    {"PartIsNotASlide", "ppt/slides/slide3.xml", tree_part("p:notes", text_shape("鍵3")), FIRST_TWO_SLIDES},
    {"SlideIdWithoutRelationship", "ppt/presentation.xml", presentation_with_unknown_third_id(), FIRST_TWO_SLIDES},
    // Whether slide 3 has notes cannot be told: its shapes were read, the reader ends there.
    {"MalformedSlideRelationships",
     "ppt/slides/_rels/slide3.xml.rels",
     "<Relationships><Relationship",
     {{{"スライド1", 1, "鍵1"},
       {"スライド2", 1, "鍵2"},
       {"スライド2 ノート", 1, "ノートの鍵 "},
       {"スライド3", 1, "鍵3"},
       {"スライド3", 1, "鍵3b"}},
      5}},
};

INSTANTIATE_TEST_SUITE_P(Pptx, PptxBrokenSlide, ::testing::ValuesIn(BROKEN_SLIDE_CASES), broken_slide_name);

// A slide part listed twice is a damaged presentation: the reader stops there instead of
// reading (and keeping the text of) the same part again and again.
TEST_F(PptxTest, SlidePartListedTwiceEndsTheReader) {
    std::vector<ZipEntry> entries = four_slides();
    set_entry(entries, "ppt/_rels/presentation.xml.rels",
              rels_part({{"rId10", "slide", "slides/slide1.xml"},
                         {"rId11", "slide", "slides/slide2.xml"},
                         {"rId12", "slide", "slides/Slide1.xml"},  // the same part, spelt otherwise
                         {"rId13", "slide", "slides/slide4.xml"}}));
    const std::string path = dir.file("twice.pptx");
    write_zip(path, entries);
    const Searched searched = search_pptx(path, "鍵");
    EXPECT_EQ(searched.matches, FIRST_TWO_SLIDES) << describe(searched.matches);
    expect_one_diagnostic(searched.diagnostics, path);
}

// Bytes inflated from one presentation are bounded: slides beyond the bound end the reader
// with a diagnostic, comment parts beyond it are left out quietly.
TEST_F(PptxTest, InflatedBytesAreBounded) {
    const std::vector<ZipEntry> entries = four_slides();
    const std::string path = dir.file("bounded.pptx");
    write_zip(path, entries);
    const auto size_of = [&](const std::string& name) {
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const ZipEntry& e) { return e.name == name; });
        return static_cast<std::uint64_t>(it->bytes.size());
    };
    const std::uint64_t two_slides = size_of("ppt/presentation.xml") + size_of("ppt/slides/slide1.xml") +
                                     size_of("ppt/slides/slide2.xml") + size_of("ppt/notesSlides/notesSlide2.xml");
    const auto units = [](const ExtractedText& extracted) {
        std::vector<std::string> locations;
        for (std::size_t i = 0; i < extracted.unit_count(); ++i) locations.emplace_back(extracted.unit_location(i));
        return locations;
    };

    ::testing::internal::CaptureStderr();
    const ExtractedText cut_in_slides = extract_pptx_within(path, two_slides + 10);
    expect_one_diagnostic(::testing::internal::GetCapturedStderr(), path);
    EXPECT_EQ(units(cut_in_slides), (std::vector<std::string>{"スライド1", "スライド2", "スライド2 ノート"}));

    const std::uint64_t all_slides = two_slides + size_of("ppt/slides/slide3.xml") + size_of("ppt/slides/slide4.xml");
    ::testing::internal::CaptureStderr();
    const ExtractedText cut_in_comments = extract_pptx_within(path, all_slides + 10);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(units(cut_in_comments), (std::vector<std::string>{"スライド1", "スライド2", "スライド2 ノート",
                                                                "スライド3", "スライド3", "スライド4"}));

    const ExtractedText whole = extract_pptx_within(path, all_slides + size_of("ppt/comments/comment1.xml"));
    EXPECT_EQ(units(whole).back(), "コメント");
}

// Notes that cannot be read cost only themselves, silently: later slides and the comment
// parts are still searched.
TEST_F(PptxTest, BrokenNotesAreSkippedQuietly) {
    std::vector<ZipEntry> entries = package({{"slide1.xml", text_shape("鍵1"), text_shape("ノート1の鍵")},
                                             {"slide2.xml", text_shape("鍵2"), text_shape("ノート2の鍵")},
                                             {"slide3.xml", text_shape("鍵3"), text_shape("ノート3の鍵")},
                                             {"slide4.xml", text_shape("鍵4"), text_shape("ノート4の鍵")},
                                             {"slide5.xml", text_shape("鍵5"), text_shape("ノート5の鍵")},
                                             {"slide6.xml", text_shape("鍵6"), text_shape("ノート6の鍵")}});
    set_entry(entries, "ppt/notesSlides/notesSlide1.xml", "<p:notes><p:cSld>");                            // malformed
    set_entry(entries, "ppt/notesSlides/notesSlide2.xml", std::nullopt);                                   // missing
    set_entry(entries, "ppt/notesSlides/notesSlide3.xml", tree_part("p:sld", text_shape("ノート3の鍵")));  // not notes
    set_entry(entries, "ppt/slides/_rels/slide4.xml.rels",
              rels_part({{"rId2", "notesSlide", "https://example.com/notes.xml", true}}));  // outside the package
    set_entry(entries, "ppt/slides/_rels/slide6.xml.rels",
              rels_part({{"rId2", "notesSlide", "../notesSlides/notesSlide5.xml"}}));  // slide 5's notes again
    entries.push_back({"ppt/comments/comment1.xml", comment_part("コメントの鍵")});
    const std::string path = dir.file("notes.pptx");
    write_zip(path, entries);
    const Searched searched = search_pptx(path, "鍵");
    EXPECT_EQ(searched.matches, (FileMatches{{{"スライド1", 1, "鍵1"},
                                              {"スライド2", 1, "鍵2"},
                                              {"スライド3", 1, "鍵3"},
                                              {"スライド4", 1, "鍵4"},
                                              {"スライド5", 1, "鍵5"},
                                              {"スライド5 ノート", 1, "ノート5の鍵 "},
                                              {"スライド6", 1, "鍵6"},
                                              {"コメント", 1, " コメントの鍵"}},
                                             8}))
        << describe(searched.matches);
    EXPECT_EQ(searched.diagnostics, "");
}

// A comment part whose stored bytes no longer match their checksum is skipped silently; the
// next part is still read.
TEST_F(PptxTest, DamagedCommentPartIsSkippedQuietly) {
    std::vector<ZipEntry> entries = package({{"slide1.xml", text_shape("鍵"), std::nullopt}});
    entries.push_back({"ppt/comments/comment1.xml", "<p:text>DAMAGED 鍵</p:text>", true});
    entries.push_back({"ppt/comments/comment2.xml", "<p:text>無事な鍵</p:text>", true});
    const std::string path = dir.file("damaged.pptx");
    write_zip(path, entries);
    std::string bytes = testing::read_file(path);
    const std::size_t at = bytes.find("DAMAGED");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    write_file(path, bytes);

    const Searched searched = search_pptx(path, "鍵");
    EXPECT_EQ(searched.matches, (FileMatches{{{"スライド1", 1, "鍵"}, {"コメント", 1, "無事な鍵"}}, 2}))
        << describe(searched.matches);
    EXPECT_EQ(searched.diagnostics, "");
}

struct UnreadableCase {
    const char* name;
    std::vector<ZipEntry> entries;  // the archive, or no entries for raw bytes
    std::string raw;                // the file's bytes when `entries` is empty
};

class PptxUnreadable : public ::testing::TestWithParam<UnreadableCase> {
protected:
    void SetUp() override {
        if (!HAS_PPTX) GTEST_SKIP() << "built without presentation support";
    }
};

// A file named ".pptx" that is not a presentation, or whose only slide cannot be read: no
// records, one diagnostic, and its comment parts (if any) are not read.
TEST_P(PptxUnreadable, GivesNoRecordsAndOneDiagnostic) {
    const UnreadableCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("fake.pptx");
    if (c.entries.empty()) {
        write_file(path, c.raw);
    } else {
        write_zip(path, c.entries);
    }
    const Searched searched = search_pptx(path, "鍵");
    EXPECT_EQ(searched.matches, FileMatches{}) << describe(searched.matches);
    expect_one_diagnostic(searched.diagnostics, path);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(search_in_file(path, "鍵"), FileMatches{});
    expect_one_diagnostic(::testing::internal::GetCapturedStderr(), path);
}

std::string unreadable_name(const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; }

const UnreadableCase UNREADABLE_CASES[] = {
    {"PlainText", {}, "鍵 in plain text\n"},
    {"EmptyFile", {}, ""},
    {"WordDocument",
     {{"_rels/.rels", rels_part({{"rId1", "officeDocument", "word/document.xml"}})},
      {"word/document.xml",
       R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r>)"
       R"(<w:t>鍵</w:t></w:r></w:p></w:body></w:document>)"},
      {"ppt/comments/comment1.xml", comment_part("鍵")}},
     ""},
    {"ArchiveWithoutPresentationPart", {{"ppt/comments/comment1.xml", comment_part("鍵")}}, ""},
    {"MalformedPresentationPart",
     {{"ppt/presentation.xml", "<p:presentation><p:sldIdLst>"}, {"ppt/comments/comment1.xml", comment_part("鍵")}},
     ""},
    {"NestedAMillionGroupsDeep",
     [] {
         std::vector<ZipEntry> entries = package({{"slide1.xml", "", std::nullopt}});
         std::string deep;
         deep.reserve(14'000'000);
         for (int i = 0; i < 1'000'000; ++i) deep += "<p:grpSp>";
         deep += text_shape("鍵");
         for (int i = 0; i < 1'000'000; ++i) deep += "</p:grpSp>";
         set_entry(entries, "ppt/slides/slide1.xml", tree_part("p:sld", deep));
         return entries;
     }(),
     ""},
};

INSTANTIATE_TEST_SUITE_P(Pptx, PptxUnreadable, ::testing::ValuesIn(UNREADABLE_CASES), unreadable_name);

// A FIFO or a folder under a ".pptx" name is refused without blocking.
TEST_F(PptxTest, FifoAndFolderAreRefusedWithoutBlocking) {
    const std::string fifo = dir.file("pipe.pptx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.file("folder.pptx");
    std::filesystem::create_directory(folder);
    for (const std::string& path : {fifo, folder}) {
        const Searched searched = search_pptx(path, "鍵");
        EXPECT_EQ(searched.matches, FileMatches{});
        expect_one_diagnostic(searched.diagnostics, path);
    }
}

}  // namespace
}  // namespace quorvane
