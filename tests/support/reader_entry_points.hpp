// Entry points for tests and fuzz targets: each reader's places kept as an ExtractedText, and
// one file matched against one keyword through that kept text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "search/doc/doc_reader.hpp"
#include "search/docx/docx_reader.hpp"
#include "search/format_table.hpp"
#include "search/match/extracted_text.hpp"
#include "search/match/match_types.hpp"
#include "search/odp/odp_reader.hpp"
#include "search/ods/ods_reader.hpp"
#include "search/ods/ods_sheets.hpp"
#include "search/odt/odt_reader.hpp"
#include "search/pdf/pdf_reader.hpp"
#include "search/ppt/ppt_reader.hpp"
#include "search/pptx/pptx_reader.hpp"
#include "search/reader.hpp"
#include "search/search_file.hpp"
#include "search/text/text_reader.hpp"
#include "search/xls/xls_reader.hpp"
#include "search/xlsx/xlsx_reader.hpp"

namespace quorvane {

// The places that the reader `Extract` gives for the file at `path`, kept whole.
template <void (*Extract)(const std::string&, UnitSink&)>
ExtractedText kept_places(const std::string& path) {
    ExtractedText text;
    Extract(path, text);
    return text;
}

// A reader's places kept whole, with the reader's own failure handling (extract_pdf throws
// ReaderFailure as its streaming form does).
inline ExtractedText extract_text_based(const std::string& path) {
    WholeTextScratch scratch;
    return extract_text_based(path, scratch);
}
inline ExtractedText extract_pdf(const std::string& path, ReaderContext& context) {
    ExtractedText text;
    extract_pdf(path, context, text);
    return text;
}
inline ExtractedText extract_docx(const std::string& path) { return kept_places<extract_docx>(path); }
inline ExtractedText extract_xlsx(const std::string& path) { return kept_places<extract_xlsx>(path); }
inline ExtractedText extract_pptx_within(const std::string& path, std::uint64_t max_bytes) {
    ExtractedText text;
    extract_pptx_within(path, max_bytes, text);
    return text;
}
inline ExtractedText extract_pptx(const std::string& path) { return extract_pptx_within(path, MAX_PRESENTATION_BYTES); }
inline ExtractedText extract_odt(const std::string& path) { return kept_places<extract_odt>(path); }
inline ExtractedText extract_ods_within(const std::string& path, std::uint64_t max_repeated_cells) {
    ExtractedText text;
    extract_ods_within(path, max_repeated_cells, text);
    return text;
}
inline ExtractedText extract_ods(const std::string& path) { return extract_ods_within(path, MAX_ODS_REPEATED_CELLS); }
inline ExtractedText extract_odp(const std::string& path) { return kept_places<extract_odp>(path); }
inline ExtractedText extract_xls(const std::string& path) { return kept_places<extract_xls>(path); }
inline ExtractedText extract_doc(const std::string& path) { return kept_places<extract_doc>(path); }
inline ExtractedText extract_ppt(const std::string& path) { return kept_places<extract_ppt>(path); }

// The reader of the file's format (its row of the format table), kept whole; a file of no
// known format gives an empty text.
inline ExtractedText extract_file(const std::string& path, ReaderContext& context) {
    const FormatRow* format = format_of(path);
    if (format == nullptr) return {};
    if (format->kind == FileKind::plain_text) return extract_text_based(path);
    ExtractedText text;
    format->read(path, context, text);
    return text;
}

// One file and one keyword through the kept text: the records and the total.
inline FileMatches search_in_file(const std::string& path, std::string_view keyword) {
    ReaderContext context;
    return extract_file(path, context).match(keyword);
}
inline FileMatches search_in_pdf(const std::string& path, std::string_view keyword) {
    ReaderContext context;
    return extract_pdf(path, context).match(keyword);
}
inline FileMatches search_in_docx(const std::string& path, std::string_view keyword) {
    return extract_docx(path).match(keyword);
}
inline FileMatches search_in_xlsx(const std::string& path, std::string_view keyword) {
    return extract_xlsx(path).match(keyword);
}
inline FileMatches search_in_xls(const std::string& path, std::string_view keyword) {
    return extract_xls(path).match(keyword);
}
inline FileMatches search_in_doc(const std::string& path, std::string_view keyword) {
    return extract_doc(path).match(keyword);
}
inline FileMatches search_in_ppt(const std::string& path, std::string_view keyword) {
    return extract_ppt(path).match(keyword);
}
inline FileMatches search_in_pptx(const std::string& path, std::string_view keyword) {
    if (!HAS_PPTX) return {};
    return extract_pptx(path).match(keyword);
}
inline FileMatches search_in_odt(const std::string& path, std::string_view keyword) {
    return extract_odt(path).match(keyword);
}
inline FileMatches search_in_ods(const std::string& path, std::string_view keyword) {
    return extract_ods(path).match(keyword);
}
inline FileMatches search_in_odp(const std::string& path, std::string_view keyword) {
    return extract_odp(path).match(keyword);
}

}  // namespace quorvane
