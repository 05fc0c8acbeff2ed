// The expat wrapper: the only place that calls expat. Parts are parsed as their bytes arrive.
#include "search/xml/xml_stream.hpp"

// Debian's expat is built with DTD support; its header declares the entity expansion controls
// only when XML_DTD is defined.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/read_failure.hpp"
#include "search/library_versions.hpp"
#include "search/xml/xml_namespaces.hpp"
#include "search/xml/xml_part.hpp"
#include "search/zip/zip_archive.hpp"

namespace quorvane {

namespace {

// The most expat may grow what it reads through entities, as a factor of the part's own bytes.
// Nothing is expanded in text (see on_default), so only predefined entities count in a sound
// part, and they never pass 1.25 ("&lt;" is four bytes that give one). Past this factor the
// parse ends before an attribute value that references a declared entity can grow large.
constexpr float MAX_AMPLIFICATION = 1.5f;
constexpr unsigned long long AMPLIFICATION_CHECKED_FROM = 64u << 10;  // bytes read and expanded

// The largest piece handed to expat at once (its length is an int).
constexpr std::size_t MAX_PIECE_BYTES = 64u << 20;

// A name as written: its prefix ("" when it has none) and its local part.
struct QualifiedName {
    std::string_view prefix;
    std::string_view local;
};

// The first ":" of `name`, or its end. Names are short: a plain loop beats a library call.
const char* colon_or_end(const char* name) {
    while (*name != '\0' && *name != ':') ++name;
    return name;
}

QualifiedName split_qualified(const char* name) {
    const char* colon = colon_or_end(name);
    if (*colon == '\0') return {{}, std::string_view(name, static_cast<std::size_t>(colon - name))};
    return {std::string_view(name, static_cast<std::size_t>(colon - name)), std::string_view(colon + 1)};
}

// True when the NUL-terminated `text` equals `expected` (without measuring `text` first).
bool equals(const char* text, std::string_view expected) {
    for (const char c : expected) {
        if (*text != c) return false;
        ++text;
    }
    return *text == '\0';
}

// True when the name `name`, as written, has the local name `local` ("r:id" and "id" for "id").
bool has_local_name(const char* name, std::string_view local) {
    if (equals(name, local)) return true;
    const char* colon = colon_or_end(name);
    return *colon == ':' && equals(colon + 1, local);
}

// True for the references that need no DTD: "&amp;" "&lt;" "&gt;" "&apos;" "&quot;" and
// character references; `name` is what stands between "&" and ";".
bool needs_no_declaration(std::string_view name) {
    return name.starts_with('#') || name == "amp" || name == "lt" || name == "gt" || name == "apos" || name == "quot";
}

struct ParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

std::string_view XmlAttributes::value(std::string_view local) const {
    for (int i = 0; i + 1 < count_; i += 2)
        if (has_local_name(pairs_[i], local) && !is_namespace_declaration(pairs_[i])) return pairs_[i + 1];
    return {};
}

std::string_view XmlAttributes::value(std::string_view uri, std::string_view local) const {
    for (int i = 0; i + 1 < count_; i += 2) {
        if (is_namespace_declaration(pairs_[i])) continue;
        const QualifiedName name = split_qualified(pairs_[i]);
        if (name.local != local) continue;
        // An attribute without a prefix is in no namespace, whatever the default namespace.
        const std::string_view attribute_uri =
            name.prefix.empty() ? std::string_view() : namespaces_.uri(name.prefix).value_or("");
        if (attribute_uri == uri) return pairs_[i + 1];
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
    XmlNamespaces namespaces;

    std::runtime_error error(const std::string& cause) const { return std::runtime_error(part_name + ": " + cause); }
    ReadFailure bound_error(const std::string& cause) const {
        return ReadFailure(ProblemKind::over_limit, part_name + ": " + cause);
    }

    // An error in the XML at the parser's current place, worded as expat words its own.
    std::runtime_error xml_error(const std::string& cause) const {
        const XML_Parser p = parser.get();
        return error("XML error at line " + std::to_string(XML_GetCurrentLineNumber(p)) + ", column " +
                     std::to_string(XML_GetCurrentColumnNumber(p)) + ": " + cause);
    }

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

    void start(const char* name, const char** attributes) {
        if (++depth > MAX_XML_DEPTH) throw bound_error("elements nested deeper than " + std::to_string(MAX_XML_DEPTH));
        if (entities_declared) refuse_declared_entities_in_tag();
        const int count = XML_GetSpecifiedAttributeCount(parser.get());
        // The tag's own declarations first: they are in scope for all its names.
        bool prefixed = false;  // an attribute other than a declaration has a prefix
        for (int i = 0; i + 1 < count; i += 2) {
            const char* attribute = attributes[i];
            if (is_namespace_declaration(attribute)) {
                if (const char* cause = namespaces.declare(attribute, attributes[i + 1], depth)) throw xml_error(cause);
            } else if (!prefixed) {
                prefixed = *colon_or_end(attribute) == ':';
            }
        }
        const QualifiedName element = split_qualified(name);
        const std::optional<std::string_view>& uri = namespaces.uri(element.prefix);
        if (!uri) throw xml_error("unbound prefix");
        const std::string_view element_uri = *uri;  // before the attributes' prefixes are looked up
        // Every prefix of the tag must be bound, as in a parse that resolves all names.
        for (int i = 0; prefixed && i + 1 < count; i += 2) {
            if (is_namespace_declaration(attributes[i]) || *colon_or_end(attributes[i]) == '\0') continue;
            if (!namespaces.uri(split_qualified(attributes[i]).prefix)) throw xml_error("unbound prefix");
        }
        events.start_element(
            XmlStartTag{element_uri, element.local, depth, XmlAttributes(attributes, count, namespaces)});
    }

    void end() {
        events.end_element(depth);
        namespaces.end(depth);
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
            throw bound_error("would take more than " + std::to_string(MAX_XML_PARSE_BYTES >> 20) +
                              " MiB of memory to parse");
        }
        const XML_Status status = XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), final);
        if (failure) {
            ended = true;
            std::rethrow_exception(failure);
        }
        if (status != XML_STATUS_OK) {
            ended = true;
            throw xml_error(XML_ErrorString(XML_GetErrorCode(parser.get())));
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
    state_->parser.reset(XML_ParserCreate(nullptr));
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

std::string expat_version() {
    const XML_Expat_Version version = XML_ExpatVersionInfo();
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.micro);
}

}  // namespace quorvane
