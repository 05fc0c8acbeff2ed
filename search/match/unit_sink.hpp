// Where a reader puts the places it extracts: kept for later (ExtractedText) or matched at once (UnitMatcher).
#pragma once

#include <string_view>

namespace quorvane {

// The receiver of a document's places, in reading order.
class UnitSink {
public:
    virtual ~UnitSink() = default;

    // A place (a page, a paragraph, a cell, a shape...) with its location label and the text
    // that is counted and gives the snippet. An empty text still opens a place, which later
    // count-only texts may add to.
    virtual void add_unit(std::string_view location, std::string_view text) = 0;

    // As add_unit, for a location and text that the caller knows to be well-formed UTF-8, so
    // that a sink may skip its own check of them.
    virtual void add_valid_unit(std::string_view location, std::string_view text) { add_unit(location, text); }

    // A text that only adds to the last place's count and never gives a snippet; nothing when
    // no place was added yet or `text` is empty.
    virtual void add_count_only(std::string_view text) = 0;
};

}  // namespace quorvane
