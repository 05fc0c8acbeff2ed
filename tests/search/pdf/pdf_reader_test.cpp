// The PDF reader: pages as places, annotations adding to their page, and its failure rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "searchrun/keywords.hpp"
#include "tests/support/pdf_test_support.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::make_test_pdf;
using testing::TempDir;
using testing::TestAnnotation;
using testing::TestPage;
using testing::write_file;

// Searches generated, damaged and fixture PDFs and compares the records, the total and what
// reached standard error. The fixture owns a temporary folder: tests write pages or raw bytes into
// it, then search the file, capturing standard error where silence or a diagnostic matters. A
// record holds the page number as text, the hits on that page and a snippet, and the total adds up
// the hits of the records. Two derived fixtures run the same steps over tables of annotation kinds
// and of files that cannot be opened. Failures take two paths: a file that cannot be opened gives
// empty matches and one diagnostic line, while a page that cannot be loaded throws ReaderFailure.
class PdfReader : public ::testing::Test {
protected:
    // Writes a test PDF into the test's folder and gives its path.
    std::string write_pdf(const std::vector<TestPage>& pages, const std::string& name = "doc.pdf",
                          int declared_page_count = -1) {
        const std::string path = dir_.file(name);
        // Tests pass a declared count only to make the page tree promise more pages than the file
        // holds.
        write_file(path, make_test_pdf(pages, declared_page_count));
        return path;
    }

    // search_in_pdf, with whatever reached standard error meanwhile.
    FileMatches search_capturing_stderr(const std::string& path, const std::string& keyword, std::string& err) {
        ::testing::internal::CaptureStderr();
        // Meant for searches that return: the capture ends on the next line, which an exception
        // would skip.
        FileMatches matches = search_in_pdf(path, keyword);
        err = ::testing::internal::GetCapturedStderr();
        return matches;
    }

    TempDir dir_;
};

TEST_F(PdfReader, EachPageWithHitsGivesOneRecordNamedByItsNumber) {
    const std::string path = write_pdf({{{"alpha keyword"}}, {{"nothing here"}}, {{"keyword again"}}});
    std::string err;
    // Page 2 has no hit and gives no record, but the numbering still counts it, so the second
    // record is "3".
    EXPECT_EQ(search_capturing_stderr(path, "keyword", err),
              (FileMatches{{{"1", 1, "alpha keyword "}, {"3", 1, "keyword again "}}, 2}));
    EXPECT_EQ(err, "");

    const std::string thrice = write_pdf({{{"none"}}, {{"keyword, keyword", "and keyword"}}}, "thrice.pdf");
    // Hits on one page share a record: two on the first line and one on the second make 3, with a
    // single snippet.
    EXPECT_EQ(search_in_pdf(thrice, "keyword"), (FileMatches{{{"2", 3, "keyword, keyword and keyword "}}, 3}));
}

TEST_F(PdfReader, AnnotationsAddToTheirPageButNeverGiveTheSnippet) {
    const std::string path = write_pdf({
        {{"keyword and keyword"}, {{"Text", "a keyword note"}}},
        {{"plain page"}, {{"Text", "keyword"}}},
        {{"no hits"}, {{"Text", "nothing"}}},
    });
    // Page 1 counts two hits in its text and one in its note, 3 in all. Page 2 has its hit only in
    // the note, so its snippet stays empty. The total is 3 + 1 = 4.
    EXPECT_EQ(search_in_pdf(path, "keyword"), (FileMatches{{{"1", 3, "keyword and keyword "}, {"2", 1, ""}}, 4}));
}

// One annotation on a page whose own text lacks the keyword; count is the number of hits expected
// from the annotation alone.
struct AnnotationCase {
    const char* name;
    TestAnnotation annotation;
    const char* keyword;
    std::int64_t count;
};

class PdfAnnotationKinds : public PdfReader, public ::testing::WithParamInterface<AnnotationCase> {};

// MuPDF's annotation list of a page decides what counts; the page text never includes what an
// annotation shows, so a free-text box counts once, through its contents.
TEST_P(PdfAnnotationKinds, CountOnlyWhatTheAnnotationListHolds) {
    const AnnotationCase& c = GetParam();
    const std::string path = write_pdf({{{"page text"}, {c.annotation}}});
    // A page without hits gives no record at all, so a count of 0 has to be compared with empty
    // matches and not with a record holding 0.
    const FileMatches expected = c.count == 0 ? FileMatches{} : FileMatches{{{"1", c.count, ""}}, c.count};
    EXPECT_EQ(search_in_pdf(path, c.keyword), expected);
}

// The lambda's result becomes part of each test's name, so the names must differ and keep to
// characters GoogleTest accepts. Link and Popup carry the keyword as well, yet are expected to
// count 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PdfAnnotationKinds,
    ::testing::Values(AnnotationCase{"Note", {"Text", "keyword"}, "keyword", 1},
                      AnnotationCase{"Highlight", {"Highlight", "keyword, keyword"}, "keyword", 2},
                      AnnotationCase{"FreeTextShowingItsContents", {"FreeText", "keyword", "keyword"}, "keyword", 1},
                      AnnotationCase{"JapaneseComment", {"Text", "報告書を確認"}, "報告書", 1},
                      AnnotationCase{"NoContents", {"Square", ""}, "keyword", 0},
                      AnnotationCase{"Link", {"Link", "keyword"}, "keyword", 0},
                      AnnotationCase{"Popup", {"Popup", "keyword"}, "keyword", 0}),
    [](const ::testing::TestParamInfo<AnnotationCase>& info) { return std::string(info.param.name); });

TEST_F(PdfReader, PagesWithoutTextAndDocumentsWithoutPagesGiveNothingQuietly) {
    TestPage scanned;
    scanned.image = true;
    const std::string images = write_pdf({scanned, {}, scanned}, "scanned.pdf");
    const std::string empty = write_pdf({}, "empty.pdf");
    for (const std::string& path : {images, empty}) {
        std::string err;
        EXPECT_EQ(search_capturing_stderr(path, "keyword", err), FileMatches{}) << path;
        EXPECT_EQ(err, "") << path;
    }

    // The same page with a note added: having no page text must not keep its annotations from
    // being searched.
    TestPage scanned_with_note = scanned;
    scanned_with_note.annotations = {{"Text", "keyword"}};
    EXPECT_EQ(search_in_pdf(write_pdf({scanned_with_note}, "note.pdf"), "keyword"), (FileMatches{{{"1", 1, ""}}, 1}));
}

TEST_F(PdfReader, SnippetJoinsLineEndsWithOneSpaceAndKeywordsBrokenOverLinesAreNotFound) {
    // The line end turns into a space, so page 2 reads "split key word", which does not contain
    // "keyword".
    const std::string path = write_pdf({{{"first line ends with keyword", "second line"}}, {{"split key", "word"}}});
    EXPECT_EQ(search_in_pdf(path, "keyword"),
              (FileMatches{{{"1", 1, "first line ends with keyword second line "}}, 1}));
}

TEST_F(PdfReader, JapanesePageText) {
    const std::string path = write_pdf({{{"会議の議事録"}}, {{"東京都の報告書です", "次の行"}}});
    EXPECT_EQ(search_in_pdf(path, "報告書"), (FileMatches{{{"2", 1, "東京都の報告書です 次の行 "}}, 1}));
    // The shorter keyword begins the longer one and occurs nowhere else in the page text, so the
    // two results must be equal in full, snippet included.
    EXPECT_EQ(search_in_pdf(path, "報告"), search_in_pdf(path, "報告書"));
    EXPECT_EQ(search_in_pdf(path, "大阪"), FileMatches{});
}

// Made by LibreOffice from japanese_report.fodt (embedded font subsets, a comment on page 2).
TEST_F(PdfReader, DocumentFromAnOfficeSuite) {
    const std::string path = std::string(QUORVANE_FIXTURES) + "/pdf/japanese_report.pdf";
    // The hit on page 2 lies in the comment, which is why that record has no snippet.
    EXPECT_EQ(search_in_pdf(path, "報告書"),
              (FileMatches{{{"1", 1, "東京都の報告書 "}, {"2", 1, ""}, {"3", 1, "Third page: 報告書 again. "}}, 3}));
}

// The bytes are a std::string and not a C string because one case contains zero bytes, which would
// end a C string early.
struct UnopenableCase {
    const char* name;
    std::string bytes;
};

class PdfUnopenable : public PdfReader, public ::testing::WithParamInterface<UnopenableCase> {};

TEST_P(PdfUnopenable, GivesNothingWithOneDiagnostic) {
    const std::string path = dir_.file("broken.pdf");
    write_file(path, GetParam().bytes);
    std::string err;
    EXPECT_EQ(search_capturing_stderr(path, "keyword", err), FileMatches{});
    // Only the program's own line: none of MuPDF's warnings about its repair attempts.
    EXPECT_EQ(err.rfind("quorvane: open PDF: " + path + ": ", 0), 0u) << err;
    // The first newline being the last character means exactly one line. An empty err would pass
    // as well, since both sides would then be npos, so the prefix check above is needed too.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

const std::string WHOLE = make_test_pdf({{{"keyword"}}, {{"keyword"}}});

INSTANTIATE_TEST_SUITE_P(
    Cases, PdfUnopenable,
    ::testing::Values(UnopenableCase{"Empty", ""}, UnopenableCase{"PlainText", "keyword, but not a PDF\n"},
                      UnopenableCase{"TruncatedInItsFirstObject", WHOLE.substr(0, 40)},
                      UnopenableCase{"HeaderThenGarbage", "%PDF-1.7\n" + std::string(300, '\xA7') + "keyword\n"},
                      UnopenableCase{"OtherFormat", std::string("PK\x03\x04", 4) + std::string(60, '\0')}),
    [](const ::testing::TestParamInfo<UnopenableCase>& info) { return std::string(info.param.name); });

TEST_F(PdfReader, DamagedFileThatMupdfRepairsIsSearchedQuietly) {
    // Cut after page 1's objects: no cross-reference table, no trailer, no page 2.
    const std::string whole = make_test_pdf({{{"keyword one"}}, {{"keyword two"}}});
    // The space at the end keeps the search from stopping at "/Type /Pages", the page tree's own
    // entry.
    const std::size_t page_one = whole.find("/Type /Page ");
    // The 7 covers the six letters of "endobj" and the one byte after them, so the first page's
    // object stays complete.
    const std::string cut = whole.substr(0, whole.find("endobj", page_one) + 7);
    const std::string path = dir_.file("cut.pdf");
    write_file(path, cut);
    std::string err;
    const FileMatches matches = search_capturing_stderr(path, "keyword", err);
    // Fatal on purpose: front() on an empty vector would be undefined behaviour.
    ASSERT_FALSE(matches.records.empty());
    EXPECT_EQ(matches.records.front(), (MatchRecord{"1", 1, "keyword one "}));
    EXPECT_EQ(err, "");
}

TEST_F(PdfReader, PasswordProtectedDocumentIsReportedUnlessItsPasswordIsEmpty) {
    const std::string plain = write_pdf({{{"secret keyword"}, {{"Text", "keyword note"}}}}, "plain.pdf");
    const std::string locked = dir_.file("locked.pdf");
    const std::string owner_only = dir_.file("owner_only.pdf");
    testing::write_encrypted_copy(plain, locked, "secret");
    testing::write_encrypted_copy(plain, owner_only, "");

    std::string err;
    // One hit in the page text and one in the note, so both were readable.
    EXPECT_EQ(search_capturing_stderr(owner_only, "keyword", err), (FileMatches{{{"1", 2, "secret keyword "}}, 2}));
    EXPECT_EQ(err, "");
    // Without the password the text is cipher: nothing is searched, and the user is told.
    EXPECT_EQ(search_capturing_stderr(locked, "keyword", err), FileMatches{});
    EXPECT_EQ(err, "quorvane: open PDF: " + locked + ": the document is protected by a password\n");
}

TEST_F(PdfReader, PageThatFailsToLoadLosesTheWholeFileForTheKeyword) {
    // The page tree promises five pages and holds four, each with the keyword.
    const std::string path = write_pdf({{{"keyword"}}, {{"keyword"}}, {{"keyword"}}, {{"keyword"}}}, "doc.pdf", 5);

    // Four pages load and hold hits, but none of them is returned: the exception for the fifth
    // replaces the whole result. Its message counts pages from 1.
    try {
        search_in_pdf(path, "keyword");
        ADD_FAILURE() << "no ReaderFailure";
    } catch (const ReaderFailure& failure) {
        EXPECT_EQ(std::string(failure.what()).rfind("page 5: ", 0), 0u) << failure.what();
    }
    EXPECT_THROW(search_in_file(path, "keyword"), ReaderFailure);

    ReaderContext context;
    ::testing::internal::CaptureStderr();
    // At this level the exception no longer escapes. It becomes a problem of kind damaged whose
    // detail starts with the page, while the line on standard error also names the path.
    const FileMatches matches = search_file_for_keywords(path, {"keyword"}, SearchMode::all_keywords, context);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(matches.records.empty());
    EXPECT_EQ(matches.total, 0);
    ASSERT_TRUE(matches.problem.has_value());
    EXPECT_EQ(matches.problem->kind, ProblemKind::damaged);
    EXPECT_EQ(matches.problem->detail.rfind("page 5: ", 0), 0u) << matches.problem->detail;
    EXPECT_EQ(err.rfind("quorvane: search: " + path + ": page 5: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST_F(PdfReader, OneContextServesManyFilesAcrossFailures) {
    const std::string good = write_pdf({{{"keyword"}}}, "good.pdf");
    // Declares two pages but holds one, so it opens and then fails on page 2.
    const std::string failing = write_pdf({{{"keyword"}}}, "failing.pdf", 2);
    const std::string broken = dir_.file("broken.pdf");
    write_file(broken, "not a PDF");

    ReaderContext context;
    const FileMatches expected{{{"1", 1, "keyword "}}, 1};
    ::testing::internal::CaptureStderr();
    // Every round puts both kinds of failure between two reads of the good file, so state left
    // behind by a failure would show in the next round.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(extract_pdf(good, context).match("keyword"), expected);
        // The throw comes from the extraction itself, before any keyword is matched.
        EXPECT_THROW(extract_pdf(failing, context), ReaderFailure);
        EXPECT_EQ(extract_pdf(broken, context).match("keyword"), FileMatches{});
    }
    ::testing::internal::GetCapturedStderr();
}

TEST_F(PdfReader, OnlyRegularFilesAreOpened) {
    const std::string fifo = dir_.file("pipe.pdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string err;
    // Returns at once instead of waiting for a writer.
    EXPECT_EQ(search_capturing_stderr(fifo, "keyword", err), FileMatches{});
    EXPECT_EQ(err.rfind("quorvane: open PDF: " + fifo + ": ", 0), 0u) << err;

    // A missing file is treated like the pipe: empty matches and a diagnostic, no exception.
    EXPECT_EQ(search_capturing_stderr(dir_.file("missing.pdf"), "keyword", err), FileMatches{});
    EXPECT_EQ(err.rfind("quorvane: open PDF: " + dir_.file("missing.pdf") + ": ", 0), 0u) << err;
}

TEST_F(PdfReader, DispatchSendsPdfFilesOfAnyCaseToTheReader) {
    const std::string path = write_pdf({{{"keyword"}}}, "REPORT.PDF");
    // The page label and the space closing the snippet are what the PDF reader gives, which shows
    // that the upper-case extension reached it.
    EXPECT_EQ(search_in_file(path, "keyword"), (FileMatches{{{"1", 1, "keyword "}}, 1}));
}

}  // namespace
}  // namespace quorvane
