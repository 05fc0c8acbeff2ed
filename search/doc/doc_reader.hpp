// The DOC reader's entry and version: Word 97-2003 documents (an OLE2 compound file).
#pragma once

#include <cstdint>
#include <string>

#include "search/match/unit_sink.hpp"

namespace quorvane {

// Hands the places of the DOC file at `path` to `out` in reading order (each paragraph "行{n}", text boxes after their
// anchor's, then the comments "コメント"), as search/reader.hpp's contract says: a failure ends in one diagnostic and
// the file's problem. Throws only what `out` throws.
void extract_doc(const std::string& path, UnitSink& out);

// Raised whenever the reader's output can change (FormatRow::reader_version).
inline constexpr std::uint32_t DOC_READER_VERSION = 1;

}  // namespace quorvane
