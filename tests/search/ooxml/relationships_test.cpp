// Office Open XML relationships: targets resolved against their part, look-ups by id and type.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "search/ooxml/relationships.hpp"
#include "search/zip/zip_archive.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_zip;

// Checks how a relationship's target becomes the name of an archive part, and how a part's
// relationships are looked up once read from a zip. The first test hands source and target pairs
// straight to resolve_target; the second writes an archive with a single entry and queries what
// read_for makes of it. Both rest on one rule: a target counts from the folder of the part that
// owns it, unless a leading slash makes it count from the package root.
TEST(Relationships, ResolveTargetsAgainstTheOwningPart) {
    struct Case {
        const char* source;
        const char* target;
        std::optional<std::string> expected;
    };
    // From xl/worksheets/, one ".." leads to xl/; from xl/, two would climb above the root, so the
    // result is nullopt.
    const Case cases[] = {
        {"xl/worksheets/sheet1.xml", "../comments1.xml", "xl/comments1.xml"},
        {"xl/workbook.xml", "worksheets/sheet2.xml", "xl/worksheets/sheet2.xml"},
        {"ppt/slides/slide1.xml", "/ppt/notesSlides/notesSlide1.xml", "ppt/notesSlides/notesSlide1.xml"},
        {"word/document.xml", "media/my%20image.png", "word/media/my image.png"},
        {"xl/workbook.xml", "../../etc/passwd", std::nullopt},
        {"xl/workbook.xml", "", std::nullopt},
        {"xl/workbook.xml", "./sheet.xml#frag", "xl/sheet.xml"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_target(c.source, c.target), c.expected) << c.target;
    EXPECT_EQ(relationships_part_of("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
}

TEST(Relationships, ReadByIdAndType) {
    TempDir dir;
    const std::string path = dir.file("r.zip");
    write_zip(path,
              {{"xl/_rels/workbook.xml.rels",
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId2\" Type=\"http://x/relationships/worksheet\" Target=\"worksheets/s2.xml\"/>"
                "<Relationship Id=\"rId1\" Type=\"http://x/relationships/worksheet\" Target=\"/xl/worksheets/s1.xml\"/>"
                "<Relationship Id=\"rId3\" Type=\"http://x/relationships/hyperlink\" Target=\"http://e/\" "
                "TargetMode=\"External\"/></Relationships>"}});
    const ZipArchive archive(path);
    const Relationships rels = Relationships::read_for(archive, "xl/workbook.xml");
    ASSERT_NE(rels.find("rId1"), nullptr);
    EXPECT_EQ(rels.find("rId1")->target_part, "xl/worksheets/s1.xml");
    // An external target names no part, yet its id can still be found.
    EXPECT_EQ(rels.find("rId3")->target_part, "");
    // The short name matches the end of the Type address, so the hyperlink is left out.
    EXPECT_EQ(rels.of_type("worksheet").size(), 2u);
    EXPECT_EQ(rels.find("rId9"), nullptr);
    EXPECT_TRUE(Relationships::read_for(archive, "xl/other.xml").all().empty());
}
}  // namespace
}  // namespace quorvane
