// The ODP reader's entry and version: OpenDocument presentations.
#pragma once

#include <cstdint>
#include <string>

#include "search/match/unit_sink.hpp"

namespace quorvane {

// Hands the places of the ODP file at `path` to `out` in reading order (each shape "スライド{n}" and the notes
// "スライド{n} ノート", then the comments "コメント"), as search/reader.hpp's contract says: a failure ends in one
// diagnostic and the file's problem. Throws only what `out` throws.
void extract_odp(const std::string& path, UnitSink& out);

// Raised whenever the reader's output can change (FormatRow::reader_version).
inline constexpr std::uint32_t ODP_READER_VERSION = 1;

}  // namespace quorvane
