// The texts of a presentation slide's shapes: shape-tree walking and text-body joining.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace quorvane {

// The texts that the shapes of a slide or notes slide offer, in shape-tree order. `shape_tree`
// is the part's "p:spTree" element. Groups are flattened (each shape inside a group is a shape
// of its own, in order); a table in a graphic frame offers one text per cell, row by row; a
// shape with a text body offers its text (possibly empty); pictures, connectors, charts and
// other shapes without a text body offer none and are left out. Of an "mc:AlternateContent"
// only the first "mc:Choice" is read. Never throws except std::bad_alloc.
std::vector<std::string> shape_texts(const pugi::xml_node& shape_tree);

// The text of a text body ("p:txBody" or "a:txBody"): its paragraphs joined by LF, a line
// break ("a:br") giving LF, the texts of runs and fields (such as a slide number) included.
std::string text_body_text(const pugi::xml_node& text_body);

}  // namespace quorvane
