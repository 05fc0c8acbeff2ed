// One worksheet's cells and comments, turned into searchable places in reading order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/match/unit_sink.hpp"
#include "search/sheet/cell_ref.hpp"
#include "search/sheet/sheet_places.hpp"
#include "search/xlsx/xlsx_strings.hpp"

namespace quorvane {

class ZipArchive;

// Reads a legacy comments part ("xl/commentsN.xml") of `archive` into its comments (each one's
// runs joined, no author), in the part's order; order_and_keep_last puts them in reading order. Throws
// std::runtime_error naming `part` when the part cannot be read, is not well-formed XML, or a comment's "ref" is not a
// cell reference on the sheet.
std::vector<CellComment> read_comments_part(const ZipArchive& archive, std::string_view part);

// Reads the worksheet part `part` of `archive` and adds its places to `out`, in reading
// order: for each cell that holds a text value, "{title}!{coordinate}" with the text, and for
// each comment (on cells with or without a value, with or without a <c> element),
// "{title}!{coordinate} コメント" with the comment's text, right after its cell's value (SheetPlaces). Only
// shared strings, inline strings and the stored text results of formulas are text; numbers,
// dates, truth values, errors and cells without a stored value give no place. `comments` must
// be in reading order. The part is streamed: memory follows the texts kept, not its size.
//
// Throws std::runtime_error naming the part when it cannot be read or is not well-formed XML;
// no place of the sheet is added then. Throws std::runtime_error when the sheet is damaged (a
// row number or cell reference that is malformed or outside the sheet, a shared string index
// the table lacks); the places that come before the damage in reading order are added first.
void add_worksheet_units(const ZipArchive& archive, std::string_view part, std::string_view title,
                         const SharedStrings& strings, const std::vector<CellComment>& comments, UnitSink& out);

}  // namespace quorvane
