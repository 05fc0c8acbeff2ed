// The walk of a spreadsheet's tables as the content part's events go by: rows, repeated cells, texts and comments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/match/unit_sink.hpp"
#include "search/odf/odf_text.hpp"
#include "search/odf/odf_walker.hpp"
#include "search/ods/ods_sheets.hpp"
#include "search/sheet/sheet_places.hpp"

namespace quorvane {

// Hands the places of a spreadsheet's content part to `out`, as add_ods_sheets describes, from
// the part's events. Throws as add_ods_sheets does for cells beyond the sheet and repeats past
// the bound.
class OdsSheetWalker final : public OdfBodyWalker {
public:
    OdsSheetWalker(UnitSink& out, OdsReadState& state, std::uint64_t max_repeated);

    // True when a "table:table-cell" starting at `depth` would be walked into as a cell of the
    // open row, so that plain_cell may stand for its events.
    bool takes_plain_cell(int depth) const {
        return !skipping() && row_depth_ != 0 && cell_depth_ == 0 && depth == row_depth_ + 1;
    }

    // Does what the events of a cell at `depth` (takes_plain_cell) do when the cell holds
    // nothing but, when `paragraph` is given, one "text:p" with that character data and no
    // element inside it. The cell's attributes: table:number-columns-repeated,
    // office:value-type and office:string-value ("" when absent).
    void plain_cell(int depth, std::string_view repeated, std::string_view value_type, std::string_view string_value,
                    const std::optional<std::string_view>& paragraph);

private:
    // A cell with a text or a comment, and the columns it stands for.
    struct HeldCell {
        std::uint64_t column = 0;   // the first, from 1
        std::uint64_t columns = 1;  // how many
        std::string text;           // empty: no text value
        std::string comment;
        bool has_comment = false;
    };

    Entry enter(const XmlStartTag& tag) override;
    void leave(int depth) override;
    OdfText* open_paragraph(int depth) override;
    void close_paragraph(int /*depth*/) override {}

    void start_row(const XmlStartTag& tag);
    void start_cell(int depth, std::string_view repeated, std::string_view value_type, std::string_view string_value);
    void end_cell();
    void end_row();
    void add_places(std::uint64_t row, const HeldCell& cell);
    [[noreturn]] static void beyond_the_sheet();

    OdsReadState& state_;
    std::uint64_t max_repeated_;
    std::uint64_t repeats_left_;  // further cells that repeats may still add

    int table_depth_ = 0;  // the depth of the open element of each kind; 0: none
    int row_depth_ = 0;
    int cell_depth_ = 0;
    int annotation_depth_ = 0;

    std::string title_;
    std::uint64_t next_row_ = 1;
    std::uint64_t row_ = 1;   // the open row's first row number
    std::uint64_t rows_ = 1;  // and how many rows it stands for
    std::uint64_t next_column_ = 1;
    std::vector<HeldCell> held_;  // a repeated row's cells with content, until the row ends

    HeldCell cell_;  // the open cell
    bool cell_is_text_ = false;
    std::string string_value_;
    OdfText cell_text_;
    OdfText comment_;
    SheetPlaces places_;  // the open table's
};

}  // namespace quorvane
