// The ODS reader's plain XML reading against expat's reading of the same content parts: cell forms taken whole and near
// misses.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/ods_plain_driver.hpp"
#include "search/ods/ods_sheets.hpp"
#include "search/xml/xml_plain_reader.hpp"
#include "tests/support/odf_test_package.hpp"

namespace quorvane {
namespace {

using fuzzing::OdsContentOutcome;
using fuzzing::read_ods_content;

// A sheet "S" whose one row holds `cells`, in LibreOffice's form.
std::string sheet(std::string_view cells) {
    return testing::odf_content_xml("spreadsheet", R"(<table:table table:name="S"><table:table-row>)" +
                                                       std::string(cells) + "</table:table-row></table:table>");
}

// XmlEvents that count what they are handed, for whether the plain reader got to the end.
class CountingEvents final : public XmlEvents {
public:
    void start_element(const XmlStartTag&) override {}
    void end_element(int) override {}
    void text(std::string_view, int) override {}
};

// True when the plain XML reader reads `part` to its end without refusing it.
bool plain_reader_takes(std::string_view part) {
    CountingEvents events;
    XmlPlainReader reader(events);
    if (!reader.feed(part) || !reader.finish()) return false;
    while (!reader.at_end())
        if (!reader.next()) return false;
    return true;
}

struct CellCase {
    const char* name;
    std::string part;
    std::size_t places;  // what expat's reading adds
    bool plain;          // the plain reader reads the whole part
};

std::ostream& operator<<(std::ostream& out, const CellCase& c) { return out << c.name; }

std::vector<CellCase> cell_cases() {
    return {
        // The forms the plain reader takes whole.
        {"number",
         sheet(R"(<table:table-cell office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>)"),
         0, true},
        {"string",
         sheet(R"(<table:table-cell office:value-type="string"><text:p>東京  支店</text:p></table:table-cell>)"), 1,
         true},
        {"formula_text",
         sheet(
             R"(<table:table-cell table:formula="of:=[.A1]&amp;&quot;x&quot;" office:value-type="string" office:string-value="a&lt;b"><text:p>other</text:p></table:table-cell>)"),
         1, true},
        {"no_type", sheet(R"(<table:table-cell><text:p>x</text:p></table:table-cell>)"), 1, true},
        {"empty_and_repeated",
         sheet(
             R"(<table:table-cell/><table:table-cell table:number-columns-repeated="3"><text:p>r</text:p></table:table-cell><table:table-cell></table:table-cell>)"),
         3, true},
        {"covered",
         sheet(R"(<table:covered-table-cell office:value-type="string"><text:p>c</text:p></table:covered-table-cell>)"),
         1, true},
        {"references", sheet(R"(<table:table-cell><text:p>&amp;&#x41;&#65;&gt;&#10;</text:p></table:table-cell>)"), 1,
         true},
        {"empty_paragraph",
         sheet(
             R"(<table:table-cell><text:p/></table:table-cell><table:table-cell><text:p></text:p></table:table-cell>)"),
         0, true},
        {"attribute_orders_and_quotes",
         sheet(
             R"(<table:table-cell office:value-type = "string" ><text:p text:style-name="P1" >v</text:p ></table:table-cell >)"),
         1, true},
        {"gt_in_attribute",
         sheet(
             R"(<table:table-cell table:formula="of:=[.A1]>2" office:value-type="string" office:string-value="a>b"><text:p>a&gt;b</text:p></table:table-cell>)"),
         1, true},
        {"tab_and_newline_in_attribute",
         sheet("<table:table-cell office:value-type=\"string\" "
               "office:string-value=\"a\tb\nc\"><text:p>x</text:p></table:table-cell>"),
         1, true},
        // Read by the generic events of the plain reader: the same walk.
        {"span",
         sheet(
             R"(<table:table-cell><text:p>a<text:span text:style-name="T1">b</text:span></text:p></table:table-cell>)"),
         1, true},
        {"spaces",
         sheet(
             R"(<table:table-cell><text:p>a<text:s text:c="3"/>b<text:tab/>c<text:line-break/>d</text:p></table:table-cell>)"),
         1, true},
        {"two_paragraphs", sheet(R"(<table:table-cell><text:p>a</text:p><text:p>b</text:p></table:table-cell>)"), 1,
         true},
        {"annotation",
         sheet(
             R"(<table:table-cell office:value-type="float" office:value="1"><office:annotation><dc:date>2026</dc:date><text:p>note</text:p></office:annotation><text:p>1</text:p></table:table-cell>)"),
         1, true},
        {"heading_in_cell", sheet(R"(<table:table-cell><text:h>h</text:h></table:table-cell>)"), 1, true},
        {"text_beside_paragraph", sheet(R"(<table:table-cell>x<text:p>p</text:p></table:table-cell>)"), 1, true},
        {"whitespace_between", sheet("<table:table-cell>\n <text:p>p</text:p>\n</table:table-cell>"), 1, true},
        {"repeated_rows",
         testing::odf_content_xml(
             "spreadsheet",
             R"(<table:table table:name="S"><table:table-row table:number-rows-repeated="4"><table:table-cell><text:p>r</text:p></table:table-cell></table:table-row></table:table>)"),
         4, true},
        {"repeats_past_the_bound",
         sheet(R"(<table:table-cell table:number-columns-repeated="9999"><text:p>r</text:p></table:table-cell>)"), 501,
         true},
        {"beyond_the_last_column",
         sheet(
             R"(<table:table-cell table:number-columns-repeated="16384"/><table:table-cell><text:p>x</text:p></table:table-cell>)"),
         0, true},
        {"cell_as_child_of_cell",
         sheet(
             R"(<table:table-cell><table:table-cell><text:p>in</text:p></table:table-cell><text:p>out</text:p></table:table-cell>)"),
         1, true},
        {"other_prefix_on_root",
         R"(<?xml version="1.0" encoding="UTF-8"?><o:document-content xmlns:o="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:t="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:x="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:other"><o:body><o:spreadsheet><t:table t:name="S"><t:table-row><t:table-cell o:value-type="string"><x:p>a</x:p></t:table-cell><table:table-cell><x:p>b</x:p></table:table-cell></t:table-row></t:table></o:spreadsheet></o:body></o:document-content>)",
         1, true},
        {"two_prefixes_one_namespace",
         R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:o2="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet><table:table table:name="S"><table:table-row><table:table-cell o2:value-type="float" office:value-type="string"><text:p>a</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body></office:document-content>)",
         0, true},
        {"default_namespace",
         R"(<document-content xmlns="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><body><spreadsheet><table:table table:name="S"><table:table-row><table:table-cell value-type="float"><text:p>a</text:p></table:table-cell></table:table-row></table:table></spreadsheet></body></document-content>)",
         1, true},
        // Refused by the plain reader: expat reads them from the start.
        {"declaration_below_the_root",
         sheet(R"(<table:table-cell xmlns:q="urn:q" q:a="1"><text:p>a</text:p></table:table-cell>)"), 1, false},
        {"comment", sheet(R"(<table:table-cell><text:p>a<!-- c -->b</text:p></table:table-cell>)"), 1, false},
        {"cdata", sheet(R"(<table:table-cell><text:p><![CDATA[a<b]]></text:p></table:table-cell>)"), 1, false},
        {"processing_instruction", sheet(R"(<table:table-cell><?pi x?><text:p>a</text:p></table:table-cell>)"), 1,
         false},
        {"doctype", "<!DOCTYPE x>" + sheet(R"(<table:table-cell><text:p>a</text:p></table:table-cell>)").substr(38), 1,
         false},
        {"custom_entity", sheet(R"(<table:table-cell><text:p>&lol;</text:p></table:table-cell>)"), 0, false},
        {"carriage_return", sheet("<table:table-cell><text:p>a\r\nb</text:p></table:table-cell>"), 1, false},
        {"control_reference", sheet(R"(<table:table-cell><text:p>&#1;</text:p></table:table-cell>)"), 0, false},
        {"unbound_prefix", sheet(R"(<table:table-cell q:a="1"><text:p>a</text:p></table:table-cell>)"), 0, false},
        {"duplicate_attribute",
         sheet(
             R"(<table:table-cell office:value-type="float" office:value-type="string"><text:p>a</text:p></table:table-cell>)"),
         0, false},
        {"no_space_between_attributes",
         sheet(R"(<table:table-cell office:value-type="string"office:value="1"><text:p>a</text:p></table:table-cell>)"),
         0, false},
        {"lt_in_attribute",
         sheet(R"(<table:table-cell office:string-value="a<b"><text:p>a</text:p></table:table-cell>)"), 0, false},
        {"cdata_end_in_text", sheet(R"(<table:table-cell><text:p>a]]>b</text:p></table:table-cell>)"), 0, false},
        {"mismatched_end", sheet(R"(<table:table-cell><text:p>a</text:q></table:table-cell>)"), 0, false},
        {"truncated_after_the_cell",
         [] {
             const std::string whole = sheet(R"(<table:table-cell><text:p>a</text:p></table:table-cell>)");
             return whole.substr(0, whole.size() - 30);
         }(),
         1, false},
        {"truncated_in_the_cell",
         [] {
             const std::string whole = sheet(R"(<table:table-cell><text:p>a</text:p></table:table-cell>)");
             return whole.substr(0, whole.find("</text:p>") + 3);
         }(),
         0, false},
        {"junk_after_root", sheet(R"(<table:table-cell><text:p>a</text:p></table:table-cell>)") + "<x/>", 1, false},
        {"invalid_utf8", sheet("<table:table-cell><text:p>a\xE3\x81</text:p></table:table-cell>"), 0, false},
        {"noncharacter", sheet("<table:table-cell><text:p>a\xEF\xBF\xBF</text:p></table:table-cell>"), 0, false},
        {"not_a_spreadsheet", testing::odf_content_xml("text", "<text:p>a</text:p>"), 0, true},
    };
}

class OdsPlainReading : public ::testing::TestWithParam<CellCase> {};

TEST_P(OdsPlainReading, GivesWhatExpatGivesAndTakesThePlainForms) {
    const CellCase& c = GetParam();
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64} << 10}) {
        const std::vector<std::size_t> pieces(c.part.size() / piece + 1, piece);
        const OdsContentOutcome expat = read_ods_content(c.part, pieces, OdsContentReading::expat_only);
        const OdsContentOutcome plain = read_ods_content(c.part, pieces, OdsContentReading::plain_first);
        EXPECT_EQ(plain.calls, expat.calls) << "pieces of " << piece;
        EXPECT_EQ(plain.failure, expat.failure) << "pieces of " << piece;
        EXPECT_EQ(plain.sheet, expat.sheet) << "pieces of " << piece;
        EXPECT_EQ(expat.calls.size(), c.places) << "pieces of " << piece;
    }
    EXPECT_EQ(plain_reader_takes(c.part), c.plain);
}

INSTANTIATE_TEST_SUITE_P(CellForms, OdsPlainReading, ::testing::ValuesIn(cell_cases()),
                         [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

TEST(OdsPlainReading, AFailureAfterPlacesKeepsThePlacesOnceAndExpatsMessage) {
    // Two places, then a comment the plain reader refuses, then an XML error.
    const std::string part = sheet(
        R"(<table:table-cell><text:p>a</text:p></table:table-cell><table:table-cell><text:p>b</text:p></table:table-cell><!-- c --><table:table-cell><text:p>c</text:p></table:table-cell><bad)");
    const OdsContentOutcome plain = read_ods_content(part, {}, OdsContentReading::plain_first);
    EXPECT_EQ(plain, read_ods_content(part, {}, OdsContentReading::expat_only));
    EXPECT_EQ(plain.calls.size(), 3u);
    EXPECT_NE(plain.failure.find("XML error at line 1"), std::string::npos) << plain.failure;
}

}  // namespace
}  // namespace quorvane
