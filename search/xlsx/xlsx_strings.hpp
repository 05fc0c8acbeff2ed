// Spreadsheet texts: rich text flattened as a part streams by, and the shared string table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class ZipArchive;

// Collects the plain text of one string item from the parse events inside it: a shared string
// <si>, an inline string <is> or a comment's <text> (begin_item), or one element whose own
// character data is the text, such as a formula's stored result <v> (begin_text).
//
// An item's text is the text of each <t> child of the item and of each <t> child of a
// rich-text run <r>, in document order, joined without separators. Phonetic runs (<rPh>, the
// furigana beside Japanese text) and phonetic settings are not part of the text. Of a text
// element only its own character data counts (CDATA included, nothing of nested elements),
// with the "_xHHHH_" escapes that Office writes for control characters decoded.
class RichTextCollector {
public:
    // Starts an item whose element stands at `item_depth`; its text is appended to `out`,
    // which must stay alive and untouched by others until the item ends.
    void begin_item(int item_depth, std::string& out);

    // Starts a text element standing at `depth`; its text is appended to `out`.
    void begin_text(int depth, std::string& out);

    // True between a begin and the end of its element.
    bool active() const { return out_ != nullptr; }

    // The events met while active; others are ignored. end_element returns true when the
    // element that ends is the one begun, which ends the collection.
    void start_element(std::string_view local, int depth);
    bool end_element(int depth);
    void text(std::string_view piece, int depth);

private:
    void open_text(int depth);
    void close_text();

    std::string* out_ = nullptr;
    int item_depth_ = 0;
    int run_depth_ = 0;           // of the open <r>, 0 when none
    int text_depth_ = 0;          // of the open text element, 0 when none
    std::size_t text_start_ = 0;  // where the open text element's text starts in *out_
};

// The shared string table of a workbook: every string's text in one buffer.
class SharedStrings {
public:
    // An empty table (a workbook without a shared strings part).
    SharedStrings() = default;

    // Reads the shared strings part `part` of `archive`: the text of each <si> child of the
    // root, in order. Throws std::runtime_error naming the part when it cannot be read, is not
    // well-formed XML or nests too deep.
    static SharedStrings read(const ZipArchive& archive, std::string_view part);

    std::size_t size() const { return ends_.size(); }

    // The text of string `index`, or nothing when the table has no such string.
    std::optional<std::string_view> at(std::size_t index) const;

    // True when every string is well-formed UTF-8 (checked once, when the table is read).
    bool all_valid_utf8() const { return all_valid_utf8_; }

private:
    std::string buffer_;
    std::vector<std::uint64_t> ends_;  // string i spans [ends_[i - 1], ends_[i]) of buffer_
    bool all_valid_utf8_ = true;
};

}  // namespace quorvane
