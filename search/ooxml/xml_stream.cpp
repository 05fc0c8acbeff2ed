// The expat wrapper: the only place that calls expat. Parts are parsed as their bytes arrive.
#include "search/ooxml/xml_stream.hpp"

// Debian's expat is built with DTD support; its header declares the entity expansion controls
// only when XML_DTD is defined.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "search/ooxml/xml_part.hpp"
#include "search/ooxml/zip_archive.hpp"

namespace quorvane {

namespace {

// Stands between a namespace URI and a local name in the names expat hands over. U+0001 can
// occur in no XML 1.0 name or URI, so the split is never ambiguous.
constexpr char NAMESPACE_SEPARATOR = '\x01';

// The most expat may grow what it reads through entities, as a factor of the part's own bytes.
// Nothing is expanded in text (see on_default), so only predefined entities count in a sound
// part, and they never pass 1.25 ("&lt;" is four bytes that give one). Past this factor the
// parse ends before an attribute value that references a declared entity can grow large.
constexpr float MAX_AMPLIFICATION = 1.5f;
constexpr unsigned long long AMPLIFICATION_CHECKED_FROM = 64u << 10;  // bytes read and expanded

// The largest piece handed to expat at once (its length is an int).
constexpr std::size_t MAX_PIECE_BYTES = 64u << 20;

struct NameParts {
    std::string_view uri;
    std::string_view local;
};

NameParts split_name(const char* name) {
    const std::string_view full(name);
    const std::size_t cut = full.rfind(NAMESPACE_SEPARATOR);
    if (cut == std::string_view::npos) return {{}, full};
    return {full.substr(0, cut), full.substr(cut + 1)};
}

// True for the references that need no DTD: "&amp;" "&lt;" "&gt;" "&apos;" "&quot;" and
// character references; `name` is what stands between "&" and ";".
bool needs_no_declaration(std::string_view name) {
    return name.starts_with('#') || name == "amp" || name == "lt" || name == "gt" || name == "apos" || name == "quot";
}

// True when the name `name` (as expat gives it) has the local name `local`.
bool has_local_name(const char* name, std::string_view local) {
    // Most attributes have no namespace: their name is the local name itself.
    if (std::strncmp(name, local.data(), local.size()) == 0 && name[local.size()] == '\0') return true;
    const char* separator = std::strrchr(name, NAMESPACE_SEPARATOR);
    return separator != nullptr && std::string_view(separator + 1) == local;
}

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::string_view XmlAttributes::value(std::string_view local) const {
    for (int i = 0; i + 1 < count_; i += 2)
        if (has_local_name(pairs_[i], local)) return pairs_[i + 1];
    return {};
}

std::string_view XmlAttributes::value(std::string_view uri, std::string_view local) const {
    for (int i = 0; i + 1 < count_; i += 2) {
        const NameParts name = split_name(pairs_[i]);
        if (name.local == local && name.uri == uri) return pairs_[i + 1];
    }
    return {};
}

struct XmlStreamParser::State {
    State(std::string_view part, XmlEvents& handler) : part_name(part), events(handler) {}

    std::string part_name;
    XmlEvents& events;
    std::unique_ptr<XML_ParserStruct, ParserFree> parser;
    int depth = 0;               // of the innermost open element
    XmlParseBound bound;         // what a tree of the bytes so far would cost
    std::exception_ptr failure;  // what a callback threw; the parse stopped there
    bool ended = false;          // a failure or the end of the part was met: no more input
    bool entities_declared = false;
    bool capturing_tag = false;  // the default handler collects the raw start tag into `tag`
    std::string tag;
    std::string last_uri;  // the namespace of the last element name that had one

    std::runtime_error error(const std::string& cause) const { return std::runtime_error(part_name + ": " + cause); }

    // Runs a callback's work; an exception is kept for `parse` to rethrow and stops the parser,
    // since no exception may cross expat's C frames.
    template <typename Work>
    void guard(Work&& work) noexcept {
        if (failure) return;  // expat may still deliver a few events after a stop
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
            XML_StopParser(parser.get(), XML_FALSE);
        }
    }

    // Splits an element name. Nearly all elements of a part share a namespace or two, so the
    // name is first compared with the last URI met instead of being scanned for its end.
    NameParts split_element_name(const char* name) {
        const std::size_t length = last_uri.size();
        if (length != 0 && std::strncmp(name, last_uri.data(), length) == 0 && name[length] == NAMESPACE_SEPARATOR)
            return {std::string_view(name, length), std::string_view(name + length + 1)};
        const NameParts parts = split_name(name);
        if (!parts.uri.empty()) last_uri.assign(parts.uri);
        return parts;
    }

    void start(const char* name, const char** attributes) {
        if (++depth > MAX_XML_DEPTH) throw error("elements nested deeper than " + std::to_string(MAX_XML_DEPTH));
        if (entities_declared) refuse_declared_entities_in_tag();
        const NameParts parts = split_element_name(name);
        events.start_element(XmlStartTag{parts.uri, parts.local, depth,
                                         XmlAttributes(attributes, XML_GetSpecifiedAttributeCount(parser.get()))});
    }

    void end() {
        events.end_element(depth);
        --depth;
    }

    // expat expands an entity referenced in an attribute value before the start tag reaches
    // us; once the part has declared entities, each start tag is checked as written, and a
    // reference to anything but a predefined entity or a character ends the parse.
    void refuse_declared_entities_in_tag() {
        tag.clear();
        capturing_tag = true;
        XML_DefaultCurrent(parser.get());
        capturing_tag = false;
        for (std::size_t at = tag.find('&'); at != std::string::npos; at = tag.find('&', at + 1)) {
            const std::size_t end = tag.find(';', at);
            const std::string_view name = std::string_view(tag).substr(at + 1, end - at - 1);
            if (!needs_no_declaration(name))
                throw error("an attribute refers to the entity \"" + std::string(name) + "\" that the part declares");
        }
    }

    void parse(std::string_view bytes, bool final) {
        if (ended) throw error("the parse has ended");
        bound.add(bytes);
        if ((final ? bound.total() : bound.settled()) > MAX_XML_PARSE_BYTES) {
            ended = true;
            throw error("would take more than " + std::to_string(MAX_XML_PARSE_BYTES >> 20) +
                        " MiB of memory to parse");
        }
        const XML_Status status = XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), final);
        if (failure) {
            ended = true;
            std::rethrow_exception(failure);
        }
        if (status != XML_STATUS_OK) {
            ended = true;
            const XML_Parser p = parser.get();
            throw error("XML error at line " + std::to_string(XML_GetCurrentLineNumber(p)) + ", column " +
                        std::to_string(XML_GetCurrentColumnNumber(p)) + ": " + XML_ErrorString(XML_GetErrorCode(p)));
        }
        if (final) ended = true;
    }

    // The callbacks expat calls, with the state as their user data.
    static void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
        State& state = *static_cast<State*>(data);
        state.guard([&] { state.start(name, attributes); });
    }

    static void on_end(void* data, const XML_Char* /*name*/) {
        State& state = *static_cast<State*>(data);
        state.guard([&] { state.end(); });
    }

    static void on_text(void* data, const XML_Char* text, int length) {
        State& state = *static_cast<State*>(data);
        state.guard([&] {
            if (state.depth > 0)
                state.events.text(std::string_view(text, static_cast<std::size_t>(length)), state.depth);
        });
    }

    // Gets what no other handler takes. Having a default handler makes expat hand over each
    // reference to a declared entity in text as written instead of expanding it; such a
    // reference stays literal text, as the tree parser leaves it. Comments, processing
    // instructions and the DTD come here as well and are dropped.
    static void on_default(void* data, const XML_Char* text, int length) {
        State& state = *static_cast<State*>(data);
        const std::string_view piece(text, static_cast<std::size_t>(length));
        if (state.capturing_tag) {
            state.tag.append(piece);
            return;
        }
        state.guard([&] {
            if (state.depth > 0 && piece.starts_with('&')) state.events.text(piece, state.depth);
        });
    }

    static void on_entity_declaration(void* data, const XML_Char* /*name*/, int is_parameter_entity,
                                      const XML_Char* /*value*/, int /*value_length*/, const XML_Char* /*base*/,
                                      const XML_Char* /*system_id*/, const XML_Char* /*public_id*/,
                                      const XML_Char* /*notation*/) {
        if (!is_parameter_entity) static_cast<State*>(data)->entities_declared = true;
    }
};

XmlStreamParser::XmlStreamParser(std::string_view part_name, XmlEvents& events)
    : state_(std::make_unique<State>(part_name, events)) {
    state_->parser.reset(XML_ParserCreateNS(nullptr, NAMESPACE_SEPARATOR));
    const XML_Parser parser = state_->parser.get();
    if (parser == nullptr) throw std::runtime_error(std::string(part_name) + ": cannot create an XML parser");
    XML_SetUserData(parser, state_.get());
    XML_SetElementHandler(parser, State::on_start, State::on_end);
    XML_SetCharacterDataHandler(parser, State::on_text);
    XML_SetDefaultHandler(parser, State::on_default);
    XML_SetEntityDeclHandler(parser, State::on_entity_declaration);
    // No external entity handler is set: an external entity is never loaded. External DTD
    // subsets and parameter entities are never read either.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, MAX_AMPLIFICATION);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, AMPLIFICATION_CHECKED_FROM);
}

XmlStreamParser::~XmlStreamParser() = default;

void XmlStreamParser::feed(std::string_view bytes) {
    do {
        const std::size_t size = std::min(bytes.size(), MAX_PIECE_BYTES);
        state_->parse(bytes.substr(0, size), false);
        bytes.remove_prefix(size);
    } while (!bytes.empty());
}

void XmlStreamParser::finish() { state_->parse({}, true); }

void stream_xml_part(const ZipArchive& archive, std::string_view part, XmlEvents& events) {
    XmlStreamParser parser(part, events);
    archive.read_chunks(part, [&parser](std::string_view chunk) { parser.feed(chunk); });
    parser.finish();
}

void stream_xml_bytes(std::string_view bytes, std::string_view part_name, XmlEvents& events) {
    XmlStreamParser parser(part_name, events);
    parser.feed(bytes);
    parser.finish();
}

}  // namespace quorvane
