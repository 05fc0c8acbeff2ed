// Walking a word-processing document's body into its paragraph list, without recursion.
#include "search/docx_paragraphs.hpp"

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "search/ooxml/xml_part.hpp"

namespace quorvane {

namespace {

// The namespaces whose elements the walk tells apart; every other one is only walked through.
enum class Namespace { other, word, markup_compatibility };

Namespace namespace_of_uri(std::string_view uri) {
    if (uri == "http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
        uri == "http://purl.oclc.org/ooxml/wordprocessingml/main")
        return Namespace::word;
    if (uri == "http://schemas.openxmlformats.org/markup-compatibility/2006") return Namespace::markup_compatibility;
    return Namespace::other;
}

// Namespace prefixes in scope, as a tree of declaration sets: an element that declares
// prefixes opens a scope whose parent is the scope it stands in. Elements are matched by
// namespace, not by prefix, so DrawingML or math text ("a:t", "m:t") is never taken for
// WordprocessingML text and any prefix a producer chooses works.
class NamespaceScopes {
public:
    static constexpr std::size_t ROOT = 0;

    NamespaceScopes() : scopes_(1) {}

    // The scope inside `element`, which stands in scope `outer`.
    std::size_t enter(const pugi::xml_node& element, std::size_t outer) {
        std::size_t scope = outer;
        for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            const std::string_view name = attribute.name();
            std::string_view prefix;
            if (name == "xmlns") {
                prefix = {};
            } else if (name.starts_with("xmlns:")) {
                prefix = name.substr(6);
            } else {
                continue;
            }
            if (scope == outer) {
                scopes_.push_back(Scope{outer, {}});
                scope = scopes_.size() - 1;
            }
            scopes_[scope].bindings.emplace_back(prefix, namespace_of_uri(attribute.value()));
        }
        return scope;
    }

    // The namespace of `element`'s name, read in scope `scope` (the one `enter` gave).
    Namespace resolve(const pugi::xml_node& element, std::size_t scope) const {
        const std::string_view name = element.name();
        const std::size_t colon = name.find(':');
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
        for (std::size_t s = scope; s != ROOT; s = scopes_[s].parent)
            for (const auto& [bound, ns] : scopes_[s].bindings)
                if (bound == prefix) return ns;
        return Namespace::other;
    }

private:
    struct Scope {
        std::size_t parent = ROOT;
        std::vector<std::pair<std::string_view, Namespace>> bindings;
    };
    std::vector<Scope> scopes_;
};

// What a WordprocessingML element does to the paragraph list and the current paragraph's text.
enum class Role { paragraph, text, tab, line_break, hyphen, skip, walk_through };

Role role_of(std::string_view local) {
    struct Entry {
        std::string_view name;
        Role role;
    };
    static constexpr Entry ROLES[] = {
        {"p", Role::paragraph},
        {"t", Role::text},
        {"tab", Role::tab},
        {"ptab", Role::tab},
        {"br", Role::line_break},
        {"cr", Role::line_break},
        {"noBreakHyphen", Role::hyphen},
        // Deleted and moved-away revisions, field codes and ruby readings are not what a reader
        // of the document sees.
        {"del", Role::skip},
        {"delText", Role::skip},
        {"moveFrom", Role::skip},
        {"instrText", Role::skip},
        {"delInstrText", Role::skip},
        {"rt", Role::skip},
        // Properties hold no document text; skipping them also keeps tab stop definitions
        // ("w:tabs/w:tab" in paragraph properties) from being read as tabs.
        {"pPr", Role::skip},
        {"rPr", Role::skip},
        {"sectPr", Role::skip},
        {"tblPr", Role::skip},
        {"tblPrEx", Role::skip},
        {"tblGrid", Role::skip},
        {"trPr", Role::skip},
        {"tcPr", Role::skip},
        {"sdtPr", Role::skip},
        {"sdtEndPr", Role::skip},
        {"rubyPr", Role::skip},
        {"customXmlPr", Role::skip},
        {"smartTagPr", Role::skip},
        {"fldData", Role::skip},
    };
    for (const Entry& entry : ROLES)
        if (entry.name == local) return entry.role;
    return Role::walk_through;  // runs, tables, hyperlinks, insertions, content controls, drawings...
}

constexpr std::size_t NO_PARAGRAPH = std::numeric_limits<std::size_t>::max();

// The paragraphs met so far. A paragraph is handed to the sink once it and every paragraph
// before it are closed, so the sink sees them in number order although an anchoring
// paragraph closes after the text box paragraphs inside it.
class ParagraphList {
public:
    explicit ParagraphList(const DocxParagraphSink& sink) : sink_(sink) {}

    std::size_t open() {
        texts_.emplace_back();
        closed_.push_back(false);
        return texts_.size() - 1;
    }

    void append(std::size_t paragraph, std::string_view text) {
        if (paragraph != NO_PARAGRAPH) texts_[paragraph].append(text);
    }

    void close(std::size_t paragraph) {
        closed_[paragraph] = true;
        while (next_ < texts_.size() && closed_[next_]) {
            std::string text = std::move(texts_[next_]);
            texts_[next_] = std::string();
            ++next_;
            sink_(next_, text);
        }
    }

private:
    const DocxParagraphSink& sink_;
    std::vector<std::string> texts_;
    std::vector<bool> closed_;
    std::size_t next_ = 0;  // the first paragraph not handed over yet
};

void append_element_text(ParagraphList& paragraphs, std::size_t paragraph, const pugi::xml_node& element) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            paragraphs.append(paragraph, child.value());
}

struct Frame {
    pugi::xml_node node;
    std::size_t scope = NamespaceScopes::ROOT;  // the scope the node stands in
    std::size_t paragraph = NO_PARAGRAPH;       // the paragraph whose text the node adds to
    bool closes_paragraph = false;              // true: the end of `paragraph`'s element
};

void push_children(std::vector<Frame>& stack, const pugi::xml_node& node, std::size_t scope, std::size_t paragraph) {
    for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
        if (child.type() == pugi::node_element) stack.push_back(Frame{child, scope, paragraph, false});
}

}  // namespace

void walk_docx_paragraphs(const pugi::xml_document& document, const DocxParagraphSink& sink) {
    NamespaceScopes scopes;
    const pugi::xml_node root = document.document_element();
    const std::size_t root_scope = scopes.enter(root, NamespaceScopes::ROOT);
    if (root.empty() || scopes.resolve(root, root_scope) != Namespace::word || local_name(root) != "document")
        throw std::runtime_error("the main part is not a word-processing document");

    ParagraphList paragraphs(sink);
    std::vector<Frame> stack;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || local_name(child) != "body") continue;
        const std::size_t body_scope = scopes.enter(child, root_scope);
        if (scopes.resolve(child, body_scope) != Namespace::word) continue;
        push_children(stack, child, body_scope, NO_PARAGRAPH);
        break;
    }

    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        if (frame.closes_paragraph) {
            paragraphs.close(frame.paragraph);
            continue;
        }
        const std::size_t scope = scopes.enter(frame.node, frame.scope);
        const std::string_view local = local_name(frame.node);
        std::size_t paragraph = frame.paragraph;

        switch (scopes.resolve(frame.node, scope)) {
            case Namespace::word:
                switch (role_of(local)) {
                    case Role::paragraph:
                        paragraph = paragraphs.open();
                        stack.push_back(Frame{frame.node, scope, paragraph, true});
                        break;
                    case Role::text:
                        append_element_text(paragraphs, paragraph, frame.node);
                        continue;
                    case Role::tab:
                        paragraphs.append(paragraph, "\t");
                        continue;
                    case Role::line_break:
                        paragraphs.append(paragraph, "\n");
                        continue;
                    case Role::hyphen:
                        paragraphs.append(paragraph, "-");
                        continue;
                    case Role::skip:
                        continue;
                    case Role::walk_through:
                        break;
                }
                break;
            case Namespace::markup_compatibility:
                if (local == "AlternateContent") {
                    // Only the first choice is read; the fallback repeats the same content in an
                    // older form (a text box as VML), so reading both would list it twice.
                    for (pugi::xml_node child = frame.node.first_child(); child; child = child.next_sibling()) {
                        if (child.type() != pugi::node_element || local_name(child) != "Choice") continue;
                        if (scopes.resolve(child, scopes.enter(child, scope)) != Namespace::markup_compatibility)
                            continue;
                        stack.push_back(Frame{child, scope, paragraph, false});
                        break;
                    }
                    continue;
                }
                if (local == "Fallback") continue;
                break;
            case Namespace::other:
                break;
        }
        push_children(stack, frame.node, scope, paragraph);
    }
}

}  // namespace quorvane
