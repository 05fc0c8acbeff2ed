// Flattening spreadsheet rich text and reading the shared string table into one buffer.
#include "search/xlsx_strings.hpp"

#include "search/ooxml/xml_part.hpp"

namespace quorvane {

// Flattens rich text from a parsed XML tree and stores a workbook's shared strings back to back in
// one buffer. SharedStrings::parse walks the root's items, has append_rich_text add each one's
// text through append_element_text, and records the buffer's length after each item.
// SharedStrings::at later cuts a string out between two of those lengths. The append functions
// only add to `out`, so text already there stays.
void append_element_text(const pugi::xml_node& element, std::string& out) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata) continue;
        const std::string_view text = child.value();
        // Most texts hold no escape: append them without a temporary copy.
        if (text.find("_x") == std::string_view::npos) {
            out.append(text);
        } else {
            out.append(decode_office_escapes(text));
        }
    }
}

void append_rich_text(const pugi::xml_node& item, std::string& out) {
    for (pugi::xml_node child = item.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = local_name(child);
        if (name == "t") {
            append_element_text(child, out);
        } else if (name == "r") {
            for (pugi::xml_node part = child.first_child(); part; part = part.next_sibling())
                if (part.type() == pugi::node_element && local_name(part) == "t") append_element_text(part, out);
        }
        // "rPh" (phonetic run) and "phoneticPr" are reading aids, not text.
    }
}

SharedStrings SharedStrings::parse(std::string_view bytes, std::string_view part_name) {
    SharedStrings table;
    const pugi::xml_document document = parse_xml_part(bytes, part_name);
    const pugi::xml_node root = document.document_element();
    for (pugi::xml_node item = root.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element || local_name(item) != "si") continue;
        append_rich_text(item, table.buffer_);
        // Recorded even for an item without text, since cells refer to strings by position: items
        // "ab", "" and "c" give ends 2, 2, 3.
        table.ends_.push_back(table.buffer_.size());
    }
    table.buffer_.shrink_to_fit();
    return table;
}

std::optional<std::string_view> SharedStrings::at(std::size_t index) const {
    if (index >= ends_.size()) return std::nullopt;
    // With ends 2, 2, 3, index 1 spans 2 to 2 and yields an empty string, not nullopt; index 2
    // spans 2 to 3.
    const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    // The view points into buffer_, so it must not outlive the table.
    return std::string_view(buffer_).substr(begin, ends_[index] - begin);
}

}  // namespace quorvane
