// Reading a word-processing document's body into its paragraph list as the part streams by.
#include "search/docx/docx_paragraphs.hpp"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "search/xml/xml_stream.hpp"

namespace quorvane {

namespace {

bool is_word_namespace(std::string_view uri) {
    return uri == "http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
           uri == "http://purl.oclc.org/ooxml/wordprocessingml/main";
}

bool is_markup_compatibility(std::string_view uri) {
    return uri == "http://schemas.openxmlformats.org/markup-compatibility/2006";
}

// What a WordprocessingML element does to the paragraph list and the current paragraph's text.
enum class Role { paragraph, text, character, skip, walk_through };

struct ElementRole {
    std::string_view name;
    Role role;
    std::string_view character = {};  // the text that a `character` element stands for
};

const ElementRole& role_of(std::string_view local) {
    static constexpr ElementRole ROLES[] = {
        {"p", Role::paragraph},
        {"t", Role::text},
        {"tab", Role::character, "\t"},
        {"ptab", Role::character, "\t"},
        {"br", Role::character, "\n"},
        {"cr", Role::character, "\n"},
        {"noBreakHyphen", Role::character, "-"},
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
    // Runs, tables, hyperlinks, insertions, content controls, drawings...
    static constexpr ElementRole WALK_THROUGH{{}, Role::walk_through};
    // Called for every element of the body: names are told apart by length and first letter
    // before their bytes are compared.
    if (local.empty()) return WALK_THROUGH;
    for (const ElementRole& entry : ROLES)
        if (entry.name.size() == local.size() && entry.name.front() == local.front() && entry.name == local)
            return entry;
    return WALK_THROUGH;
}

// Follows the part's events: which elements are read, skipped or walked through, which
// paragraph is open, and where a text element's characters go.
class BodyWalker final : public XmlEvents {
public:
    explicit BodyWalker(const ParagraphSink& sink) : paragraphs_(sink) {}

    void start_element(const XmlStartTag& tag) override {
        if (skipped_from_ != 0) return;
        const int depth = tag.depth;
        if (depth == 1) {
            if (!is_word_namespace(tag.uri) || tag.local != "document")
                throw std::runtime_error("the main part is not a word-processing document");
            return;
        }
        if (depth == 2) {
            // Only the first body of the document is read; the root's other children hold no text.
            if (!body_read_ && is_word_namespace(tag.uri) && tag.local == "body") {
                body_read_ = true;
                return;
            }
            skip_from(depth);
            return;
        }
        if (!alternatives_.empty() && alternatives_.back().depth == depth - 1) {
            // A child of alternate content: only its first choice is read; the fallback repeats
            // the same content in an older form (a text box as VML), so reading both would list
            // it twice.
            Alternatives& alternatives = alternatives_.back();
            if (!alternatives.chosen && is_markup_compatibility(tag.uri) && tag.local == "Choice") {
                alternatives.chosen = true;
                return;
            }
            skip_from(depth);
            return;
        }
        if (is_markup_compatibility(tag.uri)) {
            if (tag.local == "AlternateContent") alternatives_.push_back(Alternatives{depth, false});
            if (tag.local == "Fallback") skip_from(depth);
            return;
        }
        if (!is_word_namespace(tag.uri)) return;
        const ElementRole& element = role_of(tag.local);
        switch (element.role) {
            case Role::paragraph:
                open_.push_back(OpenParagraph{depth, paragraphs_.open()});
                return;
            case Role::text:
                text_depth_ = depth;
                skip_from(depth);  // the characters directly inside count; nested elements do not
                return;
            case Role::character:
                append(element.character);
                skip_from(depth);
                return;
            case Role::skip:
                skip_from(depth);
                return;
            case Role::walk_through:
                return;
        }
    }

    void end_element(int depth) override {
        if (skipped_from_ != 0) {
            if (depth != skipped_from_) return;
            skipped_from_ = 0;
            text_depth_ = 0;
            return;
        }
        if (!open_.empty() && open_.back().depth == depth) {
            const std::size_t paragraph = open_.back().index;
            open_.pop_back();
            paragraphs_.close(paragraph);
            return;
        }
        if (!alternatives_.empty() && alternatives_.back().depth == depth) alternatives_.pop_back();
    }

    void text(std::string_view piece, int depth) override {
        if (depth == text_depth_) append(piece);
    }

private:
    void skip_from(int depth) { skipped_from_ = depth; }

    // Adds to the innermost open paragraph; text outside every paragraph is dropped.
    void append(std::string_view text) {
        if (!open_.empty()) paragraphs_.text(open_.back().index).append(text);
    }

    struct OpenParagraph {
        int depth;
        std::size_t index;
    };
    struct Alternatives {
        int depth;
        bool chosen;
    };

    ParagraphQueue<std::string> paragraphs_;
    std::vector<OpenParagraph> open_;         // innermost last
    std::vector<Alternatives> alternatives_;  // open alternate content elements, innermost last
    int skipped_from_ = 0;                    // the depth of the element whose content is being skipped; 0: none
    int text_depth_ = 0;                      // the depth of the text element being read; 0: none
    bool body_read_ = false;
};

}  // namespace

void stream_docx_paragraphs(const ZipArchive& archive, std::string_view part, const ParagraphSink& sink) {
    BodyWalker walker(sink);
    stream_xml_part(archive, part, walker);
}

}  // namespace quorvane
