// The table of formats: one row per format this build reads (its kind, extensions, whether the
// default choice collects it, its reader and the reader's version). Every list of formats and
// every choice of a reader reads this table; a new format is one reader folder and one row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/pptx/pptx_reader.hpp"  // HAS_PPTX
#include "search/reader.hpp"

namespace quorvane {

// How a file is read, by its extension.
enum class FileKind { none, plain_text, pdf, docx, xlsx, pptx, odt, ods, odp, xls, doc, ppt };

// A document reader: hands the places of the file at `path` to `out` as reader.hpp says.
using DocumentReader = void (*)(const std::string& path, ReaderContext& context, UnitSink& out);

// One format.
struct FormatRow {
    FileKind kind = FileKind::none;
    // Its extensions without the dot, lower case, in the order they are listed.
    std::vector<std::string_view> extensions;
    // Whether the default choice collects it (the formats added later, such as OpenDocument and
    // the legacy Office formats, are left out of it).
    bool collected_by_default = false;
    // Its reader; none for plain text, which search_file reads in pieces or whole itself.
    DocumentReader read = nullptr;
    // The reader's version, part of the key of its readings in the extraction cache (the PDF
    // reader's with MuPDF's version in it); 0 for plain text.
    std::uint64_t reader_version = 0;
};

// Every format this build reads, in the order in which they are shown and listed (the PPTX row
// only when presentation support is built in).
const std::vector<FormatRow>& format_table();

// The row of the file at `path` by its extension (file_extension); nullptr for a file of no
// known format.
const FormatRow* format_of(std::string_view path);

}  // namespace quorvane
