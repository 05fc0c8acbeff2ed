// The DOCX reader on files that fail: one diagnostic, the paragraphs gathered before, no crash.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "search/zip/zip_archive.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;
using testing::write_zip;

constexpr std::string_view DOCUMENT_START =
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
constexpr std::string_view DOCUMENT_END = "</w:body></w:document>";
constexpr std::string_view COMMENTS_WITH_KEYWORD =
    R"(<w:comments xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:comment w:id="0"><w:p><w:r><w:t>鍵語</w:t></w:r></w:p></w:comment></w:comments>)";

struct Searched {
    FileMatches matches;
    std::string diagnostics;  // everything written to standard error meanwhile
};

Searched search_docx(const std::string& path, std::string_view keyword) {
    ::testing::internal::CaptureStderr();
    FileMatches matches = search_in_docx(path, keyword);
    return {std::move(matches), ::testing::internal::GetCapturedStderr()};
}

// Expects exactly one diagnostic line of the DOCX reader naming the file.
void expect_one_diagnostic(const std::string& diagnostics, const std::string& path) {
    EXPECT_EQ(diagnostics.rfind("quorvane: read DOCX: " + path + ": ", 0), 0u) << diagnostics;
    EXPECT_EQ(diagnostics.find('\n'), diagnostics.size() - 1) << diagnostics;
}

struct BrokenCase {
    const char* name;
    std::string document;  // the bytes of word/document.xml
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class DocxBrokenDocument : public ::testing::TestWithParam<BrokenCase> {};

// The document part fails: a diagnostic and nothing else, not even the comments that hold
// the keyword, since the reader ends at the failure.
TEST_P(DocxBrokenDocument, GivesOneDiagnosticAndNoRecords) {
    TempDir dir;
    const std::string path = dir.file("broken.docx");
    write_zip(path,
              {{"word/document.xml", GetParam().document}, {"word/comments.xml", std::string(COMMENTS_WITH_KEYWORD)}});
    const Searched searched = search_docx(path, "鍵語");
    EXPECT_EQ(searched.matches, FileMatches{});
    expect_one_diagnostic(searched.diagnostics, path);
}

std::string deeply_nested(int depth) {
    std::string document(DOCUMENT_START);
    document += "<w:p>";
    document.reserve(document.size() + static_cast<std::size_t>(depth) * 13);
    for (int i = 0; i < depth; ++i) document += "<w:r>";
    document += "<w:t>鍵語</w:t>";
    for (int i = 0; i < depth; ++i) document += "</w:r>";
    return document + "</w:p>" + std::string(DOCUMENT_END);
}

std::string name_of(const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; }

const BrokenCase BROKEN_CASES[] = {
    {"MalformedXml", std::string(DOCUMENT_START) + "<w:p><w:r><w:t>鍵語</w:t></w:r>" + std::string(DOCUMENT_END)},
    {"NotAWordprocessingDocument", R"(<worksheet><sheetData><row><c><v>鍵語</v></c></row></sheetData></worksheet>)"},
    {"NestedAMillionElementsDeep", deeply_nested(1'000'000)},
};

INSTANTIATE_TEST_SUITE_P(Docx, DocxBrokenDocument, ::testing::ValuesIn(BROKEN_CASES), name_of);

TEST(DocxFailure, AFileThatIsNotADocxGivesADiagnosticAndNoRecords) {
    TempDir dir;
    const std::string text = dir.file("notes.docx");
    write_file(text, "鍵語 is in this plain text, not in a document");
    const Searched searched = search_docx(text, "鍵語");
    EXPECT_EQ(searched.matches, FileMatches{});
    expect_one_diagnostic(searched.diagnostics, text);

    // The dispatch goes by extension alone: the same through search_in_file.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(search_in_file(text, "鍵語"), FileMatches{});
    expect_one_diagnostic(::testing::internal::GetCapturedStderr(), text);

    // An archive without a main document part (a spreadsheet named .docx).
    const std::string workbook = dir.file("workbook.docx");
    write_zip(workbook,
              {{"xl/workbook.xml", "<workbook/>"}, {"word/comments.xml", std::string(COMMENTS_WITH_KEYWORD)}});
    const Searched no_document = search_docx(workbook, "鍵語");
    EXPECT_EQ(no_document.matches, FileMatches{});
    expect_one_diagnostic(no_document.diagnostics, workbook);

    const std::string missing = dir.file("missing.docx");
    const Searched gone = search_docx(missing, "鍵語");
    EXPECT_EQ(gone.matches, FileMatches{});
    expect_one_diagnostic(gone.diagnostics, missing);
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Writes an archive whose word/document.xml inflates to `size` zero bytes, compressed from a
// sparse file so that the test itself never holds the bytes.
void write_bomb(const std::string& path, const std::string& sparse_path, std::uint64_t size) {
    std::ofstream(sparse_path, std::ios::binary).close();
    std::filesystem::resize_file(sparse_path, size);
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    ASSERT_TRUE(archive) << "cannot create " << path;
    zip_source_t* source = zip_source_file(archive.get(), sparse_path.c_str(), 0, -1);
    ASSERT_NE(source, nullptr);
    const zip_int64_t index = zip_file_add(archive.get(), "word/document.xml", source, ZIP_FL_ENC_UTF_8);
    if (index < 0) zip_source_free(source);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1), 0);
    ASSERT_EQ(zip_close(archive.get()), 0) << zip_strerror(archive.get());
    static_cast<void>(archive.release());  // zip_close freed it
}

TEST(DocxFailure, ADecompressionBombGivesADiagnosticAndNoRecords) {
    TempDir dir;
    const std::string path = dir.file("report.docx");
    write_bomb(path, dir.file("zeros.bin"), MAX_ENTRY_BYTES + (1u << 20));
    std::filesystem::remove(dir.file("zeros.bin"));
    ASSERT_LT(std::filesystem::file_size(path), MAX_ENTRY_BYTES / 100);  // a real bomb: small on disk

    const Searched searched = search_docx(path, "鍵語");
    EXPECT_EQ(searched.matches, FileMatches{});
    expect_one_diagnostic(searched.diagnostics, path);
}

}  // namespace
}  // namespace quorvane
