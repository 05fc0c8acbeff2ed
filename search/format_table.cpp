// The rows of the format table, each naming its reader and the reader's version.
#include "search/format_table.hpp"

#include "search/doc/doc_reader.hpp"
#include "search/docx/docx_reader.hpp"
#include "search/file_formats.hpp"
#include "search/odp/odp_reader.hpp"
#include "search/ods/ods_reader.hpp"
#include "search/odt/odt_reader.hpp"
#include "search/pdf/mupdf_context.hpp"
#include "search/pdf/pdf_reader.hpp"
#include "search/ppt/ppt_reader.hpp"
#include "search/pptx/pptx_reader.hpp"
#include "search/xls/xls_reader.hpp"
#include "search/xlsx/xlsx_reader.hpp"

namespace quorvane {

namespace {

// A reader that needs no per-thread state, in the table's form.
template <void (*Extract)(const std::string&, UnitSink&)>
void read_without_context(const std::string& path, ReaderContext& /*context*/, UnitSink& out) {
    // The reader is a template argument, so each instantiation is a plain function whose address
    // fits DocumentReader.
    Extract(path, out);
}

}  // namespace

const std::vector<FormatRow>& format_table() {
    // Built once on the first call and never changed afterwards, which keeps the row pointers
    // handed out by format_of valid.
    static const std::vector<FormatRow> rows = [] {
        std::vector<FormatRow> table;
        // The reader's version fills the upper 32 bits and MuPDF's number the lower 32, so a
        // change in either changes the key: versions 2 and 5 would give 0x200000005. The reader's
        // version is widened before the shift, and the cast keeps MuPDF's number out of the upper
        // half.
        table.push_back({FileKind::pdf,
                         {"pdf"},
                         true,
                         extract_pdf,
                         std::uint64_t{PDF_READER_VERSION} << 32 | static_cast<std::uint32_t>(mupdf_version_number())});
        table.push_back({FileKind::docx, {"docx"}, true, read_without_context<extract_docx>, DOCX_READER_VERSION});
        table.push_back({FileKind::xlsx, {"xlsx"}, true, read_without_context<extract_xlsx>, XLSX_READER_VERSION});
        // Without this row "pptx" is also missing from known_formats, and format_of returns
        // nullptr for such a file.
        if (HAS_PPTX)
            table.push_back({FileKind::pptx, {"pptx"}, true, read_without_context<extract_pptx>, PPTX_READER_VERSION});
        // The one row whose `read` is null, so a caller has to check it, or the kind, before
        // calling through it.
        table.push_back({FileKind::plain_text, {"csv", "txt", "md", "html", "htm", "xml"}, true, nullptr, 0});
        table.push_back({FileKind::odt, {"odt"}, false, read_without_context<extract_odt>, ODT_READER_VERSION});
        table.push_back({FileKind::ods, {"ods"}, false, read_without_context<extract_ods>, ODS_READER_VERSION});
        table.push_back({FileKind::odp, {"odp"}, false, read_without_context<extract_odp>, ODP_READER_VERSION});
        table.push_back({FileKind::xls, {"xls"}, false, read_without_context<extract_xls>, XLS_READER_VERSION});
        table.push_back({FileKind::doc, {"doc"}, false, read_without_context<extract_doc>, DOC_READER_VERSION});
        table.push_back({FileKind::ppt, {"ppt"}, false, read_without_context<extract_ppt>, PPT_READER_VERSION});
        return table;
    }();
    return rows;
}

const FormatRow* format_of(std::string_view path) {
    // Kept in a named string because `name` below is a view into it. "docs/Report.PDF" gives
    // ".pdf" here, then "pdf", which finds the PDF row.
    const std::string extension = file_extension(path);
    // Must come before substr(1), which throws std::out_of_range on an empty view. A bare "."
    // passes, leaves an empty name and matches no row.
    if (extension.empty()) return nullptr;
    const std::string_view name = std::string_view(extension).substr(1);
    for (const FormatRow& row : format_table())
        for (const std::string_view known : row.extensions)
            if (known == name) return &row;
    return nullptr;
}

}  // namespace quorvane
