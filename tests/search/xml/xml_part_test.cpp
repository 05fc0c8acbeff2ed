// The pugixml wrapper: malformed and too deep parts refused, entities never expanded, Office escapes decoded.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "search/xml/xml_part.hpp"

namespace quorvane {
namespace {

TEST(XmlPart, RejectsMalformedAndTooDeepDocuments) {
    EXPECT_THROW(parse_xml_part("<a><b></a>", "x.xml"), std::runtime_error);
    std::string deep;
    // Start and end tags balance, so depth is the only thing that can get this document refused.
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    for (int i = 0; i < 200000; ++i) deep += "</a>";
    EXPECT_THROW(parse_xml_part(deep, "deep.xml"), std::runtime_error);
    EXPECT_NO_THROW(parse_xml_part("<a><b><c>x</c></b></a>", "ok.xml"));
}

TEST(XmlPart, NeverExpandsCustomEntities) {
    // If expanded, b would be sixty letters: six references to a, ten letters each. The expected
    // text keeps &b; and &ext; as written and decodes only the predefined &amp;.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY ext SYSTEM \"file:///etc/passwd\">]><r>&b;&ext;&amp;</r>";
    const pugi::xml_document document = parse_xml_part(laughs, "l.xml");
    EXPECT_EQ(std::string(document.child("r").text().get()), "&b;&ext;&");
}

TEST(XmlPart, DecodesOfficeEscapes) {
    // The four hex digits are a character code: 000D is a carriage return.
    EXPECT_EQ(decode_office_escapes("a_x000D_b"), "a\rb");
    EXPECT_EQ(decode_office_escapes("_x3042_"), "あ");
    // zz is not hexadecimal and _x12 has neither four digits nor a closing underscore, so both
    // stay as they are.
    EXPECT_EQ(decode_office_escapes("_x00zz_ and _x12"), "_x00zz_ and _x12");
}

}  // namespace
}  // namespace quorvane
