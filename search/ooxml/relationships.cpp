// Reading relationship parts and resolving their targets to archive entry names.
#include "search/ooxml/relationships.hpp"

#include "search/xml/xml_part.hpp"

namespace quorvane {

namespace {

// Finds which archive parts belong to a given part. The name of a source part leads to its
// relationships part, whose XML is read into a list with an index by id, and targets inside the
// package are resolved to plain entry names on the way. Callers then look up one relationship by
// id or several by type, and the package's own relationships, those of the empty source name, lead
// to the main document part.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns each complete %XX into its byte: "%20" gives 2 * 16 + 0 = 32, a space. A percent sign
// without two hex digits after it is kept as it stands.
std::string percent_decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_digit(text[i + 1]);
            const int low = hex_digit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty name, standing for the package
// itself, gives "_rels/.rels".
std::string relationships_part_of(std::string_view source_part) {
    const std::size_t slash = source_part.find_last_of('/');
    if (slash == std::string_view::npos) return "_rels/" + std::string(source_part) + ".rels";
    return std::string(source_part.substr(0, slash + 1)) + "_rels/" + std::string(source_part.substr(slash + 1)) +
           ".rels";
}

// Builds the name on a stack of folder segments. From "xl/worksheets/sheet1.xml", the target
// "../comments1.xml" starts with "xl" and "worksheets", ".." removes the latter, and the result is
// "xl/comments1.xml". A target with a leading slash starts from an empty stack. The result has no
// leading slash; nullopt means that the target names no part inside the archive.
std::optional<std::string> resolve_target(std::string_view source_part, std::string_view target) {
    std::string decoded = percent_decoded(target);
    // Drop a fragment or query: they name places inside the part, not the part.
    if (const std::size_t cut = decoded.find_first_of("#?"); cut != std::string::npos) decoded.resize(cut);
    if (decoded.empty()) return std::nullopt;

    std::vector<std::string> segments;
    if (decoded.front() != '/') {
        // Relative to the folder of the source part.
        std::string_view folder = source_part;
        const std::size_t slash = folder.find_last_of('/');
        folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash);
        std::size_t start = 0;
        while (start < folder.size()) {
            // find gives npos after the last slash; the minimum turns that into the end of the
            // text.
            const std::size_t end = std::min(folder.find('/', start), folder.size());
            if (end > start) segments.emplace_back(folder.substr(start, end - start));
            start = end + 1;
        }
    }
    std::size_t start = 0;
    // Start may equal the size, as after a trailing slash; substr then yields an empty segment,
    // which is skipped.
    while (start <= decoded.size()) {
        const std::size_t end = std::min(decoded.find('/', start), decoded.size());
        const std::string segment = decoded.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty()) return std::nullopt;  // leaves the archive
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    // A target such as "/" leaves no segment and so names no part.
    if (segments.empty()) return std::nullopt;
    std::string part;
    for (const std::string& segment : segments) {
        if (!part.empty()) part += '/';
        part += segment;
    }
    return part;
}

// A part without a relationships part gets an empty result, not an error. External relationships
// and targets that cannot be resolved are still listed, but without a resolved name, so
// target_part must be tested before use.
Relationships Relationships::read_for(const ZipArchive& archive, std::string_view source_part) {
    Relationships result;
    const std::string rels_part = relationships_part_of(source_part);
    const std::optional<std::string> bytes = archive.read_if_present(rels_part);
    if (!bytes) return result;
    const pugi::xml_document document = parse_xml_part(*bytes, rels_part);
    const pugi::xml_node root = document.document_element();
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || local_name(node) != "Relationship") continue;
        Relationship relationship;
        relationship.id = attribute_value(node, "Id");
        relationship.type = attribute_value(node, "Type");
        const bool external = attribute_value(node, "TargetMode") == "External";
        if (!external)
            relationship.target_part = resolve_target(source_part, attribute_value(node, "Target")).value_or("");
        // The index is the position the next push_back fills, so this must run before it, and
        // before the move empties the id. For a duplicate id try_emplace keeps the first entry;
        // the later one is reachable only through of_type.
        result.index_by_id_.try_emplace(relationship.id, result.relationships_.size());
        result.relationships_.push_back(std::move(relationship));
    }
    return result;
}

// The pointer refers into this object's list and must not outlive it; an unknown id gives null.
const Relationship* Relationships::find(std::string_view id) const {
    const auto found = index_by_id_.find(std::string(id));
    return found == index_by_id_.end() ? nullptr : &relationships_[found->second];
}

std::vector<const Relationship*> Relationships::of_type(std::string_view type_suffix) const {
    std::vector<const Relationship*> found;
    for (const Relationship& relationship : relationships_) {
        const std::string_view type = relationship.type;
        // Matches the whole last segment of the type: "comments" fits a type ending in "/comments"
        // but not one ending in "/xcomments". The strict size test guarantees a character before
        // the suffix to compare with the slash.
        if (type.size() > type_suffix.size() && type.substr(type.size() - type_suffix.size()) == type_suffix &&
            type[type.size() - type_suffix.size() - 1] == '/')
            found.push_back(&relationship);
    }
    return found;
}

std::string main_part_name(const ZipArchive& archive, std::string_view usual_name,
                           const std::function<bool(const std::string&)>& accept) {
    // Takes the first officeDocument target that is resolved and passes `accept`; an empty
    // `accept` lets any through. The fallback `usual_name` is returned without being tested or
    // looked up in the archive.
    const Relationships package = Relationships::read_for(archive, "");
    for (const Relationship* relationship : package.of_type("officeDocument"))
        if (!relationship->target_part.empty() && (!accept || accept(relationship->target_part)))
            return relationship->target_part;
    return std::string(usual_name);
}

}  // namespace quorvane
