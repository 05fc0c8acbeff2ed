// Spreadsheet texts: rich-text flattening and the workbook's shared string table.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Appends the text held directly by an element (its character data, CDATA included), with
// the "_xHHHH_" escapes that Office writes for control characters decoded.
void append_element_text(const pugi::xml_node& element, std::string& out);

// Appends the plain text of a string item: a shared string <si>, an inline string <is> or a
// comment's <text>. The text is the item's own <t> followed by the <t> of each rich-text run
// <r>, joined without separators. Phonetic runs (<rPh>, the furigana beside Japanese text)
// and phonetic settings are not part of the text and are left out.
void append_rich_text(const pugi::xml_node& item, std::string& out);

// The shared string table of a workbook: every string's text in one buffer.
class SharedStrings {
public:
    // An empty table (a workbook without a shared strings part).
    SharedStrings() = default;

    // Parses a shared strings part. Throws std::runtime_error naming `part_name` when the part
    // is not well-formed XML or nests too deep.
    static SharedStrings parse(std::string_view bytes, std::string_view part_name);

    std::size_t size() const { return ends_.size(); }

    // The text of string `index`, or nothing when the table has no such string.
    std::optional<std::string_view> at(std::size_t index) const;

private:
    std::string buffer_;
    std::vector<std::uint64_t> ends_;  // string i spans [ends_[i - 1], ends_[i]) of buffer_
};

}  // namespace quorvane
