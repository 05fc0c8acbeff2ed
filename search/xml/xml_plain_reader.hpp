// A fast reader of the plain XML that office programs write: the expat wrapper's events, or a refusal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/xml/xml_namespaces.hpp"
#include "search/xml/xml_plain_bytes.hpp"
#include "search/xml/xml_stream.hpp"

namespace quorvane {

// One attribute of a flat element: its namespace (an id from XmlPlainReader::uri_id), its
// local name and its value with references decoded.
struct XmlPlainAttribute {
    int uri;
    std::string_view local;
    std::string_view value;
};

// An element whose content is nothing, or exactly one child element that holds text only
// ("<table:table-cell ...><text:p>12</text:p></table:table-cell>").
struct XmlFlatElement {
    static constexpr std::size_t MAX_ATTRIBUTES = 16;

    int uri = 0;
    std::string_view local;
    std::array<XmlPlainAttribute, MAX_ATTRIBUTES> attributes{};
    std::size_t attribute_count = 0;
    bool has_child = false;
    int child_uri = 0;
    std::string_view child_local;
    std::string_view child_text;  // references decoded; "" when the child is empty

    // The value of the first attribute with this namespace and local name; "" when there is
    // none (as XmlAttributes::value).
    std::string_view value(int attribute_uri, std::string_view attribute_local) const;
};

// Reads an XML part fed in pieces and hands its events to `events` exactly as XmlStreamParser
// would (the same elements, names, depths, attributes and text), as long as the part keeps to
// the plain XML that office programs write:
//  - its characters pass is_plain_xml_text, and XmlParseBoundCeiling stays within
//    MAX_XML_PARSE_BYTES;
//  - it starts with the declaration <?xml version="1.0" encoding="UTF-8"?> or with no
//    declaration, and holds no comment, processing instruction, CDATA section or DOCTYPE;
//  - names are ASCII letters, digits, "_", "-" and "." with at most one ":" between a prefix
//    and a local name; namespaces are declared on the root element only;
//  - references are the five predefined ones and character references;
//  - no tag has more than MAX_TAG_ATTRIBUTES attributes, no tag or text run is longer than
//    LOOKAHEAD_BYTES, and nesting stays within MAX_XML_DEPTH.
// At the first thing outside these (or anything not well-formed) the reader refuses: a call
// returns false, the events handed over so far being those that expat gives for the part's
// start; the part is then for XmlStreamParser to read, which has the last word on it. Memory
// stays within about five times LOOKAHEAD_BYTES and the largest piece.
class XmlPlainReader {
public:
    static constexpr std::size_t MAX_TAG_ATTRIBUTES = 64;
    // The bytes kept ahead of the reading place until the part's end is known.
    static constexpr std::size_t LOOKAHEAD_BYTES = 256u << 10;

    // The namespace id of attributes without a prefix, and of names in no namespace.
    static constexpr int NO_NAMESPACE = 0;
    // The namespace id of a name whose prefix is not bound.
    static constexpr int UNKNOWN_NAMESPACE = -1;

    // `events` must outlive the reader.
    explicit XmlPlainReader(XmlEvents& events) : events_(events) {
        uris_.emplace_back();
        window_.reserve(5 * LOOKAHEAD_BYTES + (64u << 10));
    }

    // Takes the next piece of the part; false when the reader refuses the part.
    bool feed(std::string_view piece);

    // The part has ended; false when the reader refuses it.
    bool finish();

    // True when `next` may read now: the part has ended, or LOOKAHEAD_BYTES lie ahead.
    bool ready() const { return final_ || part_.size() - at_ >= LOOKAHEAD_BYTES; }

    // True once the root element has ended and nothing but white space follows to the end.
    bool at_end() const { return done_; }

    // The depth of the innermost open element; 0 before the root and after it.
    int depth() const { return static_cast<int>(open_.size()); }

    // Reads the next start tag, end tag or text run and hands its event over. False when the
    // reader refuses (nothing of the refused token was handed over). What a handler throws
    // passes through.
    bool next();

    // The id that XmlFlatElement gives names in the namespace `uri` (the same id for the same
    // URI, whatever its prefix). A URI that no prefix is bound to gets an id no name has.
    int uri_id(std::string_view uri);

    // The flat element that starts here (at a start tag), read and checked as `next` would
    // read it, without handing anything over; nullptr when there is none here or `next` would
    // have to read it (or refuse it). Valid until the next call of the reader.
    const XmlFlatElement* peek_flat_element();

    // Moves past the element that peek_flat_element just gave, handing nothing over: the
    // caller has taken the element's events itself.
    void skip_flat_element() { at_ = flat_end_; }

private:
    struct Name {
        std::string_view prefix;
        std::string_view local;
        std::string_view whole;
    };
    struct RawAttribute {
        Name name;
        std::string_view value;  // as written, between the quotes
    };

    bool read_start();
    bool read_start_tag();
    bool read_end_tag();
    bool read_text();
    void close_element();
    // Reads the end tag "</expected>" at `at` (white space allowed before its ">").
    bool read_end_tag(std::size_t& at, std::string_view expected) const;

    // Reads a name at `at`; false when there is none of the reader's form.
    bool read_name(std::size_t& at, Name& name) const;
    // Reads a start tag's attributes into raw_ up to its end; `empty` for "/>".
    bool read_attributes(std::size_t& at, bool& empty);
    // Decodes the references of `raw` (an attribute value when `attribute`, else text) into
    // `out`; false when one is not allowed, or text holds "]]>".
    static bool decode(std::string_view raw, bool attribute, std::string& out);
    // The value of an attribute or a text as it would be handed over: `raw` itself when it
    // needs no decoding, else decoded into `scratch`.
    static bool value_of(std::string_view raw, bool attribute, std::string& scratch, std::string_view& value);
    // The namespace id of a name with this prefix ("": an element's default namespace);
    // UNKNOWN_NAMESPACE when the prefix is not bound.
    int prefix_uri(std::string_view prefix);

    XmlEvents& events_;
    std::string window_;            // the part's bytes from some place before the reading place
    std::size_t checked_ = 0;       // the bytes of window_ whose characters were checked
    std::string_view part_;         // those bytes
    std::size_t at_ = 0;            // the reading place in window_
    XmlParseBoundCeiling ceiling_;  // of the whole part so far
    bool final_ = false;
    bool started_ = false;  // the declaration was read
    bool root_seen_ = false;
    bool done_ = false;
    std::vector<std::string> open_;  // the names of the open elements, as written

    XmlNamespaces namespaces_;
    std::vector<std::string> uris_;                      // by id; 0 is "" (no namespace)
    std::vector<std::pair<std::string, int>> prefixes_;  // the prefixes met so far and their ids
    std::vector<RawAttribute> raw_;                      // the tag being read
    std::string arena_;                                  // a tag's names and values, NUL-terminated
    std::vector<std::size_t> offsets_;                   // where each of them starts in arena_
    std::vector<const char*> pairs_;                     // and pointers to them
    std::string text_;                                   // a decoded text run or value
    std::array<std::string, XmlFlatElement::MAX_ATTRIBUTES + 1> flat_scratch_;  // decoded values
    XmlFlatElement flat_;
    std::size_t flat_end_ = 0;
};

}  // namespace quorvane
