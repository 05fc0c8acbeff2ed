// The PDF reader: one place per page, its text counted with its annotations' contents.
#include <optional>
#include <string>

#include "base/diagnostics.hpp"
#include "base/file_access.hpp"
#include "search/pdf/mupdf_layer.hpp"
#include "search/reader.hpp"

namespace quorvane {

namespace {

// Adds the contents of each of the page's annotations to the page's count. A failure anywhere
// in the walk ends it quietly: what was gathered stands and the page goes on.
void add_annotation_contents(const PdfPage& page, UnitSink& extracted) {
    try {
        for (PdfAnnotation annotation = page.first_annotation(); annotation; annotation = annotation.next())
            extracted.add_count_only(annotation.contents());
    } catch (const MupdfError&) {
    }
}

}  // namespace

void extract_pdf(const std::string& path, ReaderContext& context, UnitSink& extracted) {
    MupdfContext& mupdf = context.mupdf();

    std::optional<PdfDocument> document;
    try {
        document.emplace(PdfDocument::open(mupdf, open_regular_file(path)));
    } catch (const std::exception& e) {
        print_diagnostic("open PDF", path, e.what());
        return;
    }

    // From here on a failure leaves the reader: the file gives nothing for the keyword.
    int page_count = 0;
    try {
        page_count = document->page_count();
    } catch (const MupdfError& e) {
        throw ReaderFailure(std::string("cannot count the pages: ") + e.what());
    }

    for (int index = 0; index < page_count; ++index) {
        const std::string number = std::to_string(index + 1);
        try {
            const PdfPage page = document->load_page(index);
            extracted.add_unit(number, page.structured_text().plain_text().view());
            add_annotation_contents(page, extracted);
        } catch (const MupdfError& e) {
            throw ReaderFailure("page " + number + ": " + e.what());
        }
    }
}

}  // namespace quorvane
