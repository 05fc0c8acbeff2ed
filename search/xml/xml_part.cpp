// The pugixml wrapper: the only place that parses XML, and small helpers over its trees.
#include "search/xml/xml_part.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "base/read_failure.hpp"
#include "base/unicode_text.hpp"

namespace quorvane {

namespace {

// Depth of the deepest element, found without recursion.
int deepest_nesting(const pugi::xml_node& root) {
    int deepest = 0;
    std::vector<std::pair<pugi::xml_node, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > deepest) deepest = depth;
        if (deepest > MAX_XML_DEPTH) break;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element) pending.emplace_back(child, depth + 1);
    }
    return deepest;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// pugixml's records on 64-bit systems: a node is eight pointers, an attribute five.
constexpr std::uint64_t NODE_BYTES = 64;
constexpr std::uint64_t ATTRIBUTE_BYTES = 40;

void XmlParseBound::add(std::string_view bytes) {
    if (bytes.empty()) return;
    // Every element or CDATA section starts with "<" not followed by "/"; every text run starts
    // right after a ">" with a byte other than "<"; every attribute needs a "=". Counting bytes
    // this way can overcount (a "=" in text) but never undercount, however the markup is built.
    // Each byte is looked at with the one after it, without branches, and counted in byte-wide
    // sums over runs of 255 bytes (a byte adds at most one to each), so that the loop runs
    // over many bytes at once.
    const auto node_starts = [](unsigned char current, unsigned char next) -> unsigned char {
        return static_cast<unsigned char>(((current == '<') & (next != '/')) | ((current == '>') & (next != '<')));
    };
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::uint64_t nodes = node_starts(static_cast<unsigned char>(last_), data[0]);
    std::uint64_t attributes = 0;
    for (std::size_t run = 0; run + 1 < size; run += 255) {
        const std::size_t end = std::min(run + 255, size - 1);
        unsigned char run_nodes = 0;
        unsigned char run_attributes = 0;
        for (std::size_t i = run; i < end; ++i) {
            run_nodes = static_cast<unsigned char>(run_nodes + node_starts(data[i], data[i + 1]));
            run_attributes = static_cast<unsigned char>(run_attributes + (data[i] == '='));
        }
        nodes += run_nodes;
        attributes += run_attributes;
    }
    attributes += static_cast<std::uint64_t>(data[size - 1] == '=');
    size_ += size;
    nodes_ += nodes;
    attributes_ += attributes;
    last_ = static_cast<char>(data[size - 1]);
}

std::uint64_t XmlParseBound::settled() const { return size_ + nodes_ * NODE_BYTES + attributes_ * ATTRIBUTE_BYTES; }

std::uint64_t XmlParseBound::total() const {
    // A "<" at the very end starts a node of its own.
    return settled() + (last_ == '<' ? NODE_BYTES : 0);
}

std::uint64_t xml_parse_bytes_bound(std::string_view bytes) {
    XmlParseBound bound;
    bound.add(bytes);
    return bound.total();
}

pugi::xml_document parse_xml_part(std::string_view bytes, std::string_view part_name) {
    if (xml_parse_bytes_bound(bytes) > MAX_XML_PARSE_BYTES)
        throw ReadFailure(ProblemKind::over_limit, std::string(part_name) + ": would take more than " +
                                                       std::to_string(MAX_XML_PARSE_BYTES >> 20) +
                                                       " MiB of memory to parse");
    pugi::xml_document document;
    // parse_default leaves DOCTYPE unprocessed and decodes only predefined entities and
    // character references; a custom entity such as "&lol9;" stays as literal text.
    const pugi::xml_parse_result result = document.load_buffer(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_auto);
    if (!result)
        throw std::runtime_error(std::string(part_name) + ": XML error at offset " + std::to_string(result.offset) +
                                 ": " + result.description());
    if (deepest_nesting(document) > MAX_XML_DEPTH)
        throw ReadFailure(ProblemKind::over_limit,
                          std::string(part_name) + ": elements nested deeper than " + std::to_string(MAX_XML_DEPTH));
    return document;
}

std::string_view local_name(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child_named(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && local_name(child) == local) return child;
    return {};
}

std::string_view attribute_value(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const std::string_view name = attribute.name();
        const std::size_t colon = name.find(':');
        const std::string_view bare = colon == std::string_view::npos ? name : name.substr(colon + 1);
        if (bare == local) return attribute.value();
    }
    return {};
}

std::string decode_office_escapes(std::string_view text) {
    if (text.find("_x") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '_' && pos + 7 <= text.size() && text[pos + 1] == 'x' && text[pos + 6] == '_') {
            int value = 0;
            bool hex = true;
            for (std::size_t i = pos + 2; i < pos + 6; ++i) {
                const int digit = hex_value(text[i]);
                if (digit < 0) {
                    hex = false;
                    break;
                }
                value = value * 16 + digit;
            }
            // Surrogate halves cannot stand alone in UTF-8; such an escape is kept as written.
            if (hex && !(value >= 0xD800 && value <= 0xDFFF)) {
                append_utf8(out, static_cast<char32_t>(value));
                pos += 7;
                continue;
            }
        }
        out += text[pos++];
    }
    return out;
}

}  // namespace quorvane
