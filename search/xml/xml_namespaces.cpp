// Namespace declarations and prefix look-ups, shared by the expat wrapper and the plain XML reader.
#include "search/xml/xml_namespaces.hpp"

#include <cstring>

namespace quorvane {

// Keeps the namespace bindings in scope as a stack, innermost last, and resolves prefixes from its
// top down. A caller passes declare only names that is_namespace_declaration accepts, before
// looking up names that depend on them, and calls end with the same depth when the element closes.
// Both changes advance generation_, which makes the one cached look-up stale.
bool is_namespace_declaration(const char* name) {
    return name[0] == 'x' && std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}

const char* XmlNamespaces::declare(const char* name, std::string_view uri, int depth) {
    const std::string_view prefix = name[5] == ':' ? std::string_view(name + 6) : std::string_view();
    if (prefix == "xmlns") return "reserved prefix (xmlns) must not be declared or undeclared";
    // Fails when just one side holds: "xml" bound elsewhere, or another prefix bound to the xml
    // namespace.
    if ((prefix == "xml") != (uri == XML_NAMESPACE))
        return "reserved prefix (xml) must not be undeclared or bound to another namespace name";
    if (uri == XMLNS_NAMESPACE) return "prefix must not be bound to one of the reserved namespace names";
    // An empty URI is allowed for the default namespace alone; its binding then hides an outer
    // default.
    if (!prefix.empty() && uri.empty()) return "must not undeclare prefix";
    bindings_.push_back(Binding{std::string(prefix), std::string(uri), depth});
    ++generation_;
    return nullptr;
}

void XmlNamespaces::end(int depth) {
    // Stops at the first other depth, so elements must end innermost first.
    while (!bindings_.empty() && bindings_.back().depth == depth) {
        bindings_.pop_back();
        ++generation_;
    }
}

const std::optional<std::string_view>& XmlNamespaces::uri(std::string_view prefix) const {
    if (cached_generation_ == generation_ && prefix == cached_prefix_) return cached_uri_;
    // "xml:space" and "xml:lang" come between names of another prefix: kept out of the cache.
    static const std::optional<std::string_view> xml_namespace = XML_NAMESPACE;
    if (prefix == "xml") return xml_namespace;
    return look_up(prefix);
}

// The returned reference is to cached_uri_, which the next uncached look-up overwrites.
const std::optional<std::string_view>& XmlNamespaces::look_up(std::string_view prefix) const {
    std::optional<std::string_view> found;
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
        if (it->prefix == prefix) {
            found = std::string_view(it->uri);
            break;
        }
    }
    // Without a default declaration, an unprefixed name gets an empty URI; an undeclared prefix
    // stays nullopt, and that is cached too.
    if (!found && prefix.empty()) found = std::string_view();
    cached_prefix_.assign(prefix);
    cached_uri_ = found;
    cached_generation_ = generation_;
    return cached_uri_;
}

}  // namespace quorvane
