// Walking a presentation's pages as the content part streams by: shapes, groups, tables, notes, comments.
#include "search/odp/odp_slides.hpp"

#include <string_view>
#include <utility>

#include "search/match/place_labels.hpp"
#include "search/odf/odf_names.hpp"
#include "search/odf/odf_package.hpp"
#include "search/odf/odf_walker.hpp"

namespace quorvane {

namespace {

// The drawing shapes that hold paragraphs of their own (a frame holds a text box instead).
bool is_drawing_shape(std::string_view local) {
    return local == "custom-shape" || local == "rect" || local == "ellipse" || local == "circle" ||
           local == "polygon" || local == "polyline" || local == "regular-polygon" || local == "path" ||
           local == "line" || local == "connector" || local == "caption" || local == "measure";
}

bool is_row_container(std::string_view local) {
    return local == "table-row" || local == "table-header-rows" || local == "table-row-group" || local == "table-rows";
}

class SlideWalker final : public OdfBodyWalker {
public:
    explicit SlideWalker(UnitSink& out) : OdfBodyWalker(OdfBody::presentation), out_(out) {}

    std::vector<std::string> take_comments() { return std::move(comments_); }

private:
    Entry enter(const XmlStartTag& tag) override {
        const int depth = tag.depth;
        if (page_depth_ == 0) {
            if (depth != 4 || tag.uri != odf::DRAW || tag.local != "page") return Entry::skip;
            page_depth_ = depth;
            label_ = place_label::slide_label(++number_);
            return Entry::walk;
        }
        // Drawings anchored in a text, and tables inside a cell, are no part of that text.
        const bool drawing = tag.uri == odf::DRAW || tag.uri == odf::TABLE;
        if (annotation_depth_ != 0) return drawing ? Entry::skip : Entry::walk;
        if (odf::is_annotation(tag.uri, tag.local)) {
            annotation_depth_ = depth;
            annotation_.clear();
            return Entry::walk;
        }
        if (shape_depth_ != 0) return drawing ? Entry::skip : Entry::walk;
        if (table_depth_ != 0) {
            if (tag.uri != odf::TABLE) return Entry::skip;
            if (tag.local == "table-cell" || tag.local == "covered-table-cell") {
                begin_shape(depth, true);  // each cell is a text of its own, an empty one too
                return Entry::walk;
            }
            return is_row_container(tag.local) ? Entry::walk : Entry::skip;
        }
        if (frame_depth_ != 0) {
            // A frame's content: a text box or a table; pictures, objects and its title offer no text.
            if (tag.uri == odf::DRAW && tag.local == "text-box") {
                begin_shape(depth, true);
                return Entry::walk;
            }
            if (tag.uri == odf::TABLE && tag.local == "table") {
                table_depth_ = depth;
                return Entry::walk;
            }
            return Entry::skip;
        }
        // The shapes of the slide, of its notes, or of a group.
        if (tag.uri == odf::PRESENTATION && tag.local == "notes" && notes_depth_ == 0 && depth == page_depth_ + 1) {
            notes_depth_ = depth;
            return Entry::walk;
        }
        if (tag.uri == odf::DRAW) {
            if (tag.local == "g" || tag.local == "a") return Entry::walk;
            if (tag.local == "frame") {
                frame_depth_ = depth;
                return Entry::walk;
            }
            if (is_drawing_shape(tag.local)) {
                begin_shape(depth, false);
                return Entry::walk;
            }
        }
        return Entry::skip;  // slide thumbnails, animations, forms, 3D scenes...
    }

    void leave(int depth) override {
        if (depth == annotation_depth_) {
            annotation_depth_ = 0;
            page_comments_ += annotation_.str();
        } else if (depth == shape_depth_) {
            shape_depth_ = 0;
            end_shape();
        } else if (depth == table_depth_) {
            table_depth_ = 0;
        } else if (depth == frame_depth_) {
            frame_depth_ = 0;
        } else if (depth == notes_depth_) {
            notes_depth_ = 0;
        } else if (depth == page_depth_) {
            page_depth_ = 0;
            end_page();
        }
    }

    OdfText* open_paragraph(int /*depth*/) override {
        if (annotation_depth_ != 0) {
            annotation_.begin_paragraph("\n");
            return &annotation_;
        }
        if (shape_depth_ == 0) return nullptr;
        shape_.begin_paragraph("\n");
        shape_offers_text_ = true;
        return &shape_;
    }

    void close_paragraph(int /*depth*/) override {}

    void begin_shape(int depth, bool offers_text) {
        shape_depth_ = depth;
        shape_.clear();
        shape_offers_text_ = offers_text;
    }

    void end_shape() {
        if (notes_depth_ != 0) {
            if (!shape_offers_text_) return;
            notes_ += shape_.str();
            notes_ += '\n';
            return;
        }
        // Texts come from the XML parser, which delivers well-formed UTF-8 only.
        if (!shape_.empty()) out_.add_valid_unit(label_, shape_.str());
    }

    void end_page() {
        if (!notes_.empty()) out_.add_valid_unit(place_label::notes_label(label_), notes_);
        notes_.clear();
        if (!page_comments_.empty()) comments_.push_back(std::move(page_comments_));
        page_comments_.clear();
    }

    UnitSink& out_;
    std::vector<std::string> comments_;  // one text per slide with comments

    int page_depth_ = 0;  // the depth of the open element of each kind; 0: none
    int notes_depth_ = 0;
    int frame_depth_ = 0;
    int table_depth_ = 0;
    int shape_depth_ = 0;
    int annotation_depth_ = 0;

    int number_ = 0;  // of the last slide started
    std::string label_;
    std::string notes_;
    std::string page_comments_;
    OdfText shape_;
    bool shape_offers_text_ = false;
    OdfText annotation_;
};

}  // namespace

std::vector<std::string> add_odp_slides(const ZipArchive& archive, UnitSink& out) {
    SlideWalker walker(out);
    stream_odf_content(archive, walker);
    return walker.take_comments();
}

}  // namespace quorvane
