// The text of OpenDocument paragraphs as a reader sees it: white space collapsed, spaces, tabs and line breaks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

// The most spaces one "text:s" element gives. A run of spaces longer than a snippet's reach
// (25 characters on either side of the keyword) changes no count and no snippet, and a
// count written as "4000000000" must not cost gigabytes: past this bound a run is cut.
inline constexpr std::uint64_t MAX_ODF_SPACES_PER_ELEMENT = 64;

// The number of spaces that a "text:s" element with the attribute text:c = `count` stands
// for: 1 when the attribute is absent, empty, zero or not a decimal number; at most
// MAX_ODF_SPACES_PER_ELEMENT.
std::uint64_t odf_space_count(std::string_view count);

// One or more paragraphs' text built from their character data and their space, tab and line
// break elements. The character data of a paragraph follows OpenDocument's white space rule:
// TAB, CR and LF count as spaces, a space that follows another space (or starts the
// paragraph) is dropped; the spaces of "text:s" and the tabs and line breaks of their
// elements are kept as they are.
class OdfText {
public:
    // Starts a paragraph: `separator` is appended first when a paragraph came before.
    void begin_paragraph(std::string_view separator);

    // Character data of the current paragraph (or of an element inside it).
    void characters(std::string_view piece);

    // A "text:s" element whose text:c attribute is `count` (see odf_space_count).
    void spaces(std::string_view count);

    // A "text:tab" element: TAB. A "text:line-break" element: LF.
    void tab();
    void line_break();

    const std::string& str() const { return text_; }
    bool empty() const { return text_.empty(); }

    // Empties the text and forgets its paragraphs.
    void clear();

    // The text; this one is empty afterwards, as after `clear`.
    std::string take();

private:
    std::string text_;
    std::uint64_t paragraphs_ = 0;
    bool drop_space_ = true;  // a space here would follow a space or start the paragraph
};

// The text a paragraph queue (ParagraphQueue) hands over.
inline std::string_view text_of(const OdfText& text) { return text.str(); }

}  // namespace quorvane
