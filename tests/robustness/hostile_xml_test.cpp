// Hostile XML inside Office and OpenDocument packages: deep nesting, entity attacks, bad indexes and references,
// relationship targets that point out of the archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "search/xml/xml_part.hpp"
#include "tests/support/hostile_support.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using hostile::RawZipEntry;
using testing::TempDir;
using testing::write_file;

constexpr std::string_view KEYWORD = "鍵語";

// `depth` elements nested in each other, empty at the bottom.
std::string nested(std::size_t depth) {
    std::string xml;
    xml.reserve(depth * 7);
    for (std::size_t i = 0; i < depth; ++i) xml += "<x>";
    for (std::size_t i = 0; i < depth; ++i) xml += "</x>";
    return xml;
}

std::string docx_paragraph(std::string_view text) {
    return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>";
}

// The places of an extracted text as "location=text".
std::vector<std::string> units_of(const ExtractedText& text) {
    std::vector<std::string> units;
    for (std::size_t i = 0; i < text.unit_count(); ++i)
        units.push_back(std::string(text.unit_location(i)) + "=" + std::string(text.unit_text(i)));
    return units;
}

std::string inline_cell(std::string_view reference, std::string_view text) {
    return "<c r=\"" + std::string(reference) + "\" t=\"inlineStr\"><is><t>" + std::string(text) + "</t></is></c>";
}

std::string slide_shape(std::string_view text) {
    return "<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>" + std::string(text) +
           "</a:t></a:r></a:p></p:txBody></p:sp>";
}

std::string odt_paragraph(std::string_view text) { return "<text:p>" + std::string(text) + "</text:p>"; }

// A sheet "Sheet1" whose A1 holds `text`, then `more` (XML at the level of rows).
std::string ods_table(std::string_view text, std::string_view more) {
    return R"(<table:table table:name="Sheet1"><table:table-row><table:table-cell office:value-type="string">)"
           "<text:p>" +
           std::string(text) + "</text:p></table:table-cell></table:table-row>" + std::string(more) + "</table:table>";
}

// A slide whose text box holds `text`, then `more` (XML at the level of shapes).
std::string odp_page(std::string_view text, std::string_view more) {
    return "<draw:page><draw:frame><draw:text-box><text:p>" + std::string(text) +
           "</text:p></draw:text-box></draw:frame>" + std::string(more) + "</draw:page>";
}

// One format's package, built around the XML of its text part.
struct Format {
    const char* name;
    const char* operation;
    std::vector<RawZipEntry> (*package)(std::string_view text);
    std::string_view text_part;
    // The text part holding the keyword at its first place, then `more` (XML at that level).
    std::string (*text_part_with)(std::string_view more);
    // The same text part, preceded by `prolog` (a DOCTYPE) and holding `text` as its first place.
    std::string (*text_part_after)(std::string_view prolog, std::string_view text);
    // True when the places read before a failure in the text part stand (the part is read as
    // it streams); false when the failure takes the whole part with it.
    bool keeps_places_before_failure;
    const char* location;  // of the keyword's place
};

const Format FORMATS[] = {
    {"docx", "read DOCX", hostile::docx_package, hostile::DOCX_TEXT_PART,
     [](std::string_view more) { return hostile::docx_document_xml(docx_paragraph(KEYWORD) + std::string(more)); },
     [](std::string_view prolog, std::string_view text) {
         return std::string(prolog) + hostile::docx_document_xml(docx_paragraph(text));
     },
     true, "行1"},
    {"xlsx", "read XLSX", hostile::xlsx_package, hostile::XLSX_TEXT_PART,
     [](std::string_view more) {
         return hostile::xlsx_sheet_xml("<row r=\"1\">" + inline_cell("A1", KEYWORD) + "</row>" + std::string(more));
     },
     [](std::string_view prolog, std::string_view text) {
         return std::string(prolog) + hostile::xlsx_sheet_xml("<row r=\"1\">" + inline_cell("A1", text) + "</row>");
     },
     false, "Sheet1!A1"},
    {"pptx", "read PPTX", hostile::pptx_package, hostile::PPTX_TEXT_PART,
     [](std::string_view more) { return hostile::pptx_slide_xml(slide_shape(KEYWORD) + std::string(more)); },
     [](std::string_view prolog, std::string_view text) {
         return std::string(prolog) + hostile::pptx_slide_xml(slide_shape(text));
     },
     false, "スライド1"},
    // The OpenDocument readers read the content part as it streams: the places before a failure stand.
    {"odt", "read ODT", hostile::odt_package, hostile::ODF_TEXT_PART,
     [](std::string_view more) { return hostile::odf_content_xml("text", odt_paragraph(KEYWORD) + std::string(more)); },
     [](std::string_view prolog, std::string_view text) {
         return std::string(prolog) + hostile::odf_content_xml("text", odt_paragraph(text));
     },
     true, "行1"},
    {"ods", "read ODS", hostile::ods_package, hostile::ODF_TEXT_PART,
     [](std::string_view more) { return hostile::odf_content_xml("spreadsheet", ods_table(KEYWORD, more)); },
     [](std::string_view prolog, std::string_view text) {
         return std::string(prolog) + hostile::odf_content_xml("spreadsheet", ods_table(text, ""));
     },
     true, "Sheet1!A1"},
    {"odp", "read ODP", hostile::odp_package, hostile::ODF_TEXT_PART,
     [](std::string_view more) { return hostile::odf_content_xml("presentation", odp_page(KEYWORD, more)); },
     [](std::string_view prolog, std::string_view text) {
         return std::string(prolog) + hostile::odf_content_xml("presentation", odp_page(text, ""));
     },
     true, "スライド1"},
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

std::string format_name(const ::testing::TestParamInfo<Format>& info) { return info.param.name; }

class HostileXml : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override {
        if (std::string_view(GetParam().name) == "pptx" && !HAS_PPTX) GTEST_SKIP() << "built without PPTX";
    }

    // Writes the format's package with its text part replaced by `part_xml`.
    std::string write_with_text_part(std::string_view stem, const std::string& part_xml) const {
        std::vector<RawZipEntry> entries = GetParam().package(KEYWORD);
        hostile::replace_entry(entries, hostile::deflated_entry(std::string(GetParam().text_part), part_xml));
        const std::string path = dir_.file(std::string(stem) + "." + GetParam().name);
        write_file(path, hostile::raw_zip(entries));
        return path;
    }

    TempDir dir_;
};

INSTANTIATE_TEST_SUITE_P(Formats, HostileXml, ::testing::ValuesIn(FORMATS), format_name);

// A million nested elements after the keyword: the part is refused with one diagnostic (a
// part read as it streams keeps the places before; otherwise the earlier text is lost with the
// part), and the run goes on.
TEST_P(HostileXml, MillionDeepNestingIsRefusedAndTheRunGoesOn) {
    const std::string path = write_with_text_part("deep", GetParam().text_part_with(nested(1000000)));
    const std::string good = dir_.file("good.txt");
    write_file(good, std::string(KEYWORD) + "\n");
    const hostile::RunOutcome run = hostile::run_worker({path, good}, {std::string(KEYWORD)}, 2);
    if (GetParam().keeps_places_before_failure) {
        EXPECT_EQ(run.done, (DoneMessage{2, 2, false}));
        EXPECT_EQ(hostile::row_paths(run), (std::vector<std::string>{path, good}));
    } else {
        EXPECT_EQ(run.done, (DoneMessage{2, 1, false}));
        EXPECT_EQ(hostile::row_paths(run), std::vector<std::string>{good});
    }
    const std::vector<std::string> lines = hostile::lines_of(run.diagnostics);
    ASSERT_EQ(lines.size(), 1u) << run.diagnostics;
    EXPECT_EQ(lines[0].rfind("quorvane: " + std::string(GetParam().operation) + ": " + path + ": ", 0), 0u);
    EXPECT_NE(lines[0].find("nested deeper than 1000"), std::string::npos) << lines[0];
}

// 70 MiB of "<a/>" after the keyword: tiny elements that pugixml would hold in 64 bytes each,
// over 1 GiB in all, from a file of about 70 KB. The part is refused before it is parsed (or,
// read as it streams, as soon as its bytes pass the bound), so the reader never holds much
// more than the part's bytes.
TEST_P(HostileXml, PartOfTinyElementsIsRefusedBeforeParsing) {
    const std::string part = GetParam().text_part_with("\x01");
    const std::size_t cut = part.find('\x01');
    std::vector<RawZipEntry> entries = GetParam().package(KEYWORD);
    hostile::replace_entry(entries, hostile::filler_entry(std::string(GetParam().text_part), part.substr(0, cut),
                                                          "<a/>", 70, part.substr(cut + 1)));
    const std::string path = dir_.file(std::string("tiny.") + GetParam().name);
    write_file(path, hostile::raw_zip(entries));
    ASSERT_LT(std::filesystem::file_size(path), 1u << 20);

    const hostile::ChildOutcome child =
        hostile::run_in_child([&] { return hostile::run_summary({path}, {std::string(KEYWORD)}); });
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.result, GetParam().keeps_places_before_failure
                                ? "done 1 1 tiny." + std::string(GetParam().name) + "@" + GetParam().location + "x1"
                                : "done 1 0");
    const std::vector<std::string> lines = hostile::lines_of(child.diagnostics);
    ASSERT_EQ(lines.size(), 1u) << child.diagnostics;
    EXPECT_EQ(lines[0].rfind("quorvane: " + std::string(GetParam().operation) + ": " + path + ": ", 0), 0u);
    EXPECT_NE(lines[0].find("would take more than 1024 MiB of memory to parse"), std::string::npos) << lines[0];
    // Parsed, the tree alone would have taken over 1 GiB.
    if (hostile::MEMORY_FIGURES_HOLD) {
        EXPECT_LT(child.peak_rss_kib, static_cast<std::int64_t>(MAX_XML_PARSE_BYTES / 1024));
    }
}

// Billion laughs: entity definitions are never expanded. The reference stays as its literal
// text, so "lol" occurs once, not a billion times, and the part is read in an instant.
TEST_P(HostileXml, EntityExpansionNeverHappens) {
    std::string doctype = "<!DOCTYPE root [<!ENTITY lol \"lol\">";
    doctype += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    for (int i = 2; i <= 9; ++i) {
        const std::string previous = "&lol" + std::to_string(i - 1) + ";";
        doctype += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) doctype += previous;
        doctype += "\">";
    }
    doctype += "]>";
    const std::string path = write_with_text_part("laughs", GetParam().text_part_after(doctype, "鍵語 &lol9;"));
    ::testing::internal::CaptureStderr();
    const ExtractedText text = [&] {
        ReaderContext context;
        return extract_file(path, context);
    }();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(text.match("lol").total, 1);
    EXPECT_EQ(text.match(KEYWORD).total, 1);
}

// External entities, general and parameter ones, are never loaded: neither a file planted next
// to the archive nor a system file reaches the text.
TEST_P(HostileXml, ExternalEntitiesAreNeverResolved) {
    const std::string secret = dir_.file("secret.txt");
    write_file(secret, "PLANTEDSECRET\n");
    const std::string doctype = "<!DOCTYPE root [<!ENTITY planted SYSTEM \"file://" + secret +
                                "\"><!ENTITY passwd SYSTEM \"/etc/passwd\"><!ENTITY % remote SYSTEM \"" + secret +
                                "\"> %remote;]>";
    const std::string path =
        write_with_text_part("external", GetParam().text_part_after(doctype, "鍵語 &planted; &passwd;"));
    ::testing::internal::CaptureStderr();
    const ExtractedText text = [&] {
        ReaderContext context;
        return extract_file(path, context);
    }();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(text.match("PLANTEDSECRET").total, 0);
    EXPECT_EQ(text.match("root:").total, 0);
    EXPECT_EQ(text.match("&planted;").total, 1);
    EXPECT_EQ(text.match(KEYWORD).total, 1);
}

// Three hundred thousand namespace declarations on the root, then five million elements in a
// namespace that the document does not know. Each name is resolved by one lookup, not by a
// scan of the declarations (which took hours here).
TEST(HostileDocx, ManyNamespaceDeclarationsDoNotSlowEveryElement) {
    TempDir dir;
    std::string head = R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
    head += R"( xmlns:u="urn:unknown")";
    for (int i = 0; i < 300000; ++i) head += " xmlns:p" + std::to_string(i) + "=\"urn:x" + std::to_string(i) + "\"";
    head += "><w:body>" + docx_paragraph(KEYWORD);
    const std::string path = dir.file("declarations.docx");
    write_file(path, hostile::raw_zip({hostile::filler_entry(std::string(hostile::DOCX_TEXT_PART), head, "<u:qqq/>", 40,
                                                             docx_paragraph(KEYWORD) + "</w:body></w:document>")}));
    const hostile::RunOutcome run = hostile::run_worker({path}, {std::string(KEYWORD)});
    EXPECT_EQ(run.done, (DoneMessage{1, 1, false}));
    ASSERT_EQ(run.rows.size(), 2u);
    EXPECT_EQ(run.rows[1].location, "行2");
    EXPECT_EQ(run.diagnostics, "");
}

// Declarations follow their scope: a prefix declared on an element holds inside it only.
TEST(HostileDocx, NamespaceDeclarationsHoldInTheirSubtreeOnly) {
    TempDir dir;
    const std::string word = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const std::string xml = "<x:document xmlns:x=\"" + word + "\" xmlns:y=\"urn:other\"><x:body>" +
                            "<x:p xmlns:x=\"urn:other\" xmlns:y=\"" + word +
                            "\"><y:r><y:t>A</y:t></y:r><x:r><x:t>B</x:t></x:r></x:p>" +
                            "<x:p><x:r><x:t>C</x:t></x:r><y:r><y:t>D</y:t></y:r></x:p>" + "<x:p><x:r xmlns:z=\"" +
                            word + "\"><z:t>E</z:t></x:r></x:p>" + "</x:body></x:document>";
    const std::string path = dir.file("scopes.docx");
    write_file(path, hostile::raw_zip({hostile::deflated_entry(std::string(hostile::DOCX_TEXT_PART), xml)}));
    const ExtractedText text = extract_docx(path);
    // The first paragraph's own "x" is not WordprocessingML, so it is no paragraph at all; its
    // "y" run is text of no paragraph. "D" is outside the inner "y" scope.
    EXPECT_EQ(units_of(text), (std::vector<std::string>{"行1=C", "行2=E"}));
}

// A part that breaks the namespace rules (a prefix declared twice on one element, a prefix
// never declared) is not well-formed: one diagnostic, and the paragraphs before it stand.
TEST(HostileDocx, BrokenNamespacesEndThePartWithADiagnostic) {
    const std::string word = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const std::string head = "<w:document xmlns:w=\"" + word + "\"><w:body>" + docx_paragraph("前");
    const std::string tails[] = {
        "<w:p><w:r xmlns:z=\"" + word + "\" xmlns:z=\"urn:other\"><z:t>E</z:t></w:r></w:p></w:body></w:document>",
        "<w:p><w:r><q:t>E</q:t></w:r></w:p></w:body></w:document>",
    };
    for (const std::string& tail : tails) {
        TempDir dir;
        const std::string path = dir.file("names.docx");
        write_file(path,
                   hostile::raw_zip({hostile::deflated_entry(std::string(hostile::DOCX_TEXT_PART), head + tail)}));
        ::testing::internal::CaptureStderr();
        const ExtractedText text = extract_docx(path);
        const std::vector<std::string> lines = hostile::lines_of(::testing::internal::GetCapturedStderr());
        EXPECT_EQ(units_of(text), (std::vector<std::string>{"行1=前"})) << tail;
        ASSERT_EQ(lines.size(), 1u) << tail;
        EXPECT_EQ(lines[0].rfind("quorvane: read DOCX: " + path + ": ", 0), 0u) << lines[0];
    }
}

// ---------------------------------------------------------------------------------------------
// Spreadsheet values that point nowhere

std::string xlsx_path_with(const TempDir& dir, std::string_view stem, const std::string& rows_xml,
                           std::string_view shared_strings_xml = {}) {
    std::vector<RawZipEntry> entries = hostile::xlsx_package(KEYWORD);
    hostile::replace_entry(
        entries, hostile::deflated_entry(std::string(hostile::XLSX_TEXT_PART), hostile::xlsx_sheet_xml(rows_xml)));
    if (!shared_strings_xml.empty())
        entries.push_back(hostile::deflated_entry("xl/sharedStrings.xml", shared_strings_xml));
    const std::string path = dir.file(std::string(stem) + ".xlsx");
    write_file(path, hostile::raw_zip(entries));
    return path;
}

// Runs `path` then a good text file; the workbook keeps its cells before the damage (A1) and
// gives one diagnostic holding `cause`.
void expect_workbook_damage(const TempDir& dir, const std::string& path, std::string_view cause) {
    const std::string good = dir.file("good.txt");
    write_file(good, std::string(KEYWORD) + "\n");
    const hostile::RunOutcome run = hostile::run_worker({path, good}, {std::string(KEYWORD)}, 2);
    EXPECT_EQ(run.done, (DoneMessage{2, 2, false}));
    ASSERT_EQ(run.rows.size(), 2u);
    EXPECT_EQ(run.rows[0].location, "Sheet1!A1");
    EXPECT_EQ(run.rows[1].path, good);
    const std::vector<std::string> lines = hostile::lines_of(run.diagnostics);
    ASSERT_EQ(lines.size(), 1u) << run.diagnostics;
    EXPECT_EQ(lines[0].rfind("quorvane: read XLSX: " + path + ": sheet \"Sheet1\": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(cause), std::string::npos) << lines[0];
}

TEST(HostileXlsx, SharedStringIndexOutOfRangeOrNotANumber) {
    const std::string strings =
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>鍵語</t></si></sst>)";
    const struct {
        const char* value;
        const char* cause;
    } cases[] = {
        {"1", "shared string index 1 is beyond the table's 1 strings"},
        {"4294967296", "beyond the table"},
        {"999999999999999999", "beyond the table"},
        {"9999999999999999999999", "invalid shared string index"},
        {"-1", "invalid shared string index"},
        {"1e3", "invalid shared string index"},
        {"", "invalid shared string index"},
        {"0x0", "invalid shared string index"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TempDir dir;
        const std::string rows =
            R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>)" + std::string(c.value) + "</v></c></row>";
        expect_workbook_damage(dir, xlsx_path_with(dir, "strings", rows, strings), c.cause);
    }
}

TEST(HostileXlsx, CellReferencesOutsideTheSheetOrGarbage) {
    const char* const references[] = {"XFD1048577",
                                      "XFE1",
                                      "A0",
                                      "A1048577",
                                      "AAAA1",
                                      "A99999999999999999999",
                                      "1A",
                                      "A1B",
                                      "!!",
                                      "$$A1",
                                      "A-1",
                                      "\xE9\x8D\xB5"
                                      "1"};
    for (const char* reference : references) {
        SCOPED_TRACE(reference);
        TempDir dir;
        const std::string rows =
            "<row r=\"1\">" + inline_cell("A1", KEYWORD) + inline_cell(reference, KEYWORD) + "</row>";
        expect_workbook_damage(dir, xlsx_path_with(dir, "refs", rows), "invalid cell reference");
    }
    // Row numbers and comment anchors follow the same rule.
    TempDir dir;
    expect_workbook_damage(dir,
                           xlsx_path_with(dir, "rows",
                                          "<row r=\"1\">" + inline_cell("A1", KEYWORD) + "</row><row r=\"1048577\">" +
                                              inline_cell("", KEYWORD) + "</row>"),
                           "invalid row number");
}

TEST(HostileXlsx, TheLastCellOfASheetIsNoDamage) {
    TempDir dir;
    const std::string path =
        xlsx_path_with(dir, "corner", "<row r=\"1048576\">" + inline_cell("XFD1048576", KEYWORD) + "</row>");
    const hostile::RunOutcome run = hostile::run_worker({path}, {std::string(KEYWORD)});
    ASSERT_EQ(run.rows.size(), 1u);
    EXPECT_EQ(run.rows[0].location, "Sheet1!XFD1048576");
    EXPECT_EQ(run.diagnostics, "");
}

// ---------------------------------------------------------------------------------------------
// Relationship targets that leave the archive

// Targets that would reach a planted file if they were resolved on disk, plus system files.
std::vector<std::string> escaping_targets(const TempDir& dir) {
    return {"../../planted.xml",   "../../../planted.xml",     "../../../../../../../../etc/passwd",
            "/etc/passwd",         dir.file("planted.xml"),    "file://" + dir.file("planted.xml"),
            "..\\..\\planted.xml", "%2e%2e/%2e%2e/planted.xml"};
}

// Writes a planted part holding PLANTEDSECRET where a resolution on disk would find it.
void plant(const TempDir& dir, const std::string& xml) {
    write_file(dir.file("planted.xml"), xml);
    write_file(dir.file("pkg/planted.xml"), xml);
}

std::string rels_with(std::string_view id, std::string_view type, std::string_view target) {
    return R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           "<Relationship Id=\"" +
           std::string(id) + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
           std::string(type) + "\" Target=\"" + std::string(target) + "\"/></Relationships>";
}

TEST(HostileRelationships, WorksheetTargetOutsideTheArchiveIsDamageNeverAFileOnDisk) {
    TempDir dir;
    plant(dir, hostile::xlsx_sheet_xml("<row r=\"1\">" + inline_cell("A1", "PLANTEDSECRET") + "</row>"));
    for (const std::string& target : escaping_targets(dir)) {
        SCOPED_TRACE(target);
        std::vector<RawZipEntry> entries = hostile::xlsx_package(KEYWORD);
        hostile::replace_entry(
            entries, hostile::deflated_entry("xl/_rels/workbook.xml.rels", rels_with("rId1", "worksheet", target)));
        const std::string path = dir.file("pkg/escape.xlsx");
        write_file(path, hostile::raw_zip(entries));
        const hostile::RunOutcome run = hostile::run_worker({path}, {"PLANTEDSECRET"});
        EXPECT_EQ(run.done, (DoneMessage{1, 0, false}));
        const std::vector<std::string> lines = hostile::lines_of(run.diagnostics);
        ASSERT_EQ(lines.size(), 1u) << run.diagnostics;
        EXPECT_EQ(lines[0].rfind("quorvane: read XLSX: " + path + ": sheet \"Sheet1\": ", 0), 0u) << lines[0];
        EXPECT_EQ(hostile::run_worker({path}, {"root:"}).done, (DoneMessage{1, 0, false}));
    }
}

TEST(HostileRelationships, MainDocumentTargetOutsideTheArchiveFallsBackToTheUsualPart) {
    TempDir dir;
    plant(dir, hostile::docx_document_xml(docx_paragraph("PLANTEDSECRET")));
    for (const std::string& target : escaping_targets(dir)) {
        SCOPED_TRACE(target);
        std::vector<RawZipEntry> entries = hostile::docx_package(KEYWORD);
        entries.push_back(hostile::deflated_entry("_rels/.rels", rels_with("rId1", "officeDocument", target)));
        const std::string path = dir.file("pkg/escape.docx");
        write_file(path, hostile::raw_zip(entries));
        const hostile::RunOutcome run = hostile::run_worker({path}, {std::string(KEYWORD)});
        EXPECT_EQ(run.done, (DoneMessage{1, 1, false}));
        EXPECT_EQ(run.diagnostics, "");
        EXPECT_EQ(hostile::run_worker({path}, {"PLANTEDSECRET"}).done, (DoneMessage{1, 0, false}));
    }
}

TEST(HostileRelationships, SlideAndNotesTargetsOutsideTheArchive) {
    if (!HAS_PPTX) GTEST_SKIP() << "built without PPTX";
    TempDir dir;
    plant(dir, hostile::pptx_slide_xml(slide_shape("PLANTEDSECRET")));
    for (const std::string& target : escaping_targets(dir)) {
        SCOPED_TRACE(target);
        // A notes slide outside the archive only loses the notes, quietly.
        std::vector<RawZipEntry> entries = hostile::pptx_package(KEYWORD);
        entries.push_back(
            hostile::deflated_entry("ppt/slides/_rels/slide1.xml.rels", rels_with("rId1", "notesSlide", target)));
        const std::string notes = dir.file("pkg/notes.pptx");
        write_file(notes, hostile::raw_zip(entries));
        hostile::RunOutcome run = hostile::run_worker({notes}, {std::string(KEYWORD)});
        EXPECT_EQ(run.done, (DoneMessage{1, 1, false}));
        EXPECT_EQ(run.diagnostics, "");
        EXPECT_EQ(hostile::run_worker({notes}, {"PLANTEDSECRET"}).done, (DoneMessage{1, 0, false}));

        // A slide outside the archive ends the reader with a diagnostic.
        entries = hostile::pptx_package(KEYWORD);
        hostile::replace_entry(
            entries, hostile::deflated_entry("ppt/_rels/presentation.xml.rels", rels_with("rId2", "slide", target)));
        const std::string slide = dir.file("pkg/slide.pptx");
        write_file(slide, hostile::raw_zip(entries));
        run = hostile::run_worker({slide}, {"PLANTEDSECRET"});
        EXPECT_EQ(run.done, (DoneMessage{1, 0, false}));
        const std::vector<std::string> lines = hostile::lines_of(run.diagnostics);
        ASSERT_EQ(lines.size(), 1u) << run.diagnostics;
        EXPECT_EQ(lines[0].rfind("quorvane: read PPTX: " + slide + ": ", 0), 0u) << lines[0];
    }
}

TEST(HostileRelationships, CommentsTargetOutsideTheArchiveIsSkippedQuietly) {
    TempDir dir;
    plant(dir, R"(<comments xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><commentList>)"
               R"(<comment ref="A1"><text><t>PLANTEDSECRET</t></text></comment></commentList></comments>)");
    for (const std::string& target : escaping_targets(dir)) {
        SCOPED_TRACE(target);
        std::vector<RawZipEntry> entries = hostile::xlsx_package(KEYWORD);
        entries.push_back(
            hostile::deflated_entry("xl/worksheets/_rels/sheet1.xml.rels", rels_with("rId1", "comments", target)));
        const std::string path = dir.file("pkg/comments.xlsx");
        write_file(path, hostile::raw_zip(entries));
        const hostile::RunOutcome run = hostile::run_worker({path}, {"PLANTEDSECRET"});
        EXPECT_EQ(run.done, (DoneMessage{1, 0, false}));
        // A target that leaves the archive is skipped quietly; one that names a part the archive
        // lacks ("/etc/passwd" is the part "etc/passwd") is damage with its diagnostic.
        const std::vector<std::string> lines = hostile::lines_of(run.diagnostics);
        ASSERT_LE(lines.size(), 1u) << run.diagnostics;
        if (!lines.empty()) {
            EXPECT_NE(lines[0].find("the archive has no entry"), std::string::npos) << lines[0];
        }
    }
}

}  // namespace
}  // namespace quorvane
