// Walking a word-processing document's body into its paragraph list, without recursion.
#include "search/docx_paragraphs.hpp"

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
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

// The namespace prefixes in scope at the element the walk stands on: one map from prefix to
// namespace, changed as the walk enters an element that declares prefixes and restored when it
// leaves that element's subtree. A name is resolved by one lookup, so a part with thousands of
// declarations costs no more per element than a part with a few. Elements are matched by
// namespace, not by prefix, so DrawingML or math text ("a:t", "m:t") is never taken for
// WordprocessingML text and any prefix a producer chooses works.
class NamespaceContext {
public:
    // Binds the prefixes that `element` declares; returns how many bindings `leave` must undo.
    std::size_t enter(const pugi::xml_node& element) {
        std::size_t count = 0;
        // Last to first, so that of two declarations of one prefix the first stands.
        for (pugi::xml_attribute attribute = element.last_attribute(); attribute;
             attribute = attribute.previous_attribute()) {
            const std::optional<std::string_view> prefix = declared_prefix(attribute);
            if (!prefix) continue;
            const auto found = bindings_.find(*prefix);
            undo_.push_back(Undo{*prefix, found == bindings_.end() ? std::nullopt : std::optional(found->second)});
            bindings_[*prefix] = namespace_of_uri(attribute.value());
            ++count;
        }
        return count;
    }

    // Undoes the last `count` bindings.
    void leave(std::size_t count) {
        for (; count > 0; --count) {
            const Undo& undo = undo_.back();
            if (undo.previous) {
                bindings_[undo.prefix] = *undo.previous;
            } else {
                bindings_.erase(undo.prefix);
            }
            undo_.pop_back();
        }
    }

    // The namespace of `element`'s name, its own declarations included whether or not it was
    // entered.
    Namespace resolve(const pugi::xml_node& element) const {
        const std::string_view name = element.name();
        const std::size_t colon = name.find(':');
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
        for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute())
            if (declared_prefix(attribute) == prefix) return namespace_of_uri(attribute.value());
        const auto found = bindings_.find(prefix);
        return found == bindings_.end() ? Namespace::other : found->second;
    }

private:
    // The prefix an attribute declares ("" for the default namespace), or nothing.
    static std::optional<std::string_view> declared_prefix(const pugi::xml_attribute& attribute) {
        const std::string_view name = attribute.name();
        if (name == "xmlns") return std::string_view();
        if (name.starts_with("xmlns:")) return name.substr(6);
        return std::nullopt;
    }

    struct Undo {
        std::string_view prefix;
        std::optional<Namespace> previous;
    };
    std::unordered_map<std::string_view, Namespace> bindings_;
    std::vector<Undo> undo_;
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
    enum class Kind { visit, close_paragraph, leave_scope };
    pugi::xml_node node;
    std::size_t paragraph = NO_PARAGRAPH;  // the paragraph whose text the node adds to
    Kind kind = Kind::visit;               // close_paragraph: the end of `paragraph`'s element
    std::size_t bindings = 0;              // leave_scope: how many bindings the subtree added
};

void push_children(std::vector<Frame>& stack, const pugi::xml_node& node, std::size_t paragraph) {
    for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
        if (child.type() == pugi::node_element) stack.push_back(Frame{child, paragraph});
}

}  // namespace

void walk_docx_paragraphs(const pugi::xml_document& document, const DocxParagraphSink& sink) {
    NamespaceContext namespaces;
    const pugi::xml_node root = document.document_element();
    namespaces.enter(root);
    if (root.empty() || namespaces.resolve(root) != Namespace::word || local_name(root) != "document")
        throw std::runtime_error("the main part is not a word-processing document");

    ParagraphList paragraphs(sink);
    std::vector<Frame> stack;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || local_name(child) != "body") continue;
        if (namespaces.resolve(child) != Namespace::word) continue;
        namespaces.enter(child);
        push_children(stack, child, NO_PARAGRAPH);
        break;
    }

    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        if (frame.kind == Frame::Kind::close_paragraph) {
            paragraphs.close(frame.paragraph);
            continue;
        }
        if (frame.kind == Frame::Kind::leave_scope) {
            namespaces.leave(frame.bindings);
            continue;
        }
        // The bindings the element declares hold for everything pushed after this frame.
        if (const std::size_t bindings = namespaces.enter(frame.node); bindings > 0)
            stack.push_back(Frame{{}, NO_PARAGRAPH, Frame::Kind::leave_scope, bindings});
        const std::string_view local = local_name(frame.node);
        std::size_t paragraph = frame.paragraph;

        switch (namespaces.resolve(frame.node)) {
            case Namespace::word:
                switch (role_of(local)) {
                    case Role::paragraph:
                        paragraph = paragraphs.open();
                        stack.push_back(Frame{frame.node, paragraph, Frame::Kind::close_paragraph});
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
                        if (namespaces.resolve(child) != Namespace::markup_compatibility) continue;
                        stack.push_back(Frame{child, paragraph});
                        break;
                    }
                    continue;
                }
                if (local == "Fallback") continue;
                break;
            case Namespace::other:
                break;
        }
        push_children(stack, frame.node, paragraph);
    }
}

}  // namespace quorvane
