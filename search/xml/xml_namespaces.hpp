// The namespace prefixes in scope while an XML part is read: declarations checked as XML demands, prefixes looked up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// The namespace names that XML reserves for the "xml" and "xmlns" prefixes.
inline constexpr std::string_view XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view XMLNS_NAMESPACE = "http://www.w3.org/2000/xmlns/";

// True for the attribute names that declare namespaces ("xmlns", "xmlns:p"); `name` is
// NUL-terminated.
bool is_namespace_declaration(const char* name);

// The namespace prefixes in scope at the current start tag, from the declarations of the open
// elements. A parser could resolve names itself, but it then builds a "URI + local name" string
// for every element and attribute name of the part, which costs a quarter of the parse of a
// large document; here a prefix is looked up only where asked, and the last answer is kept.
class XmlNamespaces {
public:
    // Takes a namespace declaration of the start tag at `depth`: `name` is "xmlns" or
    // "xmlns:prefix" (NUL-terminated). Returns the cause when the declaration is not allowed in
    // XML, nullptr when it was taken.
    const char* declare(const char* name, std::string_view uri, int depth);

    // Drops the declarations of the element at `depth`, which ends.
    void end(int depth);

    // The namespace URI bound to `prefix`; for "" the default namespace ("" when there is none).
    // Empty when the prefix is not bound. The answer stays valid until the next call or declaration.
    const std::optional<std::string_view>& uri(std::string_view prefix) const;

private:
    const std::optional<std::string_view>& look_up(std::string_view prefix) const;

    struct Binding {
        std::string prefix;  // "" for the default namespace
        std::string uri;     // "" takes a default namespace back to none
        int depth;
    };
    std::vector<Binding> bindings_;
    std::uint64_t generation_ = 1;  // changes whenever bindings_ does
    mutable std::uint64_t cached_generation_ = 0;
    mutable std::string cached_prefix_;
    mutable std::optional<std::string_view> cached_uri_;
};

}  // namespace quorvane
