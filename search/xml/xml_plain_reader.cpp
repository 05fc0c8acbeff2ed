// The plain XML reader: tags, text and references read by hand, checked as expat checks them, refused when in doubt.
#include "search/xml/xml_plain_reader.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/unicode_text.hpp"
#include "search/xml/xml_part.hpp"
#include "search/xml/xml_plain_bytes.hpp"

namespace quorvane {

namespace {

// Reads an XML part from pieces and reports its start tags, texts and end tags to events_,
// returning false for whatever it does not take. feed appends bytes to window_ and checks them,
// and part_ views only the checked bytes; finish must follow the last piece. next reads one step
// from at_, which a tag or text moves only after passing its checks. peek_flat_element reads ahead
// without events and leaves at_ alone. Both fill the same buffers (raw_, text_), and most names
// and values are views into window_, so they last only until the next read or feed.
constexpr std::string_view XML_DECLARATION = R"(<?xml version="1.0" encoding="UTF-8"?>)";

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t'; }  // no CR: is_plain_xml_text refuses it

// The bytes that may start a name (1) and those that may go on with one (2).
constexpr std::array<unsigned char, 256> NAME_BYTES = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        // The colon and the bytes from 0x80 up stay 0. read_name deals with the colon itself, and
        // a name ends at a letter beyond ASCII, whose byte then fails the tag.
        if (letter) table[c] = 1 | 2;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') table[c] = 2;
    }
    return table;
}();

// The cast matters where char is signed: a byte from 0x80 up would otherwise give a negative
// index.
bool is_name_start(char c) { return (NAME_BYTES[static_cast<unsigned char>(c)] & 1) != 0; }
bool is_name_char(char c) { return (NAME_BYTES[static_cast<unsigned char>(c)] & 2) != 0; }

// The characters a character reference may give here: XML's, less the controls and
// noncharacters that is_plain_xml_text leaves to expat as well.
bool is_taken_code_point(std::uint32_t c) {
    // CR is taken here although is_plain_xml_text refuses it as a raw byte: line-end handling does
    // not touch a CR written as a reference.
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
    if (c >= 0x7F && c <= 0x9F) return false;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    if (c >= 0xFDD0 && c <= 0xFDEF) return false;
    // Clearing the lowest bit of the low 16 catches the last two code points of every plane:
    // 0x1FFFF & 0xFFFE is 0xFFFE, so U+1FFFF is refused.
    if ((c & 0xFFFE) == 0xFFFE) return false;
    return c <= 0x10FFFF;
}

// Decodes the reference `name` (what stands between "&" and ";") into `out`; false when it is
// not one the reader takes.
bool decode_reference(std::string_view name, std::string& out) {
    if (name == "amp") {
        out += '&';
    } else if (name == "lt") {
        out += '<';
    } else if (name == "gt") {
        out += '>';
    } else if (name == "quot") {
        out += '"';
    } else if (name == "apos") {
        out += '\'';
    } else {
        // An entity name other than the five above ends here, as does a lone "#".
        if (name.size() < 2 || name[0] != '#') return false;
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        // Seven digits keep the sum within 32 bits: the largest is 0xFFFFFFF. A longer reference
        // is refused even if it only has leading zeros.
        if (digits.empty() || digits.size() > 7) return false;
        std::uint32_t value = 0;
        for (const char c : digits) {
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (hex && c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (hex && c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            }
            if (digit < 0) return false;
            // For "#x41" the value goes 4, then 4 * 16 + 4 - 3 = 65, which is "A".
            value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        }
        if (!is_taken_code_point(value)) return false;
        append_utf8(out, static_cast<char32_t>(value));  // no surrogate: is_taken_code_point refuses them
    }
    return true;
}

}  // namespace

// Looks only at the first attribute_count entries, since those after them may be left from an
// element peeked earlier. An absent attribute and one with an empty value both give an empty view.
std::string_view XmlFlatElement::value(int attribute_uri, std::string_view attribute_local) const {
    for (std::size_t i = 0; i < attribute_count; ++i)
        if (attributes[i].uri == attribute_uri && attributes[i].local == attribute_local) return attributes[i].value;
    return {};
}

namespace {

// The length of `bytes` less a UTF-8 sequence cut short at its end (checked once its rest came).
std::size_t whole_characters(std::string_view bytes) {
    const std::size_t size = bytes.size();
    // Steps back over continuation bytes to the last lead byte. With E2 82 at the end, back is 2
    // at E2, whose sequence needs 3 bytes, so the result is size - 2.
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
        const auto c = static_cast<unsigned char>(bytes[size - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        return length > back ? size - back : size;
    }
    // No lead byte within four bytes is no cut sequence but malformed text; it is counted whole so
    // that the character check meets it.
    return size;
}

}  // namespace

// Appending or erasing may move the bytes of window_, so views taken earlier no longer hold. part_
// is set anew only on success; nothing may be read after false.
bool XmlPlainReader::feed(std::string_view piece) {
    // Erasing shifts the remaining bytes to the front, so it waits until a good stretch has been
    // read instead of being done for every piece.
    if (at_ >= 4 * LOOKAHEAD_BYTES) {
        // What was read goes; the names of the open elements are kept apart.
        window_.erase(0, at_);
        // checked_ counts from the start of window_ and never lies before at_, so it drops by the
        // same amount without going below zero. flat_end_ is not shifted.
        checked_ -= at_;
        at_ = 0;
    }
    window_.append(piece);
    ceiling_.add(piece);
    // The ceiling counts the angle brackets of end tags too, so it may refuse a part that the
    // exact estimate would let pass, but not the reverse.
    if (!ceiling_.within(MAX_XML_PARSE_BYTES)) return false;
    const std::size_t whole = whole_characters(window_);
    // Only the bytes since the last check are looked at. checked_ lies on a character boundary, so
    // the check never starts inside a sequence.
    if (whole > checked_ && !is_plain_xml_text(std::string_view(window_).substr(checked_, whole - checked_)))
        return false;
    checked_ = std::max(checked_, whole);
    part_ = std::string_view(window_).substr(0, checked_);
    return true;
}

// Takes in what feed held back. A sequence still cut short now has no rest to come, so the check
// refuses it. final_ is what lets next set done_ after the root element.
bool XmlPlainReader::finish() {
    final_ = true;
    if (checked_ < window_.size() && !is_plain_xml_text(std::string_view(window_).substr(checked_))) return false;
    checked_ = window_.size();
    part_ = window_;
    return true;
}

// Runs once, so part_ must already hold the whole declaration and the first two bytes of the root
// tag. Only the exact spelling of XML_DECLARATION is skipped; any other form, or a byte order
// mark, fails at the last line.
bool XmlPlainReader::read_start() {
    started_ = true;
    at_ = part_.starts_with(XML_DECLARATION) ? XML_DECLARATION.size() : 0;
    while (at_ < part_.size() && is_space(part_[at_])) ++at_;
    return at_ + 1 < part_.size() && part_[at_] == '<' && is_name_start(part_[at_ + 1]);
}

// Each call takes one start tag, end tag or text; an empty tag reports its end in the same call.
// False may mean a refusal, a lack of bytes or that the part is done, so the result alone does not
// tell them apart.
bool XmlPlainReader::next() {
    if (done_) return false;
    if (!started_ && !read_start()) return false;
    if (depth() == 0) {
        if (!root_seen_) return read_start_tag();
        // After the root element: white space to the end, and nothing else.
        while (at_ < part_.size() && is_space(part_[at_])) ++at_;
        if (at_ < part_.size()) return false;
        // Before finish, more bytes may still come, so the call returns true without being done.
        done_ = final_;
        return true;
    }
    if (at_ >= part_.size()) return false;  // the part ends inside an element
    if (part_[at_] != '<') return read_text();
    const char after = at_ + 1 < part_.size() ? part_[at_ + 1] : '\0';
    if (after == '/') return read_end_tag();
    if (!is_name_start(after)) return false;  // comments, CDATA sections, processing instructions
    return read_start_tag();
}

// Splits a name at its colon: "w:p" gives prefix "w" and local "p". On success `at` stands after
// the name; on failure it has not moved.
bool XmlPlainReader::read_name(std::size_t& at, Name& name) const {
    const std::size_t start = at;
    std::size_t colon = std::string_view::npos;
    if (at >= part_.size() || !is_name_start(part_[at])) return false;
    ++at;
    while (at < part_.size()) {
        const char c = part_[at];
        if (is_name_char(c)) {
            ++at;
            while (at < part_.size() && is_name_char(part_[at])) ++at;
        } else if (c == ':' && colon == std::string_view::npos && at + 1 < part_.size() &&
                   is_name_start(part_[at + 1])) {
            // Only the first colon is taken, and only before a name start. For "a:b:c" the name
            // ends as "a:b", and the caller refuses the second colon as it expects white space or
            // the tag's end.
            colon = at++;
        } else {
            break;
        }
    }
    name.whole = part_.substr(start, at - start);
    if (colon == std::string_view::npos) {
        name.prefix = {};
        name.local = name.whole;
    } else {
        name.prefix = part_.substr(start, colon - start);
        name.local = part_.substr(colon + 1, at - colon - 1);
    }
    return true;
}

// Expects `at` right after the tag's name and moves it past the ">". Values go into raw_
// undecoded; references and a stray "<" are left to value_of. The former contents of raw_ are
// lost, so a caller must be done with them.
bool XmlPlainReader::read_attributes(std::size_t& at, bool& empty) {
    raw_.clear();
    const auto byte = [this](std::size_t i) { return i < part_.size() ? part_[i] : '\0'; };  // no NUL in the part
    for (;;) {
        char c = byte(at);
        if (c == '>') {
            ++at;
            empty = false;
            return true;
        }
        if (c == '/') {
            if (byte(at + 1) != '>') return false;
            at += 2;
            empty = true;
            return true;
        }
        if (!is_space(c)) return false;  // attributes stand apart by white space
        while (is_space(byte(at))) ++at;
        c = byte(at);
        // White space before the tag's end is allowed; the top of the loop handles the end.
        if (c == '>' || c == '/') continue;
        RawAttribute attribute;
        if (!read_name(at, attribute.name)) return false;
        while (is_space(byte(at))) ++at;
        if (byte(at) != '=') return false;
        ++at;
        while (is_space(byte(at))) ++at;
        const char quote = byte(at);
        if (quote != '"' && quote != '\'') return false;
        // The value runs to the same kind of quote, so the other kind may stand inside it. `at` is
        // on a quote, hence within part_, and the length cannot wrap below zero.
        const void* close = std::memchr(part_.data() + at + 1, quote, part_.size() - at - 1);
        if (close == nullptr) return false;
        const auto end = static_cast<std::size_t>(static_cast<const char*>(close) - part_.data());
        attribute.value = part_.substr(at + 1, end - at - 1);
        at = end + 1;
        // The limit also bounds the duplicate check below, which compares each attribute with all
        // earlier ones.
        if (raw_.size() == MAX_TAG_ATTRIBUTES) return false;
        for (const RawAttribute& earlier : raw_)
            if (earlier.name.whole == attribute.name.whole) return false;  // a duplicate attribute
        raw_.push_back(attribute);
    }
}

bool XmlPlainReader::decode(std::string_view raw, bool attribute, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '&') {
            const std::size_t semicolon = raw.find(';', i + 1);
            if (semicolon == std::string_view::npos || !decode_reference(raw.substr(i + 1, semicolon - i - 1), out))
                return false;
            // The loop's ++i then steps past the semicolon: in "a&lt;b" i goes from 1 to 4, and
            // reading resumes at "b".
            i = semicolon;
        } else if (attribute && c == '<') {
            return false;
        } else if (attribute && (c == '\t' || c == '\n')) {
            // Only a literal TAB or LF becomes a space; one written as "&#10;" comes through
            // decode_reference and stays.
            out += ' ';  // attribute value normalisation
        } else if (!attribute && c == ']' && raw.substr(i).starts_with("]]>")) {
            return false;
        } else {
            out += c;
        }
    }
    return true;
}

// Avoids a copy where it can: value views raw when nothing needs decoding, else scratch. It
// therefore lasts only as long as both stay unchanged.
bool XmlPlainReader::value_of(std::string_view raw, bool attribute, std::string& scratch, std::string_view& value) {
    bool plain = true;
    for (const char c : raw) {
        // A "]" needs no decoding itself, but sends the text to decode, which looks for "]]>".
        if (c == '&' || c == ']' || (attribute && (c == '<' || c == '\t' || c == '\n'))) {
            plain = false;
            break;
        }
    }
    if (plain) {
        value = raw;
        return true;
    }
    if (!decode(raw, attribute, scratch)) return false;
    value = scratch;
    return true;
}

// The id is the index in uris_, so entries must keep their places for ids given out earlier to
// stay right.
int XmlPlainReader::uri_id(std::string_view uri) {
    for (std::size_t id = 0; id < uris_.size(); ++id)
        if (uris_[id] == uri) return static_cast<int>(id);
    uris_.emplace_back(uri);
    return static_cast<int>(uris_.size() - 1);
}

// May be called only once the root's start tag was read, since an answer is kept for good. An
// unbound prefix is not kept.
int XmlPlainReader::prefix_uri(std::string_view prefix) {
    // The declarations are all the root's, so a prefix's namespace never changes once known.
    for (const auto& [known, id] : prefixes_)
        if (known == prefix) return id;
    const std::optional<std::string_view>& uri = namespaces_.uri(prefix);
    if (!uri) return UNKNOWN_NAMESPACE;
    const int id = uri_id(*uri);
    prefixes_.emplace_back(std::string(prefix), id);
    return id;
}

// Reads and checks the whole tag before at_ moves or an event goes out, so the receiver never sees
// a tag that is then refused.
bool XmlPlainReader::read_start_tag() {
    std::size_t at = at_ + 1;
    Name name;
    bool empty = false;
    if (!read_name(at, name) || !read_attributes(at, empty)) return false;
    const int depth = this->depth() + 1;
    if (depth > MAX_XML_DEPTH) return false;

    // The tag's names and values, NUL-terminated as expat hands them over.
    arena_.clear();
    offsets_.clear();
    for (const RawAttribute& attribute : raw_) {
        std::string_view value;
        if (!value_of(attribute.value, true, text_, value)) return false;
        // Offsets, not pointers, because arena_ may move as it grows. For a="1" b="2" they are 0,
        // 2, 4 and 6; attribute i has its name at pairs_[2 * i] and its value right after.
        offsets_.push_back(arena_.size());
        arena_.append(attribute.name.whole);
        arena_ += '\0';
        offsets_.push_back(arena_.size());
        arena_.append(value);
        arena_ += '\0';
    }
    pairs_.clear();
    for (const std::size_t offset : offsets_) pairs_.push_back(arena_.data() + offset);

    bool prefixed = false;
    // All declarations are taken before any prefix is looked up, as a tag may use a prefix that it
    // declares itself, even further on.
    for (std::size_t i = 0; i < raw_.size(); ++i) {
        if (is_namespace_declaration(pairs_[2 * i])) {
            // Declarations anywhere but on the root would make a prefix's namespace change.
            if (depth != 1 || namespaces_.declare(pairs_[2 * i], pairs_[2 * i + 1], depth) != nullptr) return false;
        } else {
            prefixed = prefixed || !raw_[i].name.prefix.empty();
        }
    }
    const std::optional<std::string_view>& uri = namespaces_.uri(name.prefix);
    if (!uri) return false;
    // Copied out, because the lookups below replace the answer that `uri` refers to.
    const std::string_view element_uri = *uri;
    // An attribute without a prefix is in no namespace, whatever the default one is, so it needs
    // no lookup.
    for (std::size_t i = 0; prefixed && i < raw_.size(); ++i)
        if (!is_namespace_declaration(pairs_[2 * i]) && !raw_[i].name.prefix.empty() &&
            !namespaces_.uri(raw_[i].name.prefix))
            return false;

    at_ = at;
    root_seen_ = true;
    open_.emplace_back(name.whole);
    events_.start_element(XmlStartTag{element_uri, name.local, depth,
                                      XmlAttributes(pairs_.data(), static_cast<int>(pairs_.size()), namespaces_)});
    if (empty) close_element();
    return true;
}

// The order counts: the event goes out while the element's declarations still hold, and the name
// is popped last because both calls before it need the element's depth.
void XmlPlainReader::close_element() {
    events_.end_element(depth());
    namespaces_.end(depth());
    open_.pop_back();
}

bool XmlPlainReader::read_end_tag(std::size_t& at, std::string_view expected) const {
    at += 2;  // "</"
    // substr throws when its start lies past the end, so a part cut inside "</" must be caught
    // first.
    if (at > part_.size()) return false;
    // The name as written, followed by no more of a name: only white space and ">" may follow.
    if (part_.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    while (at < part_.size() && is_space(part_[at])) ++at;
    if (at >= part_.size() || part_[at] != '>') return false;
    ++at;
    return true;
}

bool XmlPlainReader::read_end_tag() {
    std::size_t at = at_;
    // Compared with the prefix as written: an element opened as "w:p" closes only with "w:p".
    if (open_.empty() || !read_end_tag(at, open_.back())) return false;
    at_ = at;
    close_element();
    return true;
}

// A text is reported whole or not at all: without a "<" in part_ more of it may still come, so
// nothing is taken.
bool XmlPlainReader::read_text() {
    const void* less = std::memchr(part_.data() + at_, '<', part_.size() - at_);
    if (less == nullptr) return false;  // the part ends inside an element
    const auto end = static_cast<std::size_t>(static_cast<const char*>(less) - part_.data());
    std::string_view value;
    if (!value_of(part_.substr(at_, end - at_), false, text_, value)) return false;
    at_ = end;
    if (!value.empty()) events_.text(value, depth());
    return true;
}

// Reads an element with at most one child, which holds only text, in one go: <c
// r="A1"><v>5</v></c> gives attribute r, child v and child_text "5". nullptr says only that the
// element has another shape or is not all there; next may still read it. The result holds until
// the next read or feed.
const XmlFlatElement* XmlPlainReader::peek_flat_element() {
    const auto byte = [this](std::size_t i) { return i < part_.size() ? part_[i] : '\0'; };
    if (depth() == 0 || depth() + 2 > MAX_XML_DEPTH || byte(at_) != '<' || !is_name_start(byte(at_ + 1)))
        return nullptr;
    std::size_t at = at_ + 1;
    Name name;
    bool empty = false;
    if (!read_name(at, name) || !read_attributes(at, empty) || raw_.size() > XmlFlatElement::MAX_ATTRIBUTES)
        return nullptr;
    flat_.uri = prefix_uri(name.prefix);
    if (flat_.uri == UNKNOWN_NAMESPACE) return nullptr;
    flat_.local = name.local;
    flat_.attribute_count = raw_.size();
    for (std::size_t i = 0; i < raw_.size(); ++i) {
        const RawAttribute& raw = raw_[i];
        // Left to read_start_tag, which refuses declarations below the root.
        if (raw.name.prefix == "xmlns" || raw.name.whole == "xmlns") return nullptr;
        XmlPlainAttribute& attribute = flat_.attributes[i];
        attribute.uri = raw.name.prefix.empty() ? NO_NAMESPACE : prefix_uri(raw.name.prefix);
        if (attribute.uri == UNKNOWN_NAMESPACE) return nullptr;
        attribute.local = raw.name.local;
        // Each attribute decodes into a scratch string of its own, so that one value does not
        // overwrite another.
        if (!value_of(raw.value, true, flat_scratch_[i], attribute.value)) return nullptr;
    }
    flat_.has_child = false;
    flat_.child_uri = NO_NAMESPACE;
    flat_.child_local = {};
    flat_.child_text = {};
    if (!empty) {
        if (byte(at) != '<') return nullptr;  // text beside a child, or a part cut short
        if (byte(at + 1) != '/') {
            // The one child: its tag read and checked as read_start_tag would, then its text.
            ++at;
            Name child;
            bool child_empty = false;
            // This overwrites raw_; the outer element's attributes are already in flat_.
            if (!read_name(at, child) || !read_attributes(at, child_empty)) return nullptr;
            flat_.child_uri = prefix_uri(child.prefix);
            if (flat_.child_uri == UNKNOWN_NAMESPACE) return nullptr;
            // The child's attributes are not handed out, but still checked, so that a tag next
            // would refuse is not accepted here.
            for (const RawAttribute& raw : raw_) {
                std::string_view ignored;
                if (raw.name.prefix == "xmlns" || raw.name.whole == "xmlns" ||
                    (!raw.name.prefix.empty() && prefix_uri(raw.name.prefix) == UNKNOWN_NAMESPACE) ||
                    !value_of(raw.value, true, flat_scratch_.back(), ignored))
                    return nullptr;
            }
            flat_.has_child = true;
            flat_.child_local = child.local;
            if (!child_empty) {
                const void* less = std::memchr(part_.data() + at, '<', part_.size() - at);
                if (less == nullptr) return nullptr;
                const auto end = static_cast<std::size_t>(static_cast<const char*>(less) - part_.data());
                // A decoded text lives in text_, which next uses as well.
                if (!value_of(part_.substr(at, end - at), false, text_, flat_.child_text)) return nullptr;
                at = end;
                if (byte(at + 1) != '/' || !read_end_tag(at, child.whole)) return nullptr;
            }
            if (byte(at) != '<' || byte(at + 1) != '/') return nullptr;  // a second child, or text after one
        }
        if (!read_end_tag(at, name.whole)) return nullptr;
    }
    // at_ still stands at the element's start, so next would read it again unless at_ is moved to
    // this end.
    flat_end_ = at;
    return &flat_;
}

}  // namespace quorvane
