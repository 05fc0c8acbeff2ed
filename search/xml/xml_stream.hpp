// Streaming parse of the XML parts of office packages: elements and text handed over as they arrive.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quorvane {

class ZipArchive;
class XmlNamespaces;

// The attributes written on one start tag (never ones a DTD would add by default); the
// namespace declarations ("xmlns", "xmlns:p") are not among them.
class XmlAttributes {
public:
    // `pairs` holds `count` names (as written, "p:local" or "local") and values in turn, as the
    // parser gives them; `namespaces` resolves their prefixes.
    XmlAttributes(const char* const* pairs, int count, const XmlNamespaces& namespaces)
        : pairs_(pairs), count_(count), namespaces_(namespaces) {}

    // The value of the first attribute whose local name is `local`, whatever its namespace
    // ("r:id" and "id" both answer "id"); "" when there is none.
    std::string_view value(std::string_view local) const;

    // The value of the attribute with this namespace URI ("" for none) and local name; "" when
    // there is none.
    std::string_view value(std::string_view uri, std::string_view local) const;

private:
    const char* const* pairs_;
    int count_;
    const XmlNamespaces& namespaces_;
};

// One element's start tag.
struct XmlStartTag {
    std::string_view uri;    // the namespace URI of the element's name; "" when it has none
    std::string_view local;  // the name without its prefix
    int depth;               // 1 for the root element, 2 for its children...
    XmlAttributes attributes;
};

// What a part's parse hands over, in document order. A handler may throw to end the parse;
// the exception leaves XmlStreamParser::feed or finish unchanged.
class XmlEvents {
public:
    virtual void start_element(const XmlStartTag& tag) = 0;
    // The end of the element that started at `depth` (its name is the start tag's).
    virtual void end_element(int depth) = 0;
    // Character data inside the innermost open element, which stands at `depth`. One run of
    // text may come in several pieces (at chunk boundaries, line ends, references...).
    virtual void text(std::string_view piece, int depth) = 0;

protected:
    ~XmlEvents() = default;
};

// Parses one XML part fed in pieces of any size, UTF-8 or UTF-16 as the part declares, with
// namespaces resolved (an undeclared prefix is an error). Safe on any input:
//  - nothing outside the part is ever loaded (no external entity, no external DTD);
//  - no entity declared in the part's DTD is ever expanded: a reference to one in text is
//    handed over as its literal text ("&name;"), and a reference to one in an attribute value
//    ends the parse with an error;
//  - elements nested deeper than MAX_XML_DEPTH end the parse with an error;
//  - a part that the tree parser would refuse as too costly (MAX_XML_PARSE_BYTES) is refused
//    here as well, so a part is read or refused the same by either parser.
// Memory stays within a few times the largest piece and the longest tag or text run.
class XmlStreamParser {
public:
    // `events` must outlive the parser; `part_name` names the part in error messages.
    XmlStreamParser(std::string_view part_name, XmlEvents& events);
    ~XmlStreamParser();
    XmlStreamParser(const XmlStreamParser&) = delete;
    XmlStreamParser& operator=(const XmlStreamParser&) = delete;

    // Parses the next piece of the part. Throws std::runtime_error naming the part and the
    // cause when the bytes so far are not well-formed or break one of the rules above; what a
    // handler throws passes through. After a throw the parser takes no more input.
    void feed(std::string_view bytes);

    // Ends the part. Throws as `feed` does, also when the part ends early (truncated).
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Parses the archive entry named `part` (found as ZipArchive::find does) chunk by chunk and
// hands its events to `events`. Throws std::runtime_error as ZipArchive::read_chunks and
// XmlStreamParser do.
void stream_xml_part(const ZipArchive& archive, std::string_view part, XmlEvents& events);

// Parses a part whose bytes are all in memory; throws as XmlStreamParser does.
void stream_xml_bytes(std::string_view bytes, std::string_view part_name, XmlEvents& events);

}  // namespace quorvane
