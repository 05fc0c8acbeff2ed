// The words of the place labels that readers give and the preview looks up: one spelling each.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::place_label {

// A paragraph of a document, or a line of a plain text: "行{n}" (line_label).
inline constexpr std::string_view LINE = "行";
// A slide of a presentation: "スライド{n}" (slide_label).
inline constexpr std::string_view SLIDE = "スライド";
// The notes of a slide, after its label: "スライド{n} ノート".
inline constexpr std::string_view NOTES_SUFFIX = " ノート";
// The comments of a document or a presentation, as one place each.
inline constexpr std::string_view COMMENTS = "コメント";
// A cell's comment, after the cell's label: "{sheet}!{coordinate} コメント".
inline constexpr std::string_view CELL_COMMENT_SUFFIX = " コメント";

// "スライド{number}".
inline std::string slide_label(int number) {
    std::string label(SLIDE);
    label += std::to_string(number);
    return label;
}

// "スライド{number} ノート" for a slide's label.
inline std::string notes_label(std::string_view slide) {
    std::string label(slide);
    label += NOTES_SUFFIX;
    return label;
}

}  // namespace quorvane::place_label
