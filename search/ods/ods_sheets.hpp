// The sheets of an OpenDocument spreadsheet: text cells and comments as places, repeated cells expanded within bounds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "search/match/unit_sink.hpp"

namespace quorvane {

class ZipArchive;

// The most cells that repeats ("table:number-columns-repeated", and whole rows by
// "table:number-rows-repeated") may add beyond the first of each repeated cell with a text or a
// comment, in one spreadsheet. A
// spreadsheet program writes a run of equal cells as one repeated cell: a text filled down a
// whole column gives a million places, which is as far as this goes. Empty repeated cells (the
// padding a spreadsheet program writes up to the sheet's last row and column) add none and
// cost nothing, whatever their count.
inline constexpr std::uint64_t MAX_ODS_REPEATED_CELLS = std::uint64_t{1} << 20;

// Where reading stopped, for the reader's diagnostic.
struct OdsReadState {
    std::optional<std::string> sheet;  // the title of the sheet being read, if any
};

// Reads the content part of the spreadsheet `archive` as it inflates and adds to `out`, sheet
// by sheet ("table:table" in order), row by row, each row left to right: for each cell whose
// value is text (office:value-type "string", or none given with paragraphs; a formula's text
// result), "{title}!{coordinate}" with its text (office:string-value when given, else its
// paragraphs joined by LF), then for a cell with a comment ("office:annotation"),
// "{title}!{coordinate} コメント" with the comment's paragraphs joined by LF. Coordinates count
// repeated columns and rows, as XLSX names cells ("A1", "AB12"); a repeated cell gives its
// places for every column and row it stands for. Numbers, dates, times, truth values and
// cells without content give nothing; so do shapes anchored in cells.
//
// Throws as stream_odf_content does (an encrypted package, no content part, damaged XML, not a
// spreadsheet); throws std::runtime_error when a cell with text or a comment lies beyond the
// sheet's last row (1048576) or column (XFD), and ReadFailure (over_limit) when repeated cells
// would add more than `max_repeated_cells` cells. `state` says where it stopped. The places
// added before a failure stay added.
void add_ods_sheets(const ZipArchive& archive, UnitSink& out, OdsReadState& state,
                    std::uint64_t max_repeated_cells = MAX_ODS_REPEATED_CELLS);

// extract_ods with the given bound instead of MAX_ODS_REPEATED_CELLS.
void extract_ods_within(const std::string& path, std::uint64_t max_repeated_cells, UnitSink& out);

}  // namespace quorvane
