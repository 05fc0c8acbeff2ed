// The matching options through the search of one file: each reader's path, several keywords, the exact path kept.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "search/match/match_options.hpp"
#include "search/match/text_fold.hpp"
#include "search/reader.hpp"
#include "searchrun/keywords.hpp"
#include "searchrun/search_worker.hpp"
#include "tests/support/hostile_support.hpp"
#include "tests/support/pdf_test_support.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::make_test_pdf;
using testing::TempDir;
using testing::TestAnnotation;
using testing::TestPage;
using testing::write_file;

// The three flags are positional: letter case, then half or full width, then hiragana or katakana.
// A pair set out of order would still compile, so tests use these names.
constexpr MatchOptions NONE{};
constexpr MatchOptions CASE{true, false, false};
constexpr MatchOptions WIDTH{false, true, false};
constexpr MatchOptions KANA{false, false, true};
constexpr MatchOptions CASE_WIDTH{true, true, false};
constexpr MatchOptions ALL{true, true, true};

// A DOCX whose one paragraph ("行1") is made of the given runs.
std::string docx_of_runs(const std::vector<std::string>& runs) {
    // The runs are pasted in as raw XML, so their text must hold no '<' or '&'.
    std::string paragraph = "<w:p>";
    for (const std::string& run : runs) paragraph += "<w:r><w:t>" + run + "</w:t></w:r>";
    paragraph += "</w:p>";
    std::vector<hostile::RawZipEntry> entries = hostile::docx_package("unused");
    // Only the document part is swapped, so the rest of the package stays as built and the
    // placeholder text never reaches a search.
    hostile::replace_entry(
        entries, hostile::deflated_entry(std::string(hostile::DOCX_TEXT_PART), hostile::docx_document_xml(paragraph)));
    return hostile::raw_zip(entries);
}

// The one cell is Sheet1!A1, the location the XLSX cases expect.
std::string xlsx_of_cell(std::string_view text) { return hostile::raw_zip(hostile::xlsx_package(text)); }

// 報告 ｶﾞｲﾄﾞ / ABC abc ガイド in CP932: half-width katakana are single bytes (ｶ B6, ﾞ DE).
const std::string CP932_TEXT =
    "\x95\xF1\x8D\x90 \xB6\xDE\xB2\xC4\xDE\r\n"
    "ABC abc \x83\x4B\x83\x43\x83\x68\r\n";

// Each pair is two characters (six bytes in UTF-8) that the width fold joins into one, パ. Text
// made of pairs therefore shows whether a length was counted before or after folding.
std::string halfwidth_pairs(int n) {
    std::string pairs;
    for (int i = 0; i < n; ++i) pairs += "ﾊﾟ";
    return pairs;
}

// One search and its outcome. An expected value of {} means no records and a total of 0.
struct OptionsCase {
    // Also the directory of the case's file, so names must be unique and usable in a path.
    const char* name;
    const char* file;  // its name decides the reader
    std::string bytes;
    std::vector<std::string> keywords;
    SearchMode mode;
    MatchOptions options;
    // The records, then the total over them. In a plain text snippet the line end shows as one
    // space, for "\r\n" too, while DOCX and XLSX snippets have none at the end.
    FileMatches expected;
};

TEST(SearchFileForKeywords, MatchingOptionsOnEveryPath) {
    const std::string utf8 = "ﾎｳｺｸ書とほうこく\nＲｅｐｏｒｔ and report\nホウコク\n";
    // With width folded, ﾎ and ﾟ join into ポ although they lie in different runs. So レポート is
    // found, and ﾎ alone is not.
    const std::string docx = docx_of_runs({"ﾚﾎ", "ﾟｰﾄとREP", "ort"});  // ﾚﾎﾟｰﾄとREPort, kana and mark split
    // トウキョウ matches only the half-width form when width alone is folded (count 1), and the
    // hiragana as well under all options (count 2).
    const std::string xlsx = xlsx_of_cell("Ｔｏｋｙｏ とうきょう ﾄｳｷｮｳ");
    // No text here is written "Report", so the exact search finds nothing. With case folded the
    // count is 3: two on the page and one in the annotation, whose text stays out of the snippet.
    const std::string pdf = make_test_pdf({TestPage({"Quarterly REPORT", "report draft"}, {{"Text", "REPORT note"}})});
    // 60 characters stand on each side of the keyword, but only 30 after folding. A radius of 25
    // counted in folded text would keep 25 whole pairs a side, not 12 and a half.
    const std::string wide = halfwidth_pairs(30) + "ＫＥＹ" + halfwidth_pairs(30);
    // 25 original characters on each side: 12 pairs and a half on each.
    const std::string cut = "ﾟ" + halfwidth_pairs(12) + "ＫＥＹ" + halfwidth_pairs(12) + "ﾊ";
    const SearchMode AND = SearchMode::all_keywords;
    const SearchMode OR = SearchMode::any_keyword;
    const OptionsCase cases[] = {
        // UTF-8 plain text, searched in pieces.
        {"utf8 exact", "a.txt", utf8, {"ほうこく"}, AND, NONE, {{{"行1", 1, "ﾎｳｺｸ書とほうこく "}}, 1}},
        {"utf8 kana",
         "a.txt",
         utf8,
         {"ほうこく"},
         AND,
         KANA,
         {{{"行1", 1, "ﾎｳｺｸ書とほうこく "}, {"行3", 1, "ホウコク "}}, 2}},
        {"utf8 all",
         "a.txt",
         utf8,
         {"ほうこく"},
         AND,
         ALL,
         {{{"行1", 2, "ﾎｳｺｸ書とほうこく "}, {"行3", 1, "ホウコク "}}, 3}},
        {"utf8 case", "a.txt", utf8, {"REPORT"}, AND, CASE, {{{"行2", 1, "Ｒｅｐｏｒｔ and report "}}, 1}},
        {"utf8 case width", "a.txt", utf8, {"REPORT"}, AND, CASE_WIDTH, {{{"行2", 2, "Ｒｅｐｏｒｔ and report "}}, 2}},
        {"utf8 radius", "w.txt", wide + "\n", {"key"}, AND, ALL, {{{"行1", 1, cut}}, 1}},
        // Keywords of ideographs are searched without folding, beside others that need it.
        {"utf8 ideographs",
         "i.txt",
         "報告書とﾎｳｺｸ\n報告\n",
         {"報告"},
         AND,
         ALL,
         {{{"行1", 1, "報告書とﾎｳｺｸ "}, {"行2", 1, "報告 "}}, 2}},
        {"utf8 ideographs and kana",
         "i.txt",
         "報告書とﾎｳｺｸ\n報告\n",
         {"報告", "ほうこく"},
         AND,
         ALL,
         {{{"行1", 2, "報告書とﾎｳｺｸ "}, {"行2", 1, "報告 "}}, 3}},
        // CP932 plain text, read whole and decoded.
        {"cp932 exact", "c.txt", CP932_TEXT, {"ガイド"}, AND, NONE, {{{"行2", 1, "ABC abc ガイド "}}, 1}},
        {"cp932 width",
         "c.txt",
         CP932_TEXT,
         {"ガイド"},
         AND,
         WIDTH,
         {{{"行1", 1, "報告 ｶﾞｲﾄﾞ "}, {"行2", 1, "ABC abc ガイド "}}, 2}},
        {"cp932 all",
         "c.txt",
         CP932_TEXT,
         {"がいど"},
         AND,
         ALL,
         {{{"行1", 1, "報告 ｶﾞｲﾄﾞ "}, {"行2", 1, "ABC abc ガイド "}}, 2}},
        {"cp932 case", "c.txt", CP932_TEXT, {"abc"}, AND, CASE, {{{"行2", 2, "ABC abc ガイド "}}, 2}},
        {"cp932 half of a voiced kana", "c.txt", CP932_TEXT, {"ｶ"}, AND, WIDTH, {}},
        {"cp932 ideographs and kana",
         "c.txt",
         CP932_TEXT,
         {"報告", "ガイド"},
         AND,
         WIDTH,
         {{{"行1", 2, "報告 ｶﾞｲﾄﾞ "}, {"行2", 1, "ABC abc ガイド "}}, 3}},
        // DOCX, the keyword split over runs (and a kana split from its mark).
        {"docx exact", "d.docx", docx, {"レポート"}, AND, NONE, {}},
        {"docx width", "d.docx", docx, {"レポート"}, AND, WIDTH, {{{"行1", 1, "ﾚﾎﾟｰﾄとREPort"}}, 1}},
        {"docx all", "d.docx", docx, {"れぽーと"}, AND, ALL, {{{"行1", 1, "ﾚﾎﾟｰﾄとREPort"}}, 1}},
        {"docx case", "d.docx", docx, {"report"}, AND, CASE, {{{"行1", 1, "ﾚﾎﾟｰﾄとREPort"}}, 1}},
        {"docx half of a voiced kana", "d.docx", docx, {"ﾎ"}, AND, WIDTH, {}},
        {"docx radius",
         "w.docx",
         docx_of_runs({wide.substr(0, 30), wide.substr(30)}),
         {"key"},
         AND,
         ALL,
         {{{"行1", 1, cut}}, 1}},
        // An XLSX cell.
        {"xlsx case width",
         "x.xlsx",
         xlsx,
         {"TOKYO"},
         AND,
         CASE_WIDTH,
         {{{"Sheet1!A1", 1, "Ｔｏｋｙｏ とうきょう ﾄｳｷｮｳ"}}, 1}},
        {"xlsx width",
         "x.xlsx",
         xlsx,
         {"トウキョウ"},
         AND,
         WIDTH,
         {{{"Sheet1!A1", 1, "Ｔｏｋｙｏ とうきょう ﾄｳｷｮｳ"}}, 1}},
        {"xlsx all", "x.xlsx", xlsx, {"トウキョウ"}, AND, ALL, {{{"Sheet1!A1", 2, "Ｔｏｋｙｏ とうきょう ﾄｳｷｮｳ"}}, 2}},
        // A PDF page, its annotation counted alike.
        {"pdf exact", "p.pdf", pdf, {"Report"}, AND, NONE, {}},
        {"pdf case", "p.pdf", pdf, {"Report"}, AND, CASE, {{{"1", 3, "Quarterly REPORT report draft "}}, 3}},
        {"pdf case width",
         "p.pdf",
         pdf,
         {"ｒｅｐｏｒｔ"},
         AND,
         CASE_WIDTH,
         {{{"1", 3, "Quarterly REPORT report draft "}}, 3}},
        // Several keywords under options, combined by the mode.
        {"and exact", "k.txt", "alpha\nBETA\n", {"ALPHA", "beta"}, AND, NONE, {}},
        {"and case",
         "k.txt",
         "alpha\nBETA\n",
         {"ALPHA", "beta"},
         AND,
         CASE,
         {{{"行1", 1, "alpha "}, {"行2", 1, "BETA "}}, 2}},
        {"and case, one missing", "k.txt", "alpha\nBETA\n", {"ALPHA", "gamma"}, AND, CASE, {}},
        {"or case, one missing", "k.txt", "alpha\nBETA\n", {"ALPHA", "gamma"}, OR, CASE, {{{"行1", 1, "alpha "}}, 1}},
        {"or exact", "k.txt", "alpha\nBETA\n", {"ALPHA", "gamma"}, OR, NONE, {}},
        {"and merged", "k.txt", "Alpha ﾍﾞｰﾀ\n", {"ALPHA", "べーた"}, AND, ALL, {{{"行1", 2, "Alpha ﾍﾞｰﾀ "}}, 2}},
        {"and documents",
         "x.xlsx",
         xlsx,
         {"tokyo", "とうきょう"},
         AND,
         CASE_WIDTH,
         {{{"Sheet1!A1", 2, "Ｔｏｋｙｏ とうきょう ﾄｳｷｮｳ"}}, 2}},
        // Keywords that fold alike are one keyword, as a keyword written twice is.
        {"alike under case",
         "k.txt",
         "Report\nREPORT x\n",
         {"report", "REPORT"},
         AND,
         CASE,
         {{{"行1", 1, "Report "}, {"行2", 1, "REPORT x "}}, 2}},
        {"alike under all, or",
         "k.txt",
         "ｶﾞｲﾄﾞ\n",
         {"がいど", "ガイド", "ｶﾞｲﾄﾞ"},
         OR,
         ALL,
         {{{"行1", 1, "ｶﾞｲﾄﾞ "}}, 1}},
        {"alike only under case", "k.txt", "Report\nREPORT x\n", {"report", "REPORT"}, AND, WIDTH, {}},
        {"or in cp932",
         "c.txt",
         CP932_TEXT,
         {"ABC", "ｶﾞｲﾄﾞ"},
         OR,
         CASE_WIDTH,
         {{{"行2", 3, "ABC abc ガイド "}, {"行1", 1, "報告 ｶﾞｲﾄﾞ "}}, 4}},
    };
    TempDir dir;
    // One context serves every case, so nothing a reader leaves in it may change a later search.
    ReaderContext context;
    for (const OptionsCase& c : cases) {
        // Cases reuse file names such as k.txt with different bytes, and the directory named after
        // the case keeps them apart.
        const std::string path = dir.file(std::string(c.name) + "/" + c.file);
        write_file(path, c.bytes);
        // Both forms must describe the same matches, so they share one expected value.
        for (const LineForm form : {LineForm::records, LineForm::compact}) {
            FileMatches found = search_file_for_keywords(path, c.keywords, c.mode, context, form, c.options);
            // Compact lines stand for their records.
            for (MatchRecord& record : records_of(found.lines)) found.records.push_back(std::move(record));
            // The expected values have no compact lines, so these must be emptied before the
            // comparison. The total is compared as the search returned it, not summed again from
            // the records.
            found.lines = {};
            EXPECT_EQ(found, c.expected) << c.name;
        }
    }
}

TEST(SearchFileForKeywords, CP932TextGetsItsSnippetRadiusInOriginalCharacters) {
    // A file read whole (not UTF-8: the stray byte) keeps the radius in original characters.
    TempDir dir;
    std::string bytes;
    // CA opens a two-byte sequence in UTF-8, but DF cannot continue one, so the file fails as
    // UTF-8 from its first pair.
    for (int i = 0; i < 30; ++i) bytes += "\xCA\xDF";  // ﾊﾟ in CP932
    bytes += "\x82\x6A\x82\x64\x82\x78";               // ＫＥＹ
    for (int i = 0; i < 30; ++i) bytes += "\xCA\xDF";
    bytes += "\r\n";
    write_file(dir.file("w.txt"), bytes);
    ReaderContext context;
    const FileMatches found =
        search_file_for_keywords(dir.file("w.txt"), {"key"}, SearchMode::all_keywords, context, LineForm::records, ALL);
    // Each side keeps 1 + 2 * 12 = 25 of its 60 characters, the same cut as for the UTF-8 file.
    EXPECT_EQ(found, (FileMatches{{{"行1", 1, "ﾟ" + halfwidth_pairs(12) + "ＫＥＹ" + halfwidth_pairs(12) + "ﾊ"}}, 1}));
}

TEST(SearchWorkerOptions, TheJobsOptionsReachTheReaders) {
    TempDir dir;
    // "key" is in neither form as typed: KEY needs the case fold, and ｋｅｙ the width fold.
    write_file(dir.file("a.txt"), "x\nKEY ｋｅｙ\n");
    std::atomic<bool> cancel{false};
    SearchJob job{{"key"}, SearchMode::all_keywords, {dir.file("a.txt")}, 1};
    job.options = CASE_WIDTH;
    MessageQueue queue;
    // The worker has finished when this returns, so a single take gets all its messages.
    run_search_worker(job, cancel, queue);
    const std::vector<WorkerMessage> messages = take_all_messages(queue);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(std::get<RowMessage>(messages[0]).row,
              (ResultRow{1, "a.txt", "行2", 2, 2, "KEY ｋｅｙ ", dir.file("a.txt")}));

    // The same job without options: only the matching changes, and the row goes away.
    job.options = {};
    MessageQueue exact_queue;
    run_search_worker(job, cancel, exact_queue);
    EXPECT_EQ(take_all_messages(exact_queue).size(), 2u);  // no row: status and done
}

// Random texts from characters that no fold changes (lower-case ASCII, digits, kanji, hiragana,
// spaces, line ends), or from ones that the folds do change.
std::string random_text(std::mt19937& random, std::size_t length, bool foldable) {
    // The three kinds of line end are separate pieces, and a "\r" may also land before a "\n" and
    // become one line end with it. The 200 y's give many hits close together for the keyword "y".
    static const std::vector<std::string> still = {"報告", "会議", "abc", "ほうこく", "x",    " ",
                                                   "\n",   "\r\n", "\r",  "12",       "\t　", std::string(200, 'y')};
    // ﾊ and ﾟ are separate pieces, so they sometimes meet and fold into one character and
    // sometimes stand alone.
    static const std::vector<std::string> changing = {"ﾎｳｺｸ", "ホウコク", "ABC", "Ａｂｃ", "ｶﾞ", "ﾊ", "ﾟ", "Σ"};
    std::string text;
    // The length is in bytes and is a minimum: the last piece is added whole and may run past it.
    while (text.size() < length) {
        // The index runs over both lists in a row: 0 to 11 are the still pieces, 12 to 19 the
        // changing ones, so 14 gives "ABC". A plain remainder of mt19937 gives the same text for a
        // seed on every platform.
        const std::size_t i = random() % (still.size() + (foldable ? changing.size() : 0));
        text += i < still.size() ? still[i] : changing[i - still.size()];
    }
    return text;
}

// Each format, holding `text` (made of whole lines for the documents' cells and paragraphs).
std::vector<std::pair<std::string, std::string>> files_of(const std::string& text, int n) {
    const std::string id = std::to_string(n);
    std::string flat = text;
    // Going byte by byte cannot hit part of a longer character, since every byte of one is 0x80 or
    // above in UTF-8.
    for (char& c : flat)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    // The paragraph in two runs, cut between characters.
    std::size_t half = flat.size() / 2;
    while (half > 0 && (static_cast<unsigned char>(flat[half]) & 0xC0) == 0x80) --half;
    // The .csv bytes decode to other characters than the .txt holds, so results can be compared
    // only within one file, not across the four.
    return {{"t" + id + ".txt", text},
            {"c" + id + ".csv", text + "\xFF"},  // not UTF-8: read whole and decoded as CP932
            {"d" + id + ".docx", docx_of_runs({flat.substr(0, half), flat.substr(half)})},
            {"x" + id + ".xlsx", xlsx_of_cell(flat)}};
}

TEST(SearchFileForKeywords, AllOptionsOffIsTheExactSearchAndFoldFreeTextsGiveItUnderOptions) {
    TempDir dir;
    ReaderContext context;
    std::mt19937 random(5);
    // The sets include a keyword given twice, and "none", which no piece can form and which must
    // find nothing.
    const std::vector<std::vector<std::string>> keyword_sets = {
        {"報告"}, {"abc"}, {"y"}, {"ほうこく", "会議"}, {"abc", "12", "abc"}, {"none"}};
    for (int n = 0; n < 12; ++n) {
        // Rounds 0, 4 and 8 may draw up to about 200,000 bytes, the others about 3,000.
        const std::string text = random_text(random, 50 + random() % (n % 4 == 0 ? 200000 : 3000), false);
        for (const auto& [name, bytes] : files_of(text, n)) {
            const std::string path = dir.file(name);
            write_file(path, bytes);
            for (const std::vector<std::string>& keywords : keyword_sets) {
                for (const SearchMode mode : {SearchMode::all_keywords, SearchMode::any_keyword}) {
                    for (const LineForm form : {LineForm::records, LineForm::compact}) {
                        // The reference leaves the options argument out, so the next check also
                        // ties the default to MatchOptions{}. Both sides use the same form, so
                        // compact lines are compared as they are.
                        const FileMatches before = search_file_for_keywords(path, keywords, mode, context, form);
                        EXPECT_EQ(search_file_for_keywords(path, keywords, mode, context, form, MatchOptions{}), before)
                            << path;
                        // Texts and keywords that no fold changes: every option gives the exact result.
                        for (const MatchOptions options : {CASE, WIDTH, KANA, ALL})
                            EXPECT_EQ(search_file_for_keywords(path, keywords, mode, context, form, options), before)
                                << path;
                    }
                }
            }
        }
    }
}

TEST(SearchFileForKeywords, UnderOptionsPlacesAndCountsAreThoseOfTheFoldedText) {
    // A text matched under options has the records of its fold matched exactly, but for the
    // snippets, which come from the text as it is.
    TempDir dir;
    ReaderContext context;
    std::mt19937 random(17);
    const std::vector<std::string> keywords = {"ほうこく", "abc", "が", "σ", "y"};
    for (int n = 0; n < 16; ++n) {
        const std::string text = random_text(random, 50 + random() % (n % 4 == 0 ? 300000 : 3000), true);
        // Even rounds fold everything. Odd ones always fold width, adding case when n divides by 3
        // and kana when it divides by 5: round 1 is width alone, 3 adds case, 5 adds kana, and 15
        // has all three.
        const MatchOptions options = n % 2 == 0 ? ALL : MatchOptions{n % 3 == 0, true, n % 5 == 0};
        const std::string path = dir.file("t" + std::to_string(n) + ".txt");
        const std::string folded_path = dir.file("f" + std::to_string(n) + ".txt");
        write_file(path, text);
        write_file(folded_path, fold_text(text, options));
        for (const std::string& keyword : keywords) {
            const FileMatches found = search_file_for_keywords(path, {keyword}, SearchMode::all_keywords, context,
                                                               LineForm::records, options);
            // The keyword is folded with the same options as the file, or the exact search could
            // miss text whose form the fold has changed.
            const FileMatches folded =
                search_file_for_keywords(folded_path, {fold_text(keyword, options)}, SearchMode::all_keywords, context);
            // This must stop the test on a difference, because the loop below indexes both lists
            // by the same r.
            ASSERT_EQ(found.records.size(), folded.records.size()) << path << " " << keyword;
            EXPECT_EQ(found.total, folded.total);
            for (std::size_t r = 0; r < found.records.size(); ++r) {
                // Equal locations also mean that folding neither adds nor removes a line end.
                EXPECT_EQ(found.records[r].location, folded.records[r].location);
                EXPECT_EQ(found.records[r].count, folded.records[r].count);
            }
        }
    }
}

}  // namespace
}  // namespace quorvane
