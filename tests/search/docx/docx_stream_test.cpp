// The DOCX reader reads its main part as it inflates: big documents in little memory, and
// paragraphs across the pieces the part arrives in.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "search/zip/zip_archive.hpp"
#include "tests/support/hostile_support.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;

constexpr std::string_view DOCUMENT_START =
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";

std::string paragraph(std::string_view text) { return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>"; }

// 100 MiB of XML (409 600 empty paragraphs with properties between a paragraph with the keyword
// at the top and one at the bottom) from an archive of about 100 KB is read within the memory
// target of 64 MiB plus twice the file: the part is never held whole, nor a tree of it.
TEST(DocxStream, ABigDocumentIsReadInLittleMemory) {
    TempDir dir;
    const std::string empty =
        "<w:p><w:pPr><w:jc w:val=\"left\"/><w:spacing w:before=\"" + std::string(186, '1') + "\"/></w:pPr></w:p>";
    ASSERT_EQ(empty.size(), 256u);
    const std::string path = dir.file("big.docx");
    testing::write_file(
        path, hostile::raw_zip({hostile::filler_entry(std::string(hostile::DOCX_TEXT_PART),
                                                      std::string(DOCUMENT_START) + paragraph("先頭の鍵"), empty, 100,
                                                      paragraph("末尾の鍵") + "</w:body></w:document>")}));
    const std::uint64_t file_size = std::filesystem::file_size(path);
    ASSERT_LT(file_size, 1u << 20);

    const hostile::MeasuredSearch measured =
        hostile::search_measured_in_child([&] { return search_in_docx(path, "鍵"); });
    ASSERT_TRUE(measured.child.finished);
    EXPECT_EQ(measured.child.diagnostics, "");
    EXPECT_EQ(measured.child.result, "行1 行409602 ");
    if (hostile::MEMORY_FIGURES_HOLD) {
        EXPECT_LT(measured.extra_kib, hostile::memory_target_kib(file_size));
    }
}

// Paragraph texts and tags cut by the archive's chunks (a paragraph of more than one chunk,
// characters split between chunks) come out whole.
TEST(DocxStream, ParagraphsLongerThanAChunkStayWhole) {
    TempDir dir;
    std::string long_text;
    while (long_text.size() < 3 * ZipArchive::CHUNK_BYTES) long_text += "長い段落の文。";
    std::string body = paragraph("始め");
    body += "<w:p><w:r><w:t>" + long_text + "</w:t></w:r><w:r><w:t>鍵</w:t></w:r></w:p>";
    for (int i = 0; i < 20000; ++i) body += paragraph("文" + std::to_string(i));
    body += paragraph("鍵の終わり");
    const std::string path = dir.file("long.docx");
    testing::write_zip(
        path, {{std::string(hostile::DOCX_TEXT_PART), std::string(DOCUMENT_START) + body + "</w:body></w:document>"}});
    const FileMatches found = search_in_docx(path, "鍵");
    ASSERT_EQ(found.records.size(), 2u);
    EXPECT_EQ(found.records[0].location, "行2");
    EXPECT_EQ(found.records[1].location, "行20003");
    EXPECT_EQ(search_in_docx(path, "文。鍵").total, 1);
    EXPECT_EQ(search_in_docx(path, "文19999").total, 1);
}

}  // namespace
}  // namespace quorvane
