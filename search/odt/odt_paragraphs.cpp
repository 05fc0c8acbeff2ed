// Reading a text document's body into its paragraph list as the content part streams by.
#include "search/odt/odt_paragraphs.hpp"

#include <vector>

#include "search/odf/odf_names.hpp"
#include "search/odf/odf_package.hpp"
#include "search/odf/odf_text.hpp"
#include "search/odf/odf_walker.hpp"

namespace quorvane {

namespace {

class TextBodyWalker final : public OdfBodyWalker {
public:
    explicit TextBodyWalker(const ParagraphSink& sink) : OdfBodyWalker(OdfBody::text), paragraphs_(sink) {}

    std::string take_comments() { return comments_.take(); }

private:
    Entry enter(const XmlStartTag& tag) override {
        if (annotation_depth_ == 0 && odf::is_annotation(tag.uri, tag.local)) annotation_depth_ = tag.depth;
        return Entry::walk;
    }

    void leave(int depth) override {
        if (depth == annotation_depth_) annotation_depth_ = 0;
    }

    OdfText* open_paragraph(int /*depth*/) override {
        if (annotation_depth_ != 0) {
            open_.push_back(OpenParagraph{0, true});
            comments_.begin_paragraph({});
            return &comments_;
        }
        const std::size_t index = paragraphs_.open();
        open_.push_back(OpenParagraph{index, false});
        OdfText& text = paragraphs_.text(index);
        text.begin_paragraph({});
        return &text;
    }

    void close_paragraph(int /*depth*/) override {
        // Paragraphs close innermost first, as the walker guarantees.
        const OpenParagraph paragraph = open_.back();
        open_.pop_back();
        if (!paragraph.comment) paragraphs_.close(paragraph.index);
    }

    struct OpenParagraph {
        std::size_t index;
        bool comment;  // a paragraph of a comment, not of the body
    };

    ParagraphQueue<OdfText> paragraphs_;
    std::vector<OpenParagraph> open_;  // innermost last
    OdfText comments_;                 // every comment paragraph so far, joined
    int annotation_depth_ = 0;         // the depth of the comment being read; 0: none
};

}  // namespace

std::string stream_odt_paragraphs(const ZipArchive& archive, const ParagraphSink& sink) {
    TextBodyWalker walker(sink);
    stream_odf_content(archive, walker);
    return walker.take_comments();
}

}  // namespace quorvane
