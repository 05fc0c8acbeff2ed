// The MuPDF layer's operations, each MuPDF call run inside the one fz_try wrapper below.
#include "search/pdf/mupdf_layer.hpp"

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "base/read_failure.hpp"

namespace quorvane {

namespace {

// Every MuPDF call that can fail goes through here: the one place where MuPDF's setjmp/longjmp
// error handling meets C++.
//
// Runs `step` inside fz_try and turns a MuPDF error into a MupdfError carrying MuPDF's
// message, thrown only after the fz_try/fz_catch frame has been left. A longjmp skips
// destructors and must not meet a C++ exception, so the step is a lambda that only calls
// MuPDF and stores plain values: noexcept and trivially destructible, checked here.
template <typename Step>
void run_guarded(fz_context* context, Step&& step) {
    static_assert(std::is_nothrow_invocable_v<Step&>, "a guarded step must be noexcept");
    static_assert(std::is_trivially_destructible_v<std::remove_cvref_t<Step>>,
                  "a guarded step must hold nothing with a destructor");
    volatile bool failed = false;
    fz_try(context) { step(); }
    fz_catch(context) { failed = true; }
    if (failed) throw MupdfError(fz_caught_message(context));
}

}  // namespace

void drop_pdf_page(fz_context* context, pdf_page* page) { fz_drop_page(context, &page->super); }

std::string_view MupdfBuffer::view() const {
    unsigned char* data = nullptr;
    const std::size_t length = fz_buffer_storage(buffer_.context(), buffer_.get(), &data);
    if (data == nullptr) return {};
    return std::string_view(reinterpret_cast<const char*>(data), length);
}

MupdfBuffer StextPage::plain_text() const {
    fz_context* const context = page_.context();
    fz_stext_page* const page = page_.get();
    fz_buffer* buffer = nullptr;
    run_guarded(context, [&]() noexcept { buffer = fz_new_buffer_from_stext_page(context, page); });
    return MupdfBuffer(context, buffer);
}

std::string PdfAnnotation::contents() const {
    fz_context* const context = context_;
    pdf_annot* const annotation = annotation_;
    const char* text = nullptr;
    run_guarded(context, [&]() noexcept { text = pdf_annot_contents(context, annotation); });
    // The text belongs to the annotation's object and stays valid until the object changes.
    return text == nullptr ? std::string() : std::string(text);
}

PdfAnnotation PdfAnnotation::next() const {
    fz_context* const context = context_;
    pdf_annot* const annotation = annotation_;
    pdf_annot* next = nullptr;
    run_guarded(context, [&]() noexcept { next = pdf_next_annot(context, annotation); });
    return PdfAnnotation(context, next);
}

StextPage PdfPage::structured_text() const {
    fz_context* const context = page_.context();
    pdf_page* const page = page_.get();
    fz_stext_page* text = nullptr;
    // With no options MuPDF uses its defaults; it runs the page's contents only, so the
    // appearance of an annotation (a free-text box, a stamp) never enters the page's text.
    run_guarded(context, [&]() noexcept { text = fz_new_stext_page_from_page(context, &page->super, nullptr); });
    return StextPage(context, text);
}

PdfAnnotation PdfPage::first_annotation() const {
    fz_context* const context = page_.context();
    pdf_page* const page = page_.get();
    pdf_annot* first = nullptr;
    run_guarded(context, [&]() noexcept { first = pdf_first_annot(context, page); });
    return PdfAnnotation(context, first);
}

PdfDocument PdfDocument::open(MupdfContext& mupdf, FileDescriptor file) {
    File stdio_file(::fdopen(file.get(), "rb"));
    if (!stdio_file)
        throw ReadFailure(ProblemKind::unreadable, std::string("cannot read the file: ") + std::strerror(errno));
    file.release();  // closed with stdio_file from now on

    fz_context* const context = mupdf.get();
    std::FILE* const raw_file = stdio_file.get();
    fz_stream* stream_pointer = nullptr;
    run_guarded(context, [&]() noexcept { stream_pointer = fz_open_file_ptr_no_close(context, raw_file); });
    pdf_document* document_pointer = nullptr;
    {
        // The document takes its own reference to the stream; this one ends here.
        const MupdfOwner<fz_stream, fz_drop_stream> stream(context, stream_pointer);
        run_guarded(context,
                    [&]() noexcept { document_pointer = pdf_open_document_with_stream(context, stream_pointer); });
    }
    PdfDocument document(std::move(stdio_file), context, document_pointer);

    // MuPDF has already tried the empty password; a document that still needs one only
    // yields undecrypted bytes.
    int needs_password = 0;
    run_guarded(context, [&]() noexcept { needs_password = pdf_needs_password(context, document_pointer); });
    if (needs_password != 0)
        throw ReadFailure(ProblemKind::password_protected, "the document is protected by a password");
    return document;
}

int PdfDocument::page_count() const {
    fz_context* const context = document_.context();
    pdf_document* const document = document_.get();
    int count = 0;
    run_guarded(context, [&]() noexcept { count = pdf_count_pages(context, document); });
    return count;
}

PdfPage PdfDocument::load_page(int index) const {
    fz_context* const context = document_.context();
    pdf_document* const document = document_.get();
    pdf_page* page = nullptr;
    run_guarded(context, [&]() noexcept { page = pdf_load_page(context, document, index); });
    return PdfPage(context, page);
}

}  // namespace quorvane
