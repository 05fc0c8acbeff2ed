// OpenDocument paragraph text: the white space rule and the space, tab and line break elements.
#include "search/odf/odf_text.hpp"

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {

// Only these four characters collapse; a no-break or ideographic space stays in the text as an
// ordinary character.
bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::uint64_t odf_space_count(std::string_view count) {
    if (count.empty()) return 1;
    std::uint64_t value = 0;
    for (const char c : count) {
        // One bad character discards the digits before it: "12x" gives 1, not 12.
        if (c < '0' || c > '9') return 1;
        // Capped at each digit, so the product never passes 649 and cannot overflow: "4000000000"
        // goes 4, 40, 64 and stays at 64.
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), MAX_ODF_SPACES_PER_ELEMENT);
    }
    return value == 0 ? 1 : value;
}

void OdfText::begin_paragraph(std::string_view separator) {
    // Counts paragraphs rather than looking at the text, so an empty first paragraph still gets
    // its separator before the second.
    if (paragraphs_++ > 0) text_.append(separator);
    drop_space_ = true;
}

// The parser may split character data anywhere, so `drop_space_` carries over between calls: "a "
// followed by " b" gives "a b".
void OdfText::characters(std::string_view piece) {
    // Bytes of multi-byte UTF-8 characters are never ASCII, so a byte-wise scan is safe.
    std::size_t start = 0;
    while (start < piece.size()) {
        std::size_t end = start;
        while (end < piece.size() && !is_xml_space(piece[end])) ++end;
        if (end > start) {
            text_.append(piece.substr(start, end - start));
            drop_space_ = false;
        }
        if (end == piece.size()) break;
        if (!drop_space_) text_ += ' ';
        drop_space_ = true;
        start = end + 1;
        while (start < piece.size() && is_xml_space(piece[start])) ++start;
    }
}

void OdfText::spaces(std::string_view count) {
    text_.append(static_cast<std::size_t>(odf_space_count(count)), ' ');
    // A plain space right after these is kept, since it follows an element and not a collapsed
    // space.
    drop_space_ = false;
}

void OdfText::tab() {
    text_ += '\t';
    drop_space_ = false;
}

void OdfText::line_break() {
    text_ += '\n';
    drop_space_ = false;
}

void OdfText::clear() {
    text_.clear();
    paragraphs_ = 0;
    drop_space_ = true;
}

std::string OdfText::take() {
    std::string text = std::move(text_);
    // A moved-from string has unspecified content, so it is emptied explicitly along with the
    // paragraph state.
    clear();
    return text;
}

}  // namespace quorvane
