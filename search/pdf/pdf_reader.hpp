// The PDF reader's entry and version: one place per page, its annotations counted with it.
#pragma once

#include <cstdint>
#include <string>

#include "search/match/unit_sink.hpp"
#include "search/reader.hpp"

namespace quorvane {

// Hands the pages of the PDF file at `path` to `out` ("{n}", each with its annotations'
// contents counted), through the thread's MuPDF context in `context`. A file that cannot be
// opened ends in one diagnostic and its problem; a page that fails to load or to give its text
// throws ReaderFailure, as does a context MuPDF cannot create. Lets out what `out` throws.
void extract_pdf(const std::string& path, ReaderContext& context, UnitSink& out);

// Raised whenever the reader's output can change (FormatRow::reader_version, which also holds
// MuPDF's version).
inline constexpr std::uint32_t PDF_READER_VERSION = 1;

}  // namespace quorvane
