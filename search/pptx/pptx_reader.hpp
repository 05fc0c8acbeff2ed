// The PPTX reader's bound on the bytes it inflates from one presentation.
#pragma once

#include <cstdint>
#include <string>

#include "search/match/unit_sink.hpp"

namespace quorvane {

// The most bytes that one presentation's parts (presentation, slides, notes slides, comment
// parts) may inflate to in all. Each part is read at most once, so a crafted file (parts that
// share compressed data, a slide listed many times) costs at most this much time and memory.
inline constexpr std::uint64_t MAX_PRESENTATION_BYTES = 1ull << 30;

// extract_pptx with the given bound instead of MAX_PRESENTATION_BYTES. Reaching the bound in
// the slides ends the reader with a diagnostic; in the comment parts it ends that step quietly.
// Throws only what `out` throws.
void extract_pptx_within(const std::string& path, std::uint64_t max_bytes, UnitSink& out);

}  // namespace quorvane
