// The body walk of OpenDocument content parts: the part's shape, skipped content and paragraph text.
#include "search/odf/odf_walker.hpp"

#include <stdexcept>
#include <string>

#include "search/odf/odf_names.hpp"

namespace quorvane {

namespace {

std::string_view body_name(OdfBody kind) {
    switch (kind) {
        case OdfBody::text:
            return "text";
        case OdfBody::spreadsheet:
            return "spreadsheet";
        case OdfBody::presentation:
            return "presentation";
    }
    return {};
}

// The element names of the body kinds that OpenDocument defines.
bool is_body_kind(std::string_view local) {
    // Wider than the kinds in OdfBody, so that a drawing or a chart fails with a message naming
    // its kind instead of being skipped as an unknown element.
    return local == "text" || local == "spreadsheet" || local == "presentation" || local == "drawing" ||
           local == "chart" || local == "image" || local == "database" || local == "formula";
}

// Elements whose content no reader searches, wherever they stand in the body.
bool is_skipped(std::string_view uri, std::string_view local) {
    if (uri == odf::TEXT)
        return local == "tracked-changes" || local == "note" || local == "ruby-text" || local == "number";
    if (uri == odf::OFFICE) return local == "forms";
    if (uri == odf::DRAW) return local == "object" || local == "object-ole";
    return false;
}

// True when an element of this namespace inside a paragraph holds text of the paragraph
// (spans, links, fields, content controls, field marks); false for frames, drawings, comments.
bool is_inline_namespace(std::string_view uri) {
    return uri == odf::TEXT || uri == odf::LOEXT || uri == odf::FIELD || uri == odf::PRESENTATION;
}

}  // namespace

void OdfBodyWalker::start_element(const XmlStartTag& tag) {
    // Starts inside skipped content are ignored, so `skipped_from_` keeps the depth of the
    // outermost skipped element.
    if (skipped_from_ != 0) return;
    // Depth 1 is the root, 2 the "office:body", 3 the element naming the document's kind; from 4
    // on it is the body's content.
    switch (tag.depth) {
        case 1:
            if (tag.uri != odf::OFFICE || tag.local != "document-content")
                throw std::runtime_error("content.xml is not an OpenDocument content part");
            return;
        case 2:
            // Only the first body is read; the root's other children hold styles and scripts.
            if (!body_seen_ && tag.uri == odf::OFFICE && tag.local == "body") {
                // `in_body_` falls when the body ends but `body_seen_` stays, which makes a second
                // body skipped.
                body_seen_ = in_body_ = true;
                return;
            }
            skip_from(2);
            return;
        case 3:
            if (in_body_ && !kind_seen_ && tag.uri == odf::OFFICE && is_body_kind(tag.local)) {
                if (tag.local != body_name(kind_))
                    throw std::runtime_error("not a " + std::string(body_name(kind_)) +
                                             " document: its body holds office:" + std::string(tag.local));
                kind_seen_ = true;
                return;
            }
            skip_from(3);
            return;
        default:
            start_in_body(tag);
    }
}

// Each start seen here either pushes one entry on `open_` or starts a skip, never both.
// end_element relies on this to pop exactly one entry for each end that is not skipped.
void OdfBodyWalker::start_in_body(const XmlStartTag& tag) {
    const int depth = tag.depth;
    // Where the parent's character data goes; nullptr at the top of the body and inside elements
    // such as frames.
    OdfText* const container = open_.empty() ? nullptr : open_.back().target;
    if (tag.uri == odf::TEXT) {
        const std::string_view local = tag.local;
        if (local == "p" || local == "h") {
            OdfText* const paragraph = open_paragraph(depth);
            if (paragraph == nullptr) {
                // Nothing was pushed, so close_paragraph is not called for a refused paragraph.
                skip_from(depth);
                return;
            }
            open_.push_back(Open{paragraph, true});
            return;
        }
        if (local == "s" || local == "tab" || local == "line-break") {
            // Outside a paragraph these elements give nothing.
            if (container != nullptr) {
                if (local == "s") {
                    container->spaces(tag.attributes.value(odf::TEXT, "c"));
                } else if (local == "tab") {
                    container->tab();
                } else {
                    container->line_break();
                }
            }
            // The element has already given its text; skipping it spares an entry on `open_` and
            // drops whatever it might contain.
            skip_from(depth);
            return;
        }
    }
    // The order matters: `enter` is not asked about elements in the shared skip list, and so
    // `leave` is never called for them.
    if (is_skipped(tag.uri, tag.local) || enter(tag) == Entry::skip) {
        skip_from(depth);
        return;
    }
    // A span takes over its parent's target, so nested spans all feed one paragraph. A frame gets
    // nullptr, which spans directly inside it inherit, until a paragraph within opens a target of
    // its own. When the frame ends, its entry is popped and the outer paragraph's text goes on
    // where it stopped.
    open_.push_back(Open{is_inline_namespace(tag.uri) ? container : nullptr, false});
}

void OdfBodyWalker::end_element(int depth) {
    if (skipped_from_ != 0) {
        // Only the end at the recorded depth stops the skip: with 5 recorded, the ends of children
        // at 6 and deeper pass by. The skipped element's own end returns here too, without popping
        // or calling a hook.
        if (depth == skipped_from_) skipped_from_ = 0;
        return;
    }
    if (depth == 2) {
        in_body_ = false;
        return;
    }
    // The elements down to depth 3 never had an entry on `open_`.
    if (depth < 4 || open_.empty()) return;
    const Open element = open_.back();
    // Popped before the hook runs; `leave` and `close_paragraph` get only the depth, which a
    // derived walker compares with the depths it noted at the start.
    open_.pop_back();
    if (element.paragraph) {
        close_paragraph(depth);
    } else {
        leave(depth);
    }
}

void OdfBodyWalker::text(std::string_view piece, int depth) {
    if (skipped_from_ != 0 || depth < 4 || open_.empty()) return;
    // Only the innermost open element decides, so a comment's author inside a paragraph does not
    // leak into the paragraph's text.
    if (OdfText* const target = open_.back().target) target->characters(piece);
}

void OdfBodyWalker::check_body_found() const {
    if (!kind_seen_)
        throw std::runtime_error("not a " + std::string(body_name(kind_)) +
                                 " document: content.xml holds no office:" + std::string(body_name(kind_)));
}

}  // namespace quorvane
