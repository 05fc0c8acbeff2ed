// The XLS reader's entry and version: Excel 97-2003 workbooks (BIFF8 in an OLE2 compound file).
#pragma once

#include <cstdint>
#include <string>

#include "search/match/unit_sink.hpp"

namespace quorvane {

// Hands the places of the XLS file at `path` to `out` in reading order (each text cell "{sheet}!{cell}" and each
// comment "{sheet}!{cell} コメント", sheet by sheet), as search/reader.hpp's contract says: a failure ends in one
// diagnostic and the file's problem. Throws only what `out` throws.
void extract_xls(const std::string& path, UnitSink& out);

// Raised whenever the reader's output can change (FormatRow::reader_version).
inline constexpr std::uint32_t XLS_READER_VERSION = 1;

}  // namespace quorvane
