// Parsing the XML parts of office packages (OOXML, OpenDocument) with pugixml, with bounded nesting.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

// The deepest element nesting a part may have. Real documents stay far below it; the cap
// lets the readers walk trees recursively without any risk to the stack.
inline constexpr int MAX_XML_DEPTH = 1000;

// The most memory the parse of one part may take: pugixml's copy of the bytes and its tree of
// nodes and attributes, estimated from the bytes before parsing. Real parts need four to ten
// times their size; a part of tiny elements ("<a/>" repeated) would need seventeen times,
// so a few hundred KB of compressed bytes could otherwise ask for gigabytes.
inline constexpr std::uint64_t MAX_XML_PARSE_BYTES = 1ull << 30;

// An upper estimate of what parsing `bytes` takes: the bytes, plus a node record for every
// element and every text run, plus an attribute record for every "=".
std::uint64_t xml_parse_bytes_bound(std::string_view bytes);

// The same estimate taken over bytes that arrive in pieces: after the last piece, `total`
// equals xml_parse_bytes_bound of all pieces joined.
class XmlParseBound {
public:
    void add(std::string_view bytes);

    // The estimate for the bytes added so far, taken as the whole part.
    std::uint64_t total() const;

    // What the estimate of the whole part comes to at least, however it goes on: `total` never
    // drops below it, so a part whose `settled` passes a limit can be refused at once.
    std::uint64_t settled() const;

private:
    std::uint64_t size_ = 0;
    std::uint64_t nodes_ = 1;
    std::uint64_t attributes_ = 0;
    char last_ = 0;  // the last byte added; a "<" or ">" counts only once the next byte is known
};

// Parses an XML part's bytes (UTF-8 or UTF-16 as declared). No DTD is processed and no
// external or custom entity is ever loaded or expanded: only the five predefined entities and
// character references are decoded. Throws std::runtime_error naming `part_name` and the
// cause when the part is not well-formed, would take more than MAX_XML_PARSE_BYTES to parse,
// or nests deeper than MAX_XML_DEPTH.
pugi::xml_document parse_xml_part(std::string_view bytes, std::string_view part_name);

// The element's name without its namespace prefix ("w:p" gives "p").
std::string_view local_name(const pugi::xml_node& node);

// The first child element with the given local name, or an empty node.
pugi::xml_node child_named(const pugi::xml_node& node, std::string_view local);

// The value of the attribute with the given local name (any prefix), or "" when absent.
std::string_view attribute_value(const pugi::xml_node& node, std::string_view local);

// Decodes the "_xHHHH_" escapes that Office writes for characters XML cannot hold
// ("_x000D_" gives CR; "_x005F_" escapes the underscore of a literal "_xHHHH_").
std::string decode_office_escapes(std::string_view text);

}  // namespace quorvane
