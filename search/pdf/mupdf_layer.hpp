// The C++ face of MuPDF: owners of documents, pages, text and buffers; errors as MupdfError.
#pragma once

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/file_access.hpp"
#include "search/pdf/mupdf_context.hpp"

namespace quorvane {

// Owns one reference to a MuPDF object and drops it with `Drop` on the context it came from.
// The context must outlive the owner.
template <typename T, void (*Drop)(fz_context*, T*)>
class MupdfOwner {
public:
    MupdfOwner() = default;
    MupdfOwner(fz_context* context, T* object) noexcept : context_(context), object_(object) {}
    ~MupdfOwner() { reset(); }
    MupdfOwner(MupdfOwner&& other) noexcept
        : context_(other.context_), object_(std::exchange(other.object_, nullptr)) {}
    MupdfOwner& operator=(MupdfOwner&& other) noexcept {
        if (this != &other) {
            reset();
            context_ = other.context_;
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    MupdfOwner(const MupdfOwner&) = delete;
    MupdfOwner& operator=(const MupdfOwner&) = delete;

    T* get() const noexcept { return object_; }
    fz_context* context() const noexcept { return context_; }

private:
    void reset() noexcept {
        if (object_ != nullptr) Drop(context_, std::exchange(object_, nullptr));
    }

    fz_context* context_ = nullptr;
    T* object_ = nullptr;
};

void drop_pdf_page(fz_context* context, pdf_page* page);

// A buffer of bytes made by MuPDF.
class MupdfBuffer {
public:
    MupdfBuffer(fz_context* context, fz_buffer* buffer) : buffer_(context, buffer) {}

    // The buffer's bytes, valid while the buffer lives.
    std::string_view view() const;

private:
    MupdfOwner<fz_buffer, fz_drop_buffer> buffer_;
};

// A page's structured text.
class StextPage {
public:
    StextPage(fz_context* context, fz_stext_page* page) : page_(context, page) {}

    // The text as UTF-8 plain text, as MuPDF writes it: a line feed after each line and one
    // more after each block. Throws MupdfError.
    MupdfBuffer plain_text() const;

private:
    MupdfOwner<fz_stext_page, fz_drop_stext_page> page_;
};

// One entry of a page's annotation list, borrowed from its page: valid while the page lives.
// An empty handle (false) stands for the end of the list.
class PdfAnnotation {
public:
    PdfAnnotation(fz_context* context, pdf_annot* annotation) : context_(context), annotation_(annotation) {}

    explicit operator bool() const { return annotation_ != nullptr; }

    // The annotation's contents text (/Contents) as UTF-8; empty when it has none. Throws
    // MupdfError.
    std::string contents() const;

    // The next annotation of the same page, or an empty handle. Throws MupdfError.
    PdfAnnotation next() const;

private:
    fz_context* context_;
    pdf_annot* annotation_;
};

// One loaded page of a PDF document. The document must outlive it.
class PdfPage {
public:
    PdfPage(fz_context* context, pdf_page* page) : page_(context, page) {}

    // The structured text of the page's own contents (annotations left out), extracted with
    // MuPDF's default options. Throws MupdfError.
    StextPage structured_text() const;

    // The first entry of MuPDF's annotation list of the page (links, pop-ups and form fields
    // are not in it), or an empty handle. Throws MupdfError.
    PdfAnnotation first_annotation() const;

private:
    MupdfOwner<pdf_page, drop_pdf_page> page_;
};

// An open PDF document, read from a file that it keeps open until it goes away.
class PdfDocument {
public:
    // Opens the PDF in `file` (repairing a broken cross-reference table as MuPDF does). Throws
    // MupdfError with MuPDF's message when the file is no PDF MuPDF can open, and when the
    // document is encrypted with a password (none is supplied, so its text cannot be read);
    // std::runtime_error when `file` cannot be read through stdio.
    static PdfDocument open(MupdfContext& context, FileDescriptor file);

    // The number of pages. Throws MupdfError.
    int page_count() const;

    // The page at `index`, counted from 0. Throws MupdfError.
    PdfPage load_page(int index) const;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    using File = std::unique_ptr<std::FILE, FileCloser>;

    PdfDocument(File file, fz_context* context, pdf_document* document)
        : file_(std::move(file)), document_(context, document) {}

    File file_;  // declared before document_: MuPDF reads it until the document is dropped
    MupdfOwner<pdf_document, pdf_drop_document> document_;
};

}  // namespace quorvane
