// Hostile PDF files: page tree loops, lying page counts, broken streams, deep nesting,
// passwords and impostors. Each runs in a child process so that a crash or a hang is reported
// as such instead of ending the test run.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/hostile_support.hpp"
#include "tests/support/pdf_test_support.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;

// A PDF file whose object n (from 1) is `objects[n - 1]`; object 1 is the catalog. Offsets in the
// cross-reference table are exact.
std::string pdf_of(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string stream_object(std::string_view dictionary_entries, std::string_view data) {
    return "<< " + std::string(dictionary_entries) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           std::string(data) + "\nendstream";
}

std::string text_content(std::string_view text) { return "BT /F1 12 Tf 72 720 Td (" + std::string(text) + ") Tj ET"; }

constexpr std::string_view FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A page object with parent `parent` drawing content object `content` in font object `font`.
std::string page_object(int parent, int content, int font) {
    return "<< /Type /Page /Parent " + std::to_string(parent) +
           " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >> /Contents " +
           std::to_string(content) + " 0 R >>";
}

// The usual shape: 1 catalog, 2 pages, then per page a page, its content, and one shared font.
// `pages_extra` goes into the page tree's root; `contents` are the raw content stream objects.
std::string pdf_with_pages(const std::vector<std::string>& contents, std::string_view pages_override = {}) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    const int font = 3;
    objects.push_back(std::string(FONT));
    std::string kids;
    for (const std::string& content : contents) {
        const int page = static_cast<int>(objects.size()) + 1;
        objects.push_back(page_object(2, page + 1, font));
        objects.push_back(content);
        kids += std::to_string(page) + " 0 R ";
    }
    objects[1] = pages_override.empty()
                     ? "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>"
                     : std::string(pages_override);
    return pdf_of(objects);
}

struct HostilePdfCase {
    const char* name;
    std::string bytes;
    std::string expected;    // run_summary of the hostile file, good.pdf and good.txt
    std::string diagnostic;  // the start of the one diagnostic after the path, or "" for none
};

void PrintTo(const HostilePdfCase& c, std::ostream* out) { *out << c.name; }

// What the good files after the hostile one give: a PDF read by the same MuPDF context, then a
// text file.
const std::string GOOD_ROWS = " good.pdf@1x1 good.txt@行1x1";

std::vector<HostilePdfCase> hostile_cases() {
    const std::string page_with_keyword = stream_object("", text_content("keyword one"));
    const std::string second_page = stream_object("", text_content("keyword two"));
    return {
        {"Control", pdf_with_pages({page_with_keyword, second_page}),
         "done 3 3 hostile.pdf@1x1 hostile.pdf@2x1" + GOOD_ROWS, ""},
        // The root lists itself among its kids.
        {"PageTreeLoopThroughTheRoot",
         pdf_with_pages({page_with_keyword}, "<< /Type /Pages /Kids [4 0 R 2 0 R] /Count 2 >>"), "done 3 2" + GOOD_ROWS,
         "search: "},
        // Kids point back to the root from a node below it.
        {"PageTreeLoopThroughAChild",
         pdf_of({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 3 >>",
                 "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 2 0 R] /Count 2 >>", page_object(3, 5, 6),
                 page_with_keyword, std::string(FONT)}),
         "done 3 2" + GOOD_ROWS, "search: "},
        {"HugePageCountClaim",
         pdf_with_pages({page_with_keyword}, "<< /Type /Pages /Kids [4 0 R] /Count 2147483647 >>"),
         "done 3 2" + GOOD_ROWS, "search: "},
        {"NegativePageCount", pdf_with_pages({page_with_keyword}, "<< /Type /Pages /Kids [4 0 R] /Count -7 >>"),
         "done 3 2" + GOOD_ROWS, ""},
        {"PageCountBeyondAnyInteger",
         pdf_with_pages({page_with_keyword}, "<< /Type /Pages /Kids [4 0 R] /Count 1e300 >>"), "done 3 2" + GOOD_ROWS,
         ""},
        // Broken streams on page 2: MuPDF reads what it can and the pages still count.
        {"GarbageInADeflatedStream",
         pdf_with_pages({page_with_keyword, stream_object("/Filter /FlateDecode", "\x78\x9C garbage, not deflate")}),
         "done 3 3 hostile.pdf@1x1" + GOOD_ROWS, ""},
        {"StreamLengthPastTheEndOfTheFile",
         pdf_with_pages(
             {page_with_keyword, "<< /Length 999999999 >>\nstream\n" + text_content("keyword two") + "\nendstream"}),
         "done 3 3 hostile.pdf@1x1 hostile.pdf@2x1" + GOOD_ROWS, ""},
        {"ContentCutInTheMiddleOfAnOperator",
         pdf_with_pages({page_with_keyword, stream_object("", "BT /F1 12 Tf 72 720 Td (keyword tw")}),
         "done 3 3 hostile.pdf@1x1" + GOOD_ROWS, ""},
        // An unknown filter is skipped: the stream's bytes are read as they are.
        {"UnknownFilter",
         pdf_with_pages({page_with_keyword, stream_object("/Filter /NoSuchDecode", text_content("keyword two"))}),
         "done 3 3 hostile.pdf@1x1 hostile.pdf@2x1" + GOOD_ROWS, ""},
        // Arrays nested a hundred thousand deep: in a content stream MuPDF's own nesting limit
        // makes the page fail (the whole file is lost for the keyword, as for any failing page)...
        {"DeeplyNestedOperands",
         pdf_with_pages({page_with_keyword, stream_object("", std::string(100000, '[') + std::string(100000, ']'))}),
         "done 3 2" + GOOD_ROWS, "search: "},
        // ... and in the catalog MuPDF cannot find the page tree and gives a document without
        // pages, which has nothing to report.
        {"DeeplyNestedObject",
         pdf_of({"<< /Type /Catalog /Pages 2 0 R /Deep " + std::string(100000, '[') + std::string(100000, ']') + " >>",
                 "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", std::string(FONT), page_object(2, 5, 3),
                 page_with_keyword}),
         "done 3 2" + GOOD_ROWS, ""},
        {"Empty", "", "done 3 2" + GOOD_ROWS, "open PDF: "},
        {"ZipArchive", hostile::raw_zip(hostile::docx_package("keyword")), "done 3 2" + GOOD_ROWS, "open PDF: "},
        {"HeaderOnly", "%PDF-1.7\n", "done 3 2" + GOOD_ROWS, "open PDF: "},
    };
}

class HostilePdf : public ::testing::TestWithParam<HostilePdfCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, HostilePdf, ::testing::ValuesIn(hostile_cases()),
                         [](const ::testing::TestParamInfo<HostilePdfCase>& info) { return info.param.name; });

// The hostile file, then a good PDF and a good text file: no crash, no hang, the expected rows
// and counts, and the diagnostic the reader's rules ask for (an open failure from the reader, a
// page failure from the worker as "search").
TEST_P(HostilePdf, NoCrashNoHangAndTheRunGoesOn) {
    const HostilePdfCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("hostile.pdf");
    const std::string good_pdf = dir.file("good.pdf");
    const std::string good = dir.file("good.txt");
    write_file(path, c.bytes);
    write_file(good_pdf, pdf_with_pages({stream_object("", text_content("keyword"))}));
    write_file(good, "keyword\n");
    // One search thread: the good PDF is read by the MuPDF context that read the hostile one.
    const hostile::ChildOutcome child = hostile::run_in_child(
        [&] {
            return hostile::run_summary({path, good_pdf, good}, {"keyword"}, 1);
        },
        60);
    ASSERT_TRUE(child.finished) << "the search hung";
    ASSERT_EQ(child.exit_code, 0) << child.result << child.diagnostics;
    EXPECT_EQ(child.result, c.expected);
    const std::vector<std::string> lines = hostile::lines_of(child.diagnostics);
    if (c.diagnostic.empty()) {
        EXPECT_EQ(child.diagnostics, "");
    } else {
        ASSERT_EQ(lines.size(), 1u) << child.diagnostics;
        const std::string operation = c.diagnostic.substr(0, c.diagnostic.find(':'));
        EXPECT_EQ(lines[0].rfind("quorvane: " + operation + ": " + path + ": ", 0), 0u) << lines[0];
    }
}

TEST(HostilePdfPassword, UserPasswordIsAnOpenFailureAndTheRunGoesOn) {
    TempDir dir;
    const std::string plain = dir.file("plain.pdf");
    write_file(plain, testing::make_test_pdf({testing::TestPage({"secret keyword"})}));
    const std::string locked = dir.file("locked.pdf");
    testing::write_encrypted_copy(plain, locked, "secret");
    const std::string good = dir.file("good.txt");
    write_file(good, "keyword\n");
    const hostile::RunOutcome run = hostile::run_worker({locked, good}, {"keyword"}, 2);
    EXPECT_EQ(run.done, (DoneMessage{2, 1, false}));
    EXPECT_EQ(hostile::row_paths(run), std::vector<std::string>{good});
    EXPECT_EQ(run.diagnostics, "quorvane: open PDF: " + locked + ": the document is protected by a password\n");
}

}  // namespace
}  // namespace quorvane
