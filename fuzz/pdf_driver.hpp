// One fuzz input through the PDF reader, with the thread's reader context kept across inputs.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "tests/support/reader_entry_points.hpp"

namespace quorvane::fuzzing {

// Writes the input as a PDF file and reads it as a search worker does: a ReaderFailure (a page
// that cannot be read) is the one failure that may leave the reader.
inline void run_pdf_input(std::span<const std::uint8_t> data, const ScratchDir& scratch, ReaderContext& context) {
    const std::string path = scratch.file("input.pdf");
    write_bytes(path, as_text(data));
    try {
        const ExtractedText extracted = extract_pdf(path, context);
        check(!extracted.is_lines(), "a PDF read as plain text");
        check_extracted(extracted,
                        extracted.unit_count() > 0 ? keyword_from(extracted.unit_text(0), 11) : std::string());
    } catch (const ReaderFailure&) {
    }
}

}  // namespace quorvane::fuzzing
