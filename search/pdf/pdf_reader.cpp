// The PDF reader: one place per page, its text counted with its annotations' contents.
#include <optional>
#include <string>
#include <string_view>

#include "base/diagnostics.hpp"
#include "base/file_access.hpp"
#include "base/read_failure.hpp"
#include "base/unicode_text.hpp"
#include "search/pdf/mupdf_layer.hpp"
#include "search/pdf/pdf_reader.hpp"
#include "search/reader.hpp"

namespace quorvane {

namespace {

bool has_text(std::string_view text) { return !trim_whitespace(text).empty(); }

// Adds the contents of each of the page's annotations to the page's count; true when one of
// them holds text. A failure anywhere in the walk ends it without a diagnostic: what was
// gathered stands, the page goes on, and the file counts as read in part.
bool add_annotation_contents(const PdfPage& page, const std::string& number, UnitSink& extracted) {
    bool any_text = false;
    try {
        for (PdfAnnotation annotation = page.first_annotation(); annotation; annotation = annotation.next()) {
            const std::string contents = annotation.contents();
            any_text = any_text || has_text(contents);
            extracted.add_count_only(contents);
        }
    } catch (const MupdfError& e) {
        report_part_failure(extracted, "page " + number + ", annotations", e);
    }
    return any_text;
}

}  // namespace

void extract_pdf(const std::string& path, ReaderContext& context, UnitSink& extracted) {
    MupdfContext& mupdf = context.mupdf();

    std::optional<PdfDocument> document;
    if (!read_guarded(path, "open PDF", extracted,
                      [&] { document.emplace(PdfDocument::open(mupdf, open_regular_file(path))); }))
        return;

    // From here on a failure leaves the reader: the file gives nothing for the keyword.
    int page_count = 0;
    try {
        page_count = document->page_count();
    } catch (const MupdfError& e) {
        throw ReaderFailure(std::string("cannot count the pages: ") + e.what());
    }

    bool any_text = false;
    for (int index = 0; index < page_count; ++index) {
        const std::string number = std::to_string(index + 1);
        try {
            const PdfPage page = document->load_page(index);
            const MupdfBuffer page_text = page.structured_text().plain_text();
            const std::string_view text = page_text.view();
            any_text = any_text || has_text(text);
            extracted.add_unit(number, text);
            any_text = add_annotation_contents(page, number, extracted) || any_text;
        } catch (const MupdfError& e) {
            throw ReaderFailure("page " + number + ": " + e.what());
        }
    }
    // Pages without any text are most likely scanned images: nothing here can be found.
    if (page_count > 0 && !any_text)
        extracted.report_problem(ProblemKind::no_text, "no page holds text (scanned images?)");
}

}  // namespace quorvane
