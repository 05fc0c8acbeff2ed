// Reading a text document's body into its paragraph list as the content part streams by.
#include "search/odt/odt_paragraphs.hpp"

#include <deque>
#include <vector>

#include "search/odf/odf_names.hpp"
#include "search/odf/odf_package.hpp"
#include "search/odf/odf_walker.hpp"

namespace quorvane {

namespace {

// The paragraphs met so far. A paragraph is handed to the sink once it and every paragraph
// before it are closed, so the sink sees them in number order although an anchoring paragraph
// closes after the paragraphs of the frames inside it.
class ParagraphList {
public:
    explicit ParagraphList(const OdtParagraphSink& sink) : sink_(sink) {}

    // Opens the next paragraph; returns its index and its text, which stays in place until the
    // paragraph is handed over.
    std::size_t open() {
        pending_.emplace_back();
        pending_.back().text.begin_paragraph({});
        return first_ + pending_.size() - 1;
    }

    OdfText& text(std::size_t paragraph) { return pending_[paragraph - first_].text; }

    void close(std::size_t paragraph) {
        pending_[paragraph - first_].closed = true;
        while (!pending_.empty() && pending_.front().closed) {
            // The deque keeps the other paragraphs' texts in place while the front one leaves.
            const Pending done = std::move(pending_.front());
            pending_.pop_front();
            ++first_;
            sink_(first_, done.text.str());
        }
    }

private:
    struct Pending {
        OdfText text;
        bool closed = false;
    };
    const OdtParagraphSink& sink_;
    std::deque<Pending> pending_;  // from paragraph `first_` on
    std::size_t first_ = 0;        // the index of the first paragraph not handed over yet
};

class TextBodyWalker final : public OdfBodyWalker {
public:
    explicit TextBodyWalker(const OdtParagraphSink& sink) : OdfBodyWalker(OdfBody::text), paragraphs_(sink) {}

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
        return &paragraphs_.text(index);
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

    ParagraphList paragraphs_;
    std::vector<OpenParagraph> open_;  // innermost last
    OdfText comments_;                 // every comment paragraph so far, joined
    int annotation_depth_ = 0;         // the depth of the comment being read; 0: none
};

}  // namespace

std::string stream_odt_paragraphs(const ZipArchive& archive, const OdtParagraphSink& sink) {
    TextBodyWalker walker(sink);
    stream_odf_content(archive, walker);
    return walker.take_comments();
}

}  // namespace quorvane
