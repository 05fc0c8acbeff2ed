// Walking PresentationML shape trees for the text that each shape offers.
#include "search/pptx/pptx_shapes.hpp"

#include "search/xml/xml_part.hpp"

namespace quorvane {

namespace {

// The character data of a text element such as "a:t" (PCDATA and CDATA children).
void append_character_data(const pugi::xml_node& element, std::string& out) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
}

// Every "t" element below `node`, in document order (the runs of an equation).
void append_descendant_texts(const pugi::xml_node& node, std::string& out) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (local_name(child) == "t") {
            append_character_data(child, out);
        } else {
            append_descendant_texts(child, out);
        }
    }
}

// The content of one paragraph ("a:p"), or of the first choice of alternate content inside it.
void append_paragraph_content(const pugi::xml_node& container, std::string& out) {
    for (pugi::xml_node child = container.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = local_name(child);
        if (name == "r" || name == "fld") {
            if (const pugi::xml_node text = child_named(child, "t")) append_character_data(text, out);
        } else if (name == "br") {
            out += '\n';
        } else if (name == "m") {
            // An equation ("a14:m"): its text runs, so that formulas can be found too.
            append_descendant_texts(child, out);
        } else if (name == "AlternateContent") {
            if (const pugi::xml_node choice = child_named(child, "Choice")) append_paragraph_content(choice, out);
        }
    }
}

void append_table_cells(const pugi::xml_node& graphic_frame, std::vector<std::string>& texts) {
    const pugi::xml_node table = child_named(child_named(child_named(graphic_frame, "graphic"), "graphicData"), "tbl");
    for (pugi::xml_node row = table.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element || local_name(row) != "tr") continue;
        for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling()) {
            if (cell.type() != pugi::node_element || local_name(cell) != "tc") continue;
            // A cell without a text body is an empty cell: it still offers a (empty) text.
            texts.push_back(text_body_text(child_named(cell, "txBody")));
        }
    }
}

// The shapes among the children of `container` (a shape tree, a group, or a choice).
void append_shape_texts(const pugi::xml_node& container, std::vector<std::string>& texts) {
    for (pugi::xml_node child = container.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = local_name(child);
        if (name == "sp") {
            if (const pugi::xml_node body = child_named(child, "txBody")) texts.push_back(text_body_text(body));
        } else if (name == "grpSp") {
            append_shape_texts(child, texts);
        } else if (name == "graphicFrame") {
            append_table_cells(child, texts);
        } else if (name == "AlternateContent") {
            if (const pugi::xml_node choice = child_named(child, "Choice")) append_shape_texts(choice, texts);
        }
        // Pictures, connectors, content parts and the group's own properties offer no text.
    }
}

}  // namespace

std::string text_body_text(const pugi::xml_node& text_body) {
    std::string text;
    bool first = true;
    for (pugi::xml_node paragraph = text_body.first_child(); paragraph; paragraph = paragraph.next_sibling()) {
        if (paragraph.type() != pugi::node_element || local_name(paragraph) != "p") continue;
        if (!first) text += '\n';
        first = false;
        append_paragraph_content(paragraph, text);
    }
    return text;
}

std::vector<std::string> shape_texts(const pugi::xml_node& shape_tree) {
    std::vector<std::string> texts;
    append_shape_texts(shape_tree, texts);
    return texts;
}

}  // namespace quorvane
