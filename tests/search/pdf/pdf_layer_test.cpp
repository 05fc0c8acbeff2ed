// The MuPDF layer: errors as exceptions, silence, the memory cap, clean drops, one context per thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/file_access.hpp"
#include "search/pdf/mupdf_layer.hpp"
#include "tests/support/pdf_test_support.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::make_test_pdf;
using testing::TempDir;
using testing::write_file;

// Every page's text and annotation contents, read through the layer.
std::vector<std::string> read_document(MupdfContext& context, const std::string& path) {
    std::vector<std::string> texts;
    // Declared before the pages, so it is destroyed after them.
    const PdfDocument document = PdfDocument::open(context, open_regular_file(path));
    for (int index = 0; index < document.page_count(); ++index) {
        const PdfPage page = document.load_page(index);
        // The string is built within this statement, while the temporaries that the view comes
        // from are still alive.
        texts.emplace_back(page.structured_text().plain_text().view());
        for (PdfAnnotation annotation = page.first_annotation(); annotation; annotation = annotation.next())
            texts.push_back(annotation.contents());
    }
    return texts;
}

TEST(MupdfLayer, ErrorsBecomeExceptionsWithMupdfsMessageAndNothingIsPrinted) {
    TempDir dir;
    write_file(dir.file("a.pdf"), "not a PDF at all");
    // The second argument makes the page tree declare two pages although only one exists. Opening
    // therefore succeeds and page_count() repeats the declared 2; the gap shows up when the second
    // page is loaded.
    write_file(dir.file("short.pdf"), make_test_pdf({{{"text"}}}, 2));
    MupdfContext context;

    ::testing::internal::CaptureStderr();
    try {
        PdfDocument::open(context, open_regular_file(dir.file("a.pdf")));
        ADD_FAILURE() << "no MupdfError";
    } catch (const MupdfError& e) {
        EXPECT_STREQ(e.what(), "no objects found");
    }
    const PdfDocument short_document = PdfDocument::open(context, open_regular_file(dir.file("short.pdf")));
    EXPECT_EQ(short_document.page_count(), 2);
    EXPECT_NO_THROW(short_document.load_page(0));
    try {
        // Indexes start at 0 while MuPDF's message counts from 1, so index 1 is reported as page
        // 2.
        short_document.load_page(1);
        ADD_FAILURE() << "no MupdfError";
    } catch (const MupdfError& e) {
        EXPECT_STREQ(e.what(), "cannot find page 2 in page tree");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(MupdfLayer, PlainTextEndsEachLineAndEachBlock) {
    TempDir dir;
    write_file(dir.file("a.pdf"), make_test_pdf({{{"one", "two"}, {{"Text", "note"}, {"Text", ""}}}}));
    MupdfContext context;
    // Each line gives one newline and the end of the block one more, hence "two\n\n". Annotations
    // follow their page's text, and one with empty contents still takes a slot.
    EXPECT_EQ(read_document(context, dir.file("a.pdf")), (std::vector<std::string>{"one\ntwo\n\n", "note", ""}));
}

TEST(MupdfLayer, MemoryCapTurnsAHugePageIntoAFailureAndTheContextLivesOn) {
    TempDir dir;
    const std::string bomb = dir.file("bomb.pdf");
    const std::string small = dir.file("small.pdf");
    write_file(bomb, testing::make_text_bomb_pdf(4));  // a million characters on one page
    write_file(small, make_test_pdf({{{"small"}}}));

    // 32u << 20 is 33,554,432 bytes, the cap for everything this context allocates.
    MupdfContext context(32u << 20);
    ::testing::internal::CaptureStderr();
    {
        // The inner scope drops the document and page before the same context reads the small
        // file. Opening and loading stay outside EXPECT_THROW, so the failure has to come from
        // extracting the text.
        const PdfDocument document = PdfDocument::open(context, open_regular_file(bomb));
        const PdfPage page = document.load_page(0);
        EXPECT_THROW(page.structured_text(), MupdfError);
    }
    EXPECT_EQ(read_document(context, small), (std::vector<std::string>{"small\n\n"}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(MupdfLayer, EverythingTakenFromMupdfIsGivenBack) {
    TempDir dir;
    const std::string path = dir.file("a.pdf");
    write_file(path, make_test_pdf({{{"text", "日本語"}, {{"Text", "note"}}}, {{"more"}}}));
    MupdfContext context;
    // The first pass loads fonts and tables that the context keeps for good.
    read_document(context, path);
    // The store keeps resources cached for reuse. Emptying it before both measurements leaves only
    // what the context holds for good or what was not given back.
    fz_empty_store(context.get());
    const std::size_t settled = context.memory_in_use();
    // Three more passes, so that anything kept per document would add up and break the exact
    // comparison.
    for (int pass = 0; pass < 3; ++pass) read_document(context, path);
    fz_empty_store(context.get());
    EXPECT_EQ(context.memory_in_use(), settled);
}

TEST(MupdfLayer, ThreadsWithTheirOwnContextsReadTheSameDocument) {
    const std::string path = std::string(QUORVANE_FIXTURES) + "/pdf/japanese_report.pdf";
    ReaderContext reference_context;
    const FileMatches expected = extract_pdf(path, reference_context).match("報告書");
    ASSERT_EQ(expected.total, 3);

    // Sized before the threads start, so the vector never reallocates under them. Thread t writes
    // slots t * 10 to t * 10 + 9, for example 20 to 29 for t = 2; no slot is shared and no lock is
    // needed.
    std::vector<FileMatches> results(4 * 10);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; results and path outlive
        // the threads, which are joined below.
        threads.emplace_back([&results, &path, t] {
            ReaderContext context;
            for (std::size_t round = 0; round < 10; ++round)
                results[t * 10 + round] = extract_pdf(path, context).match("報告書");
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const FileMatches& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace quorvane
