// One worksheet of an Excel 97-2003 workbook: its text cells and comments in reading order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/match/unit_sink.hpp"

namespace quorvane {

// The most shared strings one workbook may declare and hold.
inline constexpr std::uint32_t MAX_XLS_SHARED_STRINGS = std::uint32_t{1} << 24;

// The shared string table: every string's text, one after another.
class XlsSharedStrings {
public:
    // Reads the table from an SST record's data and its CONTINUE records. Throws
    // std::runtime_error when it is damaged, ReadFailure (over_limit) when it declares more
    // than MAX_XLS_SHARED_STRINGS strings.
    static XlsSharedStrings read(const std::vector<std::string_view>& segments);

    std::size_t size() const { return ends_.size(); }
    // The text of string `index` (< size()).
    std::string_view at(std::size_t index) const;

private:
    std::string texts_;
    std::vector<std::uint32_t> ends_;
};

// Adds the places of the worksheet whose BOF record starts at `offset` of the workbook stream:
// for each text cell (LABELSST, LABEL, RSTRING, a FORMULA's STRING result) in the stream's
// order, "{title}!{coordinate}" with its text, and for each comment (NOTE with its OBJ and
// TXO), "{title}!{coordinate} コメント" with its text, merged in reading order as the XLSX reader
// merges them. Embedded chart substreams are passed over. Throws std::runtime_error when the
// sheet is damaged (a record past the stream, a shared string index the table lacks, chart
// substreams nested more than 16 deep); the places read before the damage are added first.
// `budget` is the number of stream bytes that the walks of all sheets may still pass over;
// past it, ReadFailure (over_limit) is thrown, so that sheets whose offsets overlap cost no
// more than a bounded multiple of the stream.
void add_xls_sheet_units(std::string_view stream, std::size_t offset, std::string_view title,
                         const XlsSharedStrings& strings, std::uint64_t& budget, UnitSink& out);

}  // namespace quorvane
