// The sheets of an OpenDocument spreadsheet: text cells and comments as places, repeated cells expanded within bounds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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
//
// The content part is read as add_ods_content reads it with plain_first, as it inflates.
void add_ods_sheets(const ZipArchive& archive, UnitSink& out, OdsReadState& state,
                    std::uint64_t max_repeated_cells = MAX_ODS_REPEATED_CELLS);

// How add_ods_content reads a content part: the plain XML reader first, or expat alone.
enum class OdsContentReading { plain_first, expat_only };

// Adds the places of the content part `part` to `out`, as add_ods_sheets does, and throws as it
// does; the part is fed in pieces of the sizes `pieces` gives (then of ZipArchive::CHUNK_BYTES),
// as an archive's entry is inflated.
//
// With plain_first, the part goes to the plain XML reader (XmlPlainReader), whose events drive
// the same walk, with the plain cells of LibreOffice's spreadsheets ("<table:table-cell ...>
// <text:p>text</text:p></table:table-cell>") taken whole. Where that reader refuses the part
// (anything that is not plain XML, or not well-formed), or the walk throws, the part is read
// again by expat alone, whose places are passed on but for those the plain reading added
// before: the places, failures and their messages are always those of expat_only. Memory stays
// within XmlPlainReader's and expat's bounds, whatever the part's size.
void add_ods_content(std::string_view part, std::span<const std::size_t> pieces, UnitSink& out, OdsReadState& state,
                     std::uint64_t max_repeated_cells, OdsContentReading how);

// extract_ods with the given bound instead of MAX_ODS_REPEATED_CELLS.
void extract_ods_within(const std::string& path, std::uint64_t max_repeated_cells, UnitSink& out);

}  // namespace quorvane
