// Walking the body of an OpenDocument content part as it streams by: what every ODF reader shares.
#pragma once

#include <string_view>
#include <vector>

#include "search/odf/odf_text.hpp"
#include "search/xml/xml_stream.hpp"

namespace quorvane {

// The kinds of document body ("office:text", "office:spreadsheet", "office:presentation").
enum class OdfBody { text, spreadsheet, presentation };

// The events of a content part ("office:document-content"), reduced to what a reader of one
// kind of document decides itself: the elements of its body, its paragraphs, and their ends.
// The rules of paragraph content are kept here, the same for every reader:
//  - a paragraph is a "text:p" or "text:h" element, wherever it stands;
//  - its text is its character data and that of the text elements inside it (spans, links,
//    fields, ruby bases...), under OdfText's white space rule; "text:s" gives spaces,
//    "text:tab" TAB and "text:line-break" LF;
//  - character data of elements of other kinds (a frame inside a paragraph, a comment's author
//    and date) belongs to no paragraph;
//  - tracked changes (deleted text and the changes' descriptions), notes (footnotes and
//    endnotes, citation and body, which a word processor shows apart from the text), ruby
//    readings, numbering labels, forms and embedded objects are skipped whole.
// The part's other content (styles, settings, scripts) is skipped.
class OdfBodyWalker : public XmlEvents {
public:
    OdfBodyWalker(const OdfBodyWalker&) = delete;
    OdfBodyWalker& operator=(const OdfBodyWalker&) = delete;

    void start_element(const XmlStartTag& tag) final;
    void end_element(int depth) final;
    void text(std::string_view piece, int depth) final;

    // Throws std::runtime_error when the part held no body of the walker's kind; for after the
    // whole part was read (a part of another kind fails as soon as its body starts).
    void check_body_found() const;

protected:
    explicit OdfBodyWalker(OdfBody kind) : kind_(kind) {}
    ~OdfBodyWalker() = default;

    enum class Entry { walk, skip };

    // An element inside the body (below "office:text" or its like) that is neither a paragraph
    // nor one of the elements this walker handles itself: walk into it, or skip it whole.
    virtual Entry enter(const XmlStartTag& tag) = 0;
    // The end of an element that `enter` walked into, which started at `depth`.
    virtual void leave(int depth) = 0;
    // A paragraph starts at `depth`: the text that its content goes to, its paragraph already
    // begun (OdfText::begin_paragraph); nullptr skips the paragraph whole.
    virtual OdfText* open_paragraph(int depth) = 0;
    // The paragraph that started at `depth` ends.
    virtual void close_paragraph(int depth) = 0;

    // True while the content of a skipped element goes by: no element is entered then.
    bool skipping() const { return skipped_from_ != 0; }

private:
    // An open element below the body: where its own character data goes.
    struct Open {
        OdfText* target;  // nullptr: nowhere
        bool paragraph;
    };

    void start_in_body(const XmlStartTag& tag);
    void skip_from(int depth) { skipped_from_ = depth; }

    OdfBody kind_;
    std::vector<Open> open_;  // the open elements below the body's element, innermost last
    int skipped_from_ = 0;    // the depth of the element whose content is skipped; 0: none
    bool in_body_ = false;    // inside the first "office:body"
    bool body_seen_ = false;
    bool kind_seen_ = false;  // the body of the walker's kind started
};

}  // namespace quorvane
