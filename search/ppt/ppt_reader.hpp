// The PPT reader's entry and version: PowerPoint 97-2003 presentations (an OLE2 compound file).
#pragma once

#include <cstdint>
#include <string>

#include "search/match/unit_sink.hpp"

namespace quorvane {

// Hands the places of the PPT file at `path` to `out` in reading order (each text "スライド{n}" and the notes
// "スライド{n} ノート", then the comments "コメント"), as search/reader.hpp's contract says: a failure ends in one
// diagnostic and the file's problem. Throws only what `out` throws.
void extract_ppt(const std::string& path, UnitSink& out);

// Raised whenever the reader's output can change (FormatRow::reader_version).
inline constexpr std::uint32_t PPT_READER_VERSION = 1;

}  // namespace quorvane
