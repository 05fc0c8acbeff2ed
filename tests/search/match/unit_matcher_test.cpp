// Places matched as a reader hands them over give exactly the records of the places kept and
// matched afterwards, for every keyword at once, on sound documents and on damaged ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "search/match/extracted_text.hpp"
#include "search/match/keyword_matcher.hpp"
#include "search/match/unit_matcher.hpp"
#include "searchrun/keywords.hpp"
#include "tests/support/hostile_support.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(UnitMatcher, CountsEachKeywordPerPlaceWithItsCountOnlyTexts) {
    UnitMatcher matcher({"鍵", "key", "none"});
    matcher.add_count_only("鍵 before any place: ignored");
    matcher.add_unit("1", "鍵 and key, 鍵 again");
    matcher.add_count_only("鍵 in a note");
    matcher.add_unit("2", "");          // empty: counts only through its notes
    matcher.add_count_only("key key");  // counts, but gives no snippet
    matcher.add_count_only("");
    matcher.add_unit(
        "\xFF"
        "3",
        "\xE3"
        "鍵");  // ill-formed bytes matched as U+FFFD
    const std::vector<FileMatches> results = matcher.take_results();
    ASSERT_EQ(results.size(), 3u);

    ASSERT_EQ(results[0].records.size(), 2u);
    EXPECT_EQ(results[0].total, 4);
    EXPECT_EQ(results[0].records[0].location, "1");
    EXPECT_EQ(results[0].records[0].count, 3);
    EXPECT_EQ(results[0].records[0].preview, "鍵 and key, 鍵 again");
    EXPECT_EQ(results[0].records[1].location,
              "\uFFFD"
              "3");
    EXPECT_EQ(results[0].records[1].preview, "\uFFFD鍵");

    ASSERT_EQ(results[1].records.size(), 2u);
    EXPECT_EQ(results[1].total, 3);
    EXPECT_EQ(results[1].records[1].location, "2");
    EXPECT_EQ(results[1].records[1].count, 2);
    EXPECT_EQ(results[1].records[1].preview, "");

    EXPECT_EQ(results[2].total, 0);
    EXPECT_TRUE(results[2].records.empty());
}

// Both sinks a kept reading is replayed into forget, when they start over, every place and the
// problem, and an open place's count-only texts go nowhere: what follows gives what it gives
// alone.
TEST(UnitMatcher, StartingOverForgetsEverythingGivenBefore) {
    const auto give_before = [](UnitSink& sink) {
        sink.add_unit("1", "鍵 before");
        sink.add_unit("2", "");
        sink.add_count_only("鍵 note");
        sink.report_problem(ProblemKind::damaged, "before");
        sink.restart();
        sink.add_count_only("鍵 note with no place: ignored");
    };
    const auto give = [](UnitSink& sink) {
        sink.add_unit("3", "鍵 after");
        sink.add_count_only("鍵");
    };
    for (const MatchOptions options : {MatchOptions{}, MatchOptions{true, true, true}}) {
        UnitMatcher restarted({"鍵"}, options);
        give_before(restarted);
        give(restarted);
        EXPECT_FALSE(restarted.problem());
        UnitMatcher alone({"鍵"}, options);
        give(alone);
        EXPECT_EQ(restarted.take_results(), alone.take_results());
    }
    ExtractedText restarted;
    give_before(restarted);
    give(restarted);
    EXPECT_FALSE(restarted.problem());
    ASSERT_EQ(restarted.unit_count(), 1u);
    EXPECT_EQ(restarted.unit_location(0), "3");
    EXPECT_EQ(restarted.match("鍵").total, 2);
}

TEST(UnitMatcher, UnderOptionsCountsInTheFoldAndCutsSnippetsFromTheOriginal) {
    const MatchOptions all{true, true, true};
    UnitMatcher matcher({"が", "report", "ﾎｳｺｸ", "none"}, all);
    matcher.add_unit("1", "ｶﾞｲﾄﾞとガイドとがいど, REPORT and ﾚﾎﾟｰﾄ");
    matcher.add_count_only("Report ほうこく ホウコク");  // counts for the place, no snippet
    matcher.add_unit("2", "");
    matcher.add_count_only("ＲＥＰＯＲＴ");
    matcher.add_unit("3", "ｶﾞ\xFF報告書");  // an ill-formed byte matched as U+FFFD
    const std::vector<FileMatches> results = matcher.take_results();
    ASSERT_EQ(results.size(), 4u);

    ASSERT_EQ(results[0].records.size(), 2u);
    // 25 original characters after ｶﾞ, however the fold joined them.
    EXPECT_EQ(results[0].records[0], (MatchRecord{"1", 3, "ｶﾞｲﾄﾞとガイドとがいど, REPORT and ﾚ"}));
    EXPECT_EQ(results[0].records[1], (MatchRecord{"3", 1, "ｶﾞ\uFFFD報告書"}));
    EXPECT_EQ(results[0].total, 4);

    ASSERT_EQ(results[1].records.size(), 2u);
    EXPECT_EQ(results[1].records[0], (MatchRecord{"1", 2, "ｶﾞｲﾄﾞとガイドとがいど, REPORT and ﾚﾎﾟｰﾄ"}));
    EXPECT_EQ(results[1].records[1], (MatchRecord{"2", 1, ""}));
    EXPECT_EQ(results[1].total, 3);

    ASSERT_EQ(results[2].records.size(), 1u);
    // Found only in the count-only text: counted, with no snippet.
    EXPECT_EQ(results[2].records[0], (MatchRecord{"1", 2, ""}));
    EXPECT_TRUE(results[3].records.empty());
}

TEST(UnitMatcher, UnderOptionsGivesKeywordMatchersCountsAndSnippetsPerPlace) {
    // Each place as KeywordMatcher finds it, whatever the other keywords sharing its fold.
    const std::vector<std::string> texts = {
        "ａＢｃ abc ABC", "ﾊﾟﾝとパンとぱん", std::string(40, 'x') + "ｶﾞ" + std::string(40, 'z'), "ｶﾞｶ", "", "σΣς"};
    const std::vector<std::string> keywords = {"abc", "ぱん", "が", "ｶ", "Σ"};
    for (const MatchOptions options :
         {MatchOptions{true, false, false}, MatchOptions{false, true, false}, MatchOptions{true, true, true}}) {
        UnitMatcher matcher(keywords, options);
        for (std::size_t t = 0; t < texts.size(); ++t) matcher.add_unit(std::to_string(t), texts[t]);
        const std::vector<FileMatches> results = matcher.take_results();
        for (std::size_t k = 0; k < keywords.size(); ++k) {
            FileMatches expected;
            for (std::size_t t = 0; t < texts.size(); ++t) {
                const Occurrences found = KeywordMatcher(keywords[k], options).find_in(texts[t]);
                if (found.count == 0) continue;
                std::string preview;
                append_occurrence_preview(texts[t], found, preview);
                expected.records.push_back(MatchRecord{std::to_string(t), found.count, preview});
                expected.total += found.count;
            }
            EXPECT_EQ(results[k], expected) << keywords[k];
        }
    }
}

// Documents made by a real producer, and small packages with damage in the middle (the places
// before it stand).
std::vector<std::string> documents(const TempDir& dir) {
    std::vector<std::string> paths;
    for (const char* fixture : {"docx/layout.docx", "docx/minutes.docx", "docx/revisions.docx",
                                "pdf/japanese_report.pdf", "pptx/deck.pptx", "xlsx/workbook.xlsx"})
        paths.push_back(std::string(QUORVANE_FIXTURES) + "/" + fixture);

    std::vector<hostile::RawZipEntry> cut_sheet = hostile::xlsx_package("unused");
    hostile::replace_entry(
        cut_sheet,
        hostile::deflated_entry(std::string(hostile::XLSX_TEXT_PART),
                                hostile::xlsx_sheet_xml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>鍵 a</t></is></c>)"
                                                        R"(<c r="B1" t="s"><v>99</v></c></row>)")));
    paths.push_back(dir.file("bad_index.xlsx"));
    write_file(paths.back(), hostile::raw_zip(cut_sheet));

    // A document part cut after its second paragraph's text: the first paragraph stands.
    const std::string document = hostile::docx_document_xml(
        "<w:p><w:r><w:t>鍵 one</w:t></w:r></w:p><w:p><w:r><w:t>鍵 two</w:t></w:r></w:p><w:p><w:r><w:t>鍵 three</w:t>");
    std::vector<hostile::RawZipEntry> cut_document = hostile::docx_package("unused");
    hostile::replace_entry(cut_document, hostile::deflated_entry(std::string(hostile::DOCX_TEXT_PART),
                                                                 document.substr(0, document.find("鍵 two") + 8)));
    paths.push_back(dir.file("cut.docx"));
    write_file(paths.back(), hostile::raw_zip(cut_document));
    return paths;
}

TEST(UnitMatcher, SearchingAsReadGivesWhatTheKeptPlacesGive) {
    TempDir dir;
    ::testing::internal::CaptureStderr();  // the damaged packages' diagnostics
    const std::vector<std::string> keywords = {"鍵",    "会議",     "の",         "報告", "a",
                                               "Sheet", "コメント", "存在しない", "契約"};
    for (const std::string& path : documents(dir)) {
        ReaderContext context;
        const ExtractedText kept = extract_file(path, context);
        std::vector<std::pair<std::string, FileMatches>> each;
        for (const std::string& keyword : keywords) {
            // The file's problem, too, is the same whichever way the places were read.
            FileMatches expected = kept.match(keyword);
            expected.problem = kept.problem();
            each.emplace_back(keyword, expected);
            EXPECT_EQ(search_file_for_keywords(path, {keyword}, SearchMode::all_keywords, context), expected)
                << path + " " + keyword;
        }
        for (const SearchMode mode : {SearchMode::all_keywords, SearchMode::any_keyword}) {
            FileMatches expected = combine_keyword_results({each[2], each[4], each[7]}, mode);
            expected.problem = kept.problem();
            EXPECT_EQ(search_file_for_keywords(path, {"の", "a", "存在しない"}, mode, context), expected)
                << path + " " + (mode == SearchMode::all_keywords ? "AND" : "OR");
        }
        std::int64_t hits = 0;
        for (const auto& [keyword, result] : each) hits += result.total;
        EXPECT_GT(hits, 0) << path << ": the document must hold hits";
    }
    ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace quorvane
