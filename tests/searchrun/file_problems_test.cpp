// The problems of files that cannot be searched whole: the reason each reader gives, the
// "problem" messages in the run's stream, the folders the collection cannot list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "search/ooxml/encrypted_package.hpp"
#include "search/reader.hpp"
#include "search/xml/xml_part.hpp"
#include "searchrun/collect_files.hpp"
#include "searchrun/keywords.hpp"
#include "searchrun/problem_details.hpp"
#include "searchrun/search_worker.hpp"
#include "tests/support/hostile_support.hpp"
#include "tests/support/pdf_test_support.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using hostile::RawZipEntry;
using testing::TempDir;
using testing::write_file;

// Ends in a slash, so that a file name can be appended directly.
const std::string PROBLEM_FIXTURES = std::string(QUORVANE_FIXTURES) + "/problems/";

std::string zip_of(const std::vector<RawZipEntry>& entries) { return hostile::raw_zip(entries); }

// Files, each built in a folder of its own, and what searching them for "報告" must give.
struct ProblemCase {
    const char* name;
    std::string (*make)(const TempDir& dir);  // writes the file, gives its path
    // Nothing means that the file must be searched without a problem; the two detail texts are
    // then not looked at.
    std::optional<ProblemKind> kind;
    const char* detail_part;    // text the detail holds
    // Compared only in the search for a single keyword. A partly read file keeps the hits of the
    // parts that could be read.
    std::int64_t hits;          // the hits that still stand
    // Must stand at the very start of the Japanese text, whereas `detail_part` may stand anywhere
    // in the detail.
    const char* japanese_part;  // text the detail holds as the failures list words it
};

// copy_file refuses to overwrite, so a fixture can be copied only once into the same folder.
std::string copy_fixture(const TempDir& dir, const char* name) {
    const std::string path = dir.file(name);
    std::filesystem::copy_file(PROBLEM_FIXTURES + name, path);
    return path;
}

// Takes a path relative to the fixtures' root and keeps just its last part: "xls/encrypted.xls"
// lands as "encrypted.xls" directly in the folder, with its extension.
std::string copy_legacy_fixture(const TempDir& dir, const char* relative) {
    const std::string path = dir.file(std::filesystem::path(relative).filename().string());
    std::filesystem::copy_file(std::string(QUORVANE_FIXTURES) + "/" + relative, path);
    return path;
}

std::string encrypted_with_renamed_stream(const TempDir& dir) {
    // The same compound file with its stream named otherwise: not an encrypted package.
    std::string bytes = testing::read_file(PROBLEM_FIXTURES + "encrypted.docx");
    const std::u16string from = u"EncryptedPackage";
    std::string needle;
    // Directory entries of a compound file hold their names in UTF-16, low byte first, so 'E' is
    // searched for as the bytes 45 00. A search for the plain ASCII name would not find it.
    for (const char16_t c : from) needle += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    const std::size_t at = bytes.find(needle);
    EXPECT_NE(at, std::string::npos);
    // EXPECT_NE lets the function go on after a failure, and the ASSERT forms cannot be used in a
    // function that returns a value, so the write needs its own guard. Changing one byte in place
    // keeps the file's length and each offset in it as they were.
    if (at != std::string::npos) bytes[at] = 'D';
    const std::string path = dir.file("renamed.docx");
    write_file(path, bytes);
    return path;
}

// Builds a DOCX whose archive is sound and whose document part alone breaks a limit, so the
// refusal has to come from the XML reading.
std::string deep_docx(const TempDir& dir) {
    std::string nested;
    // The `<=` opens one element more than MAX_XML_DEPTH, 1001 for a limit of 1000, whatever the
    // elements around them add. They are never closed, so the reader must stop at the depth: if it
    // read on to the closing tag of the paragraph, the mismatch would make the file damaged
    // instead of over the limit.
    for (int i = 0; i <= MAX_XML_DEPTH; ++i) nested += "<w:x>";
    std::vector<RawZipEntry> entries = hostile::docx_package("報告");
    hostile::replace_entry(
        entries, hostile::deflated_entry("word/document.xml", hostile::docx_document_xml("<w:p>" + nested + "</w:p>")));
    const std::string path = dir.file("deep.docx");
    write_file(path, zip_of(entries));
    return path;
}

// The keyword stands in the body and in the comments part too, but the case expects one hit: text
// from a part that fails its check must not count, while the body's hit stands.
std::string docx_with_damaged_comments(const TempDir& dir) {
    std::vector<RawZipEntry> entries = hostile::docx_package("報告");
    RawZipEntry comments = hostile::deflated_entry("word/comments.xml", "<w:comments>報告</w:comments>");
    // Flipping one bit of the right checksum makes it surely wrong, while the compressed data
    // itself still inflates.
    comments.crc ^= 1;  // the part's bytes fail their check
    hostile::replace_entry(entries, comments);
    const std::string path = dir.file("comments.docx");
    write_file(path, zip_of(entries));
    return path;
}

std::string pptx_with_damaged_comment_part(const TempDir& dir) {
    std::vector<RawZipEntry> entries = hostile::pptx_package("報告");
    // The content is not XML either, but the expected detail blames the ZIP entry, so the checksum
    // failure has to be what is reported.
    entries.push_back(hostile::deflated_entry("ppt/comments/comment1.xml", std::string(100, 'x')));
    entries.back().crc ^= 1;  // the part's bytes fail their check
    const std::string path = dir.file("comments.pptx");
    write_file(path, zip_of(entries));
    return path;
}

// The page that exists says "report", not the keyword, so the case expects no hits even if that
// page is read before the missing one is met.
std::string pdf_with_missing_page(const TempDir& dir) {
    const std::string path = dir.file("missing-page.pdf");
    write_file(path, testing::make_test_pdf({testing::TestPage({"report"})}, 2));
    return path;
}

// Makes a link to a file that is never created. The name is there to be searched, but opening it
// fails with "No such file or directory", as for a file deleted after it was listed. The extension
// in `name` lets the cases try this on a text file and on a DOCX.
std::string dangling_link(const TempDir& dir, const char* name) {
    const std::string path = dir.file(name);
    EXPECT_EQ(::symlink(dir.file("gone").c_str(), path.c_str()), 0);
    return path;
}

// Each `make` is a plain function pointer, so the lambdas here must not capture anything. A case's
// place in the table gives its test its name, so a case put in the middle renames the tests after
// it; new ones are best added at the end.
const ProblemCase PROBLEM_CASES[] = {
    {"encrypted DOCX", [](const TempDir& d) { return copy_fixture(d, "encrypted.docx"); },
     ProblemKind::password_protected, "password", 0, "暗号化されたパッケージです: パスワードで保護されています"},
    {"encrypted XLSX", [](const TempDir& d) { return copy_fixture(d, "encrypted.xlsx"); },
     ProblemKind::password_protected, "password", 0, "暗号化されたパッケージです: パスワードで保護されています"},
    {"encrypted PDF", [](const TempDir& d) { return copy_fixture(d, "encrypted.pdf"); },
     ProblemKind::password_protected, "password", 0, "パスワードで保護されています"},
    {"scanned PDF", [](const TempDir& d) { return copy_fixture(d, "scanned.pdf"); }, ProblemKind::no_text,
     "no page holds text", 0, "テキストを含むページがありません (スキャン画像の可能性があります)"},
    {"compound file without an encrypted package", encrypted_with_renamed_stream, ProblemKind::damaged,
     "not a ZIP archive", 0, "ZIP 形式ではありません: Not a zip archive"},
    {"DOCX that is no ZIP archive",
     [](const TempDir& d) {
         // The text holds the keyword, yet the case expects no hits: a broken package must not be
         // searched as plain text instead.
         write_file(d.file("plain.docx"), "報告 but not a package");
         return d.file("plain.docx");
     },
     ProblemKind::damaged, "not a ZIP archive", 0, "ZIP 形式ではありません: Not a zip archive"},
    {"PDF whose page tree promises a missing page", pdf_with_missing_page, ProblemKind::damaged, "page 2", 0,
     "2 ページ: "},
    {"XML nested too deep", deep_docx, ProblemKind::over_limit, "nested deeper than", 0,
     "word/document.xml: 要素の入れ子が 1000 段を超えています"},
    {"DOCX whose comments part is damaged", docx_with_damaged_comments, ProblemKind::partly_read,
     "word/comments.xml: ", 1, "word/comments.xml: ZIP の項目 word/comments.xml を読み取れません: "},
    {"PPTX whose comment part is damaged", pptx_with_damaged_comment_part, ProblemKind::partly_read,
     "ppt/comments/comment1.xml: ", 1,
     "ppt/comments/comment1.xml: ZIP の項目 ppt/comments/comment1.xml を読み取れません: "},
    {"text file that vanished", [](const TempDir& d) { return dangling_link(d, "gone.txt"); }, ProblemKind::unreadable,
     "cannot open", 0, "ファイルを開けません: No such file or directory"},
    {"DOCX that vanished", [](const TempDir& d) { return dangling_link(d, "gone.docx"); }, ProblemKind::unreadable,
     "cannot open", 0, "ファイルを開けません: No such file or directory"},
    {"PDF that is a FIFO",
     [](const TempDir& d) {
         // Nothing ever writes to this FIFO, and a plain blocking open for reading would wait for
         // a writer. A reader that opened it before looking at the file's type could hang the test
         // rather than fail it.
         EXPECT_EQ(::mkfifo(d.file("pipe.pdf").c_str(), 0600), 0);
         return d.file("pipe.pdf");
     },
     ProblemKind::unreadable, "not a regular file", 0, "通常のファイルではありません"},
    {"sound DOCX",
     [](const TempDir& d) {
         // The sound files guard the other side: a reader that reports a problem where there is
         // none fails here.
         write_file(d.file("sound.docx"), zip_of(hostile::docx_package("報告")));
         return d.file("sound.docx");
     },
     std::nullopt, "", 1, ""},
    {"sound text",
     [](const TempDir& d) {
         write_file(d.file("sound.txt"), "報告\n");
         return d.file("sound.txt");
     },
     std::nullopt, "", 1, ""},
    {"encrypted XLS", [](const TempDir& d) { return copy_legacy_fixture(d, "xls/encrypted.xls"); },
     ProblemKind::password_protected, "password", 0, "ブックが暗号化されています: パスワードで保護されています"},
    {"encrypted DOC", [](const TempDir& d) { return copy_legacy_fixture(d, "doc/encrypted.doc"); },
     ProblemKind::password_protected, "password", 0, "文書が暗号化されています: パスワードで保護されています"},
    {"XLS that is no compound file",
     [](const TempDir& d) {
         // These 25 bytes are fewer than the 512 of a compound file's header, which is why the
         // expected reason is the length and not a wrong signature.
         write_file(d.file("plain.xls"), "報告 but not a workbook");
         return d.file("plain.xls");
     },
     ProblemKind::damaged, "compound file", 0, "複合ファイル: ヘッダーより短くなっています"},
    {"XLSX without its workbook part",
     [](const TempDir& d) {
         // The archive itself is valid, so opening it succeeds and the refusal has to come from
         // the search for the workbook part.
         write_file(d.file("empty.xlsx"), zip_of({hostile::stored_entry("[Content_Types].xml", "<Types/>")}));
         return d.file("empty.xlsx");
     },
     ProblemKind::damaged, "not a workbook", 0, "ブックではありません: ZIP に xl/workbook.xml がありません"},
    {"ODT without its content part",
     [](const TempDir& d) {
         write_file(d.file("empty.odt"),
                    zip_of({hostile::stored_entry("mimetype", "application/vnd.oasis.opendocument.text")}));
         return d.file("empty.odt");
     },
     ProblemKind::damaged, "content.xml", 0,
     "OpenDocument のパッケージではありません: ZIP に content.xml がありません"},
    {"ODS whose content uses an undeclared prefix",
     [](const TempDir& d) {
         std::vector<RawZipEntry> entries = hostile::ods_package("報告");
         hostile::replace_entry(entries, hostile::deflated_entry("content.xml", "<office:document-content/>"));
         write_file(d.file("prefix.ods"), zip_of(entries));
         return d.file("prefix.ods");
     },
     ProblemKind::damaged, "unbound prefix", 0,
     "content.xml: XML の誤り (1 行 0 桁目): 宣言されていない名前空間接頭辞です"},
};

class FileProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(FileProblem, IsNamedWithItsReasonWhateverTheKeywords) {
    TempDir dir;
    const std::string path = GetParam().make(dir);
    // One context serves all three searches, so whatever a failed read leaves in it must not
    // change the outcome of the next.
    ReaderContext context;
    // A repeated keyword must not hide the problem. Nor may "absent", which keeps a file from
    // matching when all keywords are required: the problem has to be reported for a file that
    // gives no result.
    for (const std::vector<std::string>& keywords :
         {std::vector<std::string>{"報告"}, std::vector<std::string>{"報告", "報告"},
          std::vector<std::string>{"報告", "absent"}}) {
        ::testing::internal::CaptureStderr();
        const FileMatches matches = search_file_for_keywords(path, keywords, SearchMode::all_keywords, context);
        ::testing::internal::GetCapturedStderr();
        // Works in both directions: a missing problem fails, and so does one reported for a sound
        // file. It stops the test, since the checks below depend on it.
        ASSERT_EQ(matches.problem.has_value(), GetParam().kind.has_value()) << keywords.size();
        if (matches.problem) {
            EXPECT_EQ(matches.problem->kind, *GetParam().kind);
            EXPECT_NE(matches.problem->detail.find(GetParam().detail_part), std::string::npos)
                << matches.problem->detail;
            // Worded in Japanese from its first word: the program's own phrase, never a lead
            // before words it left in English.
            const std::string japanese = problem_detail_text(matches.problem->detail);
            EXPECT_EQ(japanese.find(GetParam().japanese_part), 0u) << japanese;
        }
        if (keywords.size() == 1) {
            EXPECT_EQ(matches.total, GetParam().hits);
        }
    }
}

// Test names may hold only letters, digits and underscores, and the cases' names have spaces, so
// the index is used: "encrypted DOCX" runs as case0.
INSTANTIATE_TEST_SUITE_P(Files, FileProblem, ::testing::ValuesIn(PROBLEM_CASES),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(EncryptedPackage, IsToldOnlyByItsDirectoryEntry) {
    EXPECT_TRUE(is_encrypted_office_package(PROBLEM_FIXTURES + "encrypted.pptx"));
    TempDir dir;
    // Cut short, the directory sectors are gone: no claim is made.
    const std::string whole = testing::read_file(PROBLEM_FIXTURES + "encrypted.docx");
    // An empty file, the 8 bytes of the signature alone, and the 512 bytes of the header with no
    // sector after it.
    for (const std::size_t size : {std::size_t{0}, std::size_t{8}, std::size_t{512}}) {
        write_file(dir.file("cut.docx"), whole.substr(0, size));
        EXPECT_FALSE(is_encrypted_office_package(dir.file("cut.docx"))) << size;
    }
    // A sound DOCX is a ZIP archive and not a compound file, so the answer is no from its first
    // bytes.
    EXPECT_FALSE(is_encrypted_office_package(std::string(QUORVANE_FIXTURES) + "/docx/minutes.docx"));
}

// A run over files of every kind: the "problem" message of a file comes after its rows and
// before its "status", and the stream is the same on one thread and on several.
TEST(ProblemMessages, FollowTheirFilesRowsInFileOrder) {
    TempDir dir;
    write_file(dir.file("a.txt"), "報告\n");
    const std::string comments = docx_with_damaged_comments(dir);
    write_file(dir.file("broken.xlsx"), "no package");
    const std::string scanned = copy_fixture(dir, "scanned.pdf");
    write_file(dir.file("z.txt"), "報告 報告\n");
    // Not in alphabetical order: comments.docx comes before broken.xlsx. A worker that sorted the
    // files instead of keeping the job's order would be noticed.
    const std::vector<std::string> files = {dir.file("a.txt"), comments, dir.file("broken.xlsx"), scanned,
                                            dir.file("z.txt")};

    std::vector<std::string> streams;
    // The run on one thread comes first and is the reference in streams[0]. Both runs read the
    // same folder, so the paths in their streams can be compared as they are.
    for (const unsigned threads : {1u, 2u}) {
        SearchJob job{{"報告"}, SearchMode::all_keywords, files, threads};
        std::atomic<bool> cancel{false};
        MessageQueue queue;
        ::testing::internal::CaptureStderr();
        run_search_worker(job, cancel, queue);
        ::testing::internal::GetCapturedStderr();
        std::string stream;
        // The queue is emptied once, after the worker has returned, so the whole stream must be in
        // it by then. Messages of other kinds than these three are passed over and do not affect
        // the comparison.
        for (const WorkerMessage& message : take_all_messages(queue)) {
            if (const auto* row = std::get_if<RowMessage>(&message)) stream += "row " + row->row.filename + "\n";
            if (const auto* status = std::get_if<StatusMessage>(&message))
                stream += "status " + std::to_string(status->searched_files) + "\n";
            if (const auto* problem = std::get_if<ProblemMessage>(&message))
                stream += "problem " + problem->problem.filename + " " +
                          std::to_string(static_cast<int>(problem->problem.kind)) + " " + problem->problem.path + "\n";
        }
        streams.push_back(stream);
    }
    // Takes the numbers from the enum itself, so the expected text stays right if its values are
    // reordered.
    const auto kind = [](ProblemKind k) { return std::to_string(static_cast<int>(k)); };
    // The status counts every file, with or without a row: broken.xlsx has only a problem and
    // still takes the count from 2 to 3. The file z.txt holds the keyword twice on its line and
    // gives a single row.
    EXPECT_EQ(streams[0],
              "row a.txt\nstatus 1\n"
              "row comments.docx\nproblem comments.docx " +
                  kind(ProblemKind::partly_read) + " " + comments +
                  "\nstatus 2\n"
                  "problem broken.xlsx " +
                  kind(ProblemKind::damaged) + " " + dir.file("broken.xlsx") +
                  "\nstatus 3\n"
                  "problem scanned.pdf " +
                  kind(ProblemKind::no_text) + " " + scanned +
                  "\nstatus 4\n"
                  "row z.txt\nstatus 5\n");
    // With two threads a later file may be finished before an earlier one; the messages must still
    // come out in the order of the job.
    EXPECT_EQ(streams[1], streams[0]);
}

TEST(CollectionProblems, NameEachFolderThatCannotBeListedInWalkOrder) {
    TempDir dir;
    write_file(dir.file("docs/a.txt"), "x");
    write_file(dir.file("file.txt"), "x");
    std::vector<ProblemRow> problems;
    // The second folder is sound and stands between two bad ones, so a walk that gave up at the
    // first failure would lose docs/a.txt and the problem of file.txt.
    const std::vector<std::string> files =
        collect_files({dir.file("missing/"), dir.file("docs"), dir.file("file.txt")}, problems);
    EXPECT_EQ(files, std::vector<std::string>{dir.file("docs/a.txt")});
    // The trailing slash stays in the path, but the name shown is "missing": the part after the
    // last slash would be empty. A file given as a folder is reported and is not searched in its
    // place.
    EXPECT_EQ(problems, (std::vector<ProblemRow>{
                            {"missing", ProblemKind::unreadable, "the folder does not exist", dir.file("missing/")},
                            {"file.txt", ProblemKind::unreadable, "not a folder", dir.file("file.txt")},
                        }));
    // The form without the list skips them all the same.
    EXPECT_EQ(collect_files({dir.file("missing/"), dir.file("docs")}), files);
}

}  // namespace
}  // namespace quorvane
