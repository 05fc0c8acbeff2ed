// The one place that decides how a file is searched: by its extension, as plain text or as a document.
#include "search/search_file.hpp"

#include <algorithm>
#include <optional>

#include "search/match/text_piece_search.hpp"
#include "search/match/unit_matcher.hpp"
#include "search/pdf/mupdf_context.hpp"

namespace quorvane {

namespace {

// Gives every keyword's result the file's problem, which is the same for all of them.
std::vector<FileMatches> with_problem(std::vector<FileMatches> matches, const std::optional<ReadProblem>& problem) {
    if (problem)
        for (FileMatches& match : matches) match.problem = problem;
    return matches;
}

}  // namespace

FileKind file_kind(std::string_view path) {
    const std::string ext = file_extension(path);
    if (ext == ".csv" || ext == ".txt" || ext == ".md" || ext == ".html" || ext == ".htm" || ext == ".xml")
        return FileKind::plain_text;
    if (ext == ".pdf") return FileKind::pdf;
    if (ext == ".docx") return FileKind::docx;
    if (ext == ".xlsx") return FileKind::xlsx;
    if (ext == ".pptx" && HAS_PPTX) return FileKind::pptx;
    if (ext == ".odt") return FileKind::odt;
    if (ext == ".ods") return FileKind::ods;
    if (ext == ".odp") return FileKind::odp;
    if (ext == ".xls") return FileKind::xls;
    if (ext == ".doc") return FileKind::doc;
    if (ext == ".ppt") return FileKind::ppt;
    return FileKind::none;
}

void read_document(FileKind kind, const std::string& path, ReaderContext& context, UnitSink& out) {
    switch (kind) {
        case FileKind::pdf:
            extract_pdf(path, context, out);
            break;
        case FileKind::docx:
            extract_docx(path, out);
            break;
        case FileKind::xlsx:
            extract_xlsx(path, out);
            break;
        case FileKind::pptx:
            extract_pptx(path, out);
            break;
        case FileKind::odt:
            extract_odt(path, out);
            break;
        case FileKind::ods:
            extract_ods(path, out);
            break;
        case FileKind::odp:
            extract_odp(path, out);
            break;
        case FileKind::xls:
            extract_xls(path, out);
            break;
        case FileKind::doc:
            extract_doc(path, out);
            break;
        case FileKind::ppt:
            extract_ppt(path, out);
            break;
        case FileKind::plain_text:
        case FileKind::none:
            break;
    }
}

std::uint64_t reader_version(FileKind kind) {
    switch (kind) {
        case FileKind::pdf:
            return std::uint64_t{PDF_READER_VERSION} << 32 | static_cast<std::uint32_t>(mupdf_version_number());
        case FileKind::docx:
            return DOCX_READER_VERSION;
        case FileKind::xlsx:
            return XLSX_READER_VERSION;
        case FileKind::pptx:
            return PPTX_READER_VERSION;
        case FileKind::odt:
            return ODT_READER_VERSION;
        case FileKind::ods:
            return ODS_READER_VERSION;
        case FileKind::odp:
            return ODP_READER_VERSION;
        case FileKind::xls:
            return XLS_READER_VERSION;
        case FileKind::doc:
            return DOC_READER_VERSION;
        case FileKind::ppt:
            return PPT_READER_VERSION;
        case FileKind::plain_text:
        case FileKind::none:
            break;
    }
    return 0;
}

std::vector<FileMatches> search_file(const std::string& path, const std::vector<std::string>& keywords,
                                     ReaderContext& context, LineForm form, MatchOptions options,
                                     DocumentSource* documents) {
    const FileKind kind = file_kind(path);
    if (kind == FileKind::plain_text) {
        // Plain text that is UTF-8 is searched in pieces that stay in the cache; the rest
        // (CP932, a huge line) is read whole by its reader.
        std::optional<std::vector<FileMatches>> from_pieces =
            TextPieceSearch(keywords, options).search(path, context.read_buffer(), form);
        if (from_pieces) return std::move(*from_pieces);
        ExtractedText text = extract_text_based(path, context.whole_text());
        std::vector<FileMatches> matches = text.match_all(keywords, options);
        context.whole_text().keep(text.release_lines());
        return with_problem(std::move(matches), text.take_problem());
    }

    // A document's places are matched as its reader hands them over; only the hits are kept.
    UnitMatcher matcher(keywords, options);
    if (kind != FileKind::none) {
        if (documents != nullptr)
            documents->read(kind, path, context, matcher);
        else
            read_document(kind, path, context, matcher);
    }
    std::vector<FileMatches> matches = matcher.take_results();
    return with_problem(std::move(matches), matcher.take_problem());
}

}  // namespace quorvane
