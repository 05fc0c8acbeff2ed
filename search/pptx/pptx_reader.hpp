// The PPTX reader's entry and version, and its bound on the bytes it inflates from one presentation.
#pragma once

#include <cstdint>
#include <string>

#include "search/match/unit_sink.hpp"

namespace quorvane {

// True when presentation support is built in; settled at build time.
#ifdef QUORVANE_HAS_PPTX
inline constexpr bool HAS_PPTX = true;
#else
inline constexpr bool HAS_PPTX = false;
#endif

// The most bytes that one presentation's parts (presentation, slides, notes slides, comment
// parts) may inflate to in all. Each part is read at most once, so a crafted file (parts that
// share compressed data, a slide listed many times) costs at most this much time and memory.
inline constexpr std::uint64_t MAX_PRESENTATION_BYTES = 1ull << 30;

// Hands the places of the PPTX file at `path` to `out` in reading order (each shape "スライド{n}"
// and the notes "スライド{n} ノート", then the comment parts "コメント"), as search/reader.hpp's
// contract says. Reads nothing when presentation support is not built in (HAS_PPTX). Throws
// only what `out` throws.
void extract_pptx(const std::string& path, UnitSink& out);

// Raised whenever the reader's output can change (FormatRow::reader_version).
inline constexpr std::uint32_t PPTX_READER_VERSION = 1;

// extract_pptx with the given bound instead of MAX_PRESENTATION_BYTES. Reaching the bound in
// the slides ends the reader with a diagnostic; in the comment parts it ends that step quietly.
// Throws only what `out` throws.
void extract_pptx_within(const std::string& path, std::uint64_t max_bytes, UnitSink& out);

}  // namespace quorvane
