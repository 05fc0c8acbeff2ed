// Plain text searched in pieces gives exactly what the whole decoded text gives, wherever the
// pieces are cut, and leaves to the whole-file reader every file it cannot settle.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/utf8_validation.hpp"
#include "search/match/keyword_matcher.hpp"
#include "search/match/text_piece_search.hpp"
#include "searchrun/keywords.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;

// A random file of the given pieces: Japanese and ASCII text, every form of line end, byte-order
// marks, long runs without a line end and, when `utf8` is false, CP932 and stray bytes.
std::string random_text(std::mt19937& random, std::size_t length, bool utf8) {
    static const std::vector<std::string> parts = {"報告",
                                                   "会議",
                                                   "abc",
                                                   " ",
                                                   "\n",
                                                   "\r\n",
                                                   "\r",
                                                   "\r\r\n",
                                                   "x",
                                                   "日本語のテキスト、",
                                                   "\t　",
                                                   std::string(300, 'y'),
                                                   "\xEF\xBB\xBF",
                                                   "\x95\xF1\x8D\x90",
                                                   "\xFF"};
    std::string bytes = random() % 5 == 0 ? "\xEF\xBB\xBF" : "";
    while (bytes.size() < length) {
        std::size_t i = random() % parts.size();
        if (utf8 && i >= parts.size() - 2) i = 0;
        bytes += parts[i];
    }
    return bytes;
}

TEST(TextPieceSearch, GivesTheWholeTextsRecordsWhereverThePiecesEnd) {
    TempDir dir;
    std::mt19937 random(11);
    const std::vector<std::string> keywords = {"報告", "abc", "y", "x x", "のテ", "nothing", "\xEF\xBB\xBF", ""};
    const std::size_t piece_sizes[] = {1, 7, 64, 1000, TextPieceSearch::PIECE_BYTES};
    int settled = 0;
    int left = 0;
    for (int file = 0; file < 60; ++file) {
        const bool utf8 = file % 4 != 0;
        const std::string bytes = random_text(random, random() % (file % 10 == 0 ? 400000 : 5000), utf8);
        const std::string path = dir.file("f" + std::to_string(file) + ".txt");
        write_file(path, bytes);
        const ExtractedText whole = extract_text_based(path);
        for (const std::size_t piece : piece_sizes) {
            ReadBuffer buffer;
            const auto found = TextPieceSearch(keywords, piece, 2000).search(path, buffer);
            if (!found) {
                ++left;
                continue;
            }
            ++settled;
            EXPECT_TRUE(validate_utf8(bytes)) << "only UTF-8 is settled in pieces";
            ASSERT_EQ(found->size(), keywords.size());
            for (std::size_t k = 0; k < keywords.size(); ++k)
                EXPECT_EQ((*found)[k], whole.match(keywords[k]))
                    << path + " piece " + std::to_string(piece) + " keyword " + keywords[k];
            // The compact lines stand for the same records.
            const auto compact = TextPieceSearch(keywords, piece, 2000).search(path, buffer, LineForm::compact);
            ASSERT_TRUE(compact.has_value());
            for (std::size_t k = 0; k < keywords.size(); ++k) {
                const FileMatches expected = whole.match(keywords[k]);
                EXPECT_TRUE((*compact)[k].records.empty());
                EXPECT_EQ((*compact)[k].total, expected.total);
                EXPECT_EQ(records_of((*compact)[k].lines), expected.records)
                    << path + " piece " + std::to_string(piece) + " keyword " + keywords[k];
            }
        }
    }
    // Both ways were taken: most files are settled in pieces, CP932 ones are left.
    EXPECT_GT(settled, 150);
    EXPECT_GT(left, 50);
}

// Lines are counted only once a piece holds a hit; the pieces without one before it are read
// again then. With a rare keyword most pieces have none, and every form of line end may fall
// where those pieces, or the reads that count them again, are cut.
TEST(TextPieceSearch, LinesOfPiecesWithoutHitsAreCountedWhenAHitComes) {
    TempDir dir;
    std::mt19937 random(29);
    const std::vector<std::vector<std::string>> keyword_sets = {{"稀な語"}, {"稀な語", "nothing"}, {"nothing"}};
    for (int file = 0; file < 30; ++file) {
        std::string bytes = random_text(random, 20000 + random() % (file % 5 == 0 ? 300000 : 20000), true);
        // A few hits, far apart, at the start or at the end of a line.
        for (int hit = 0; hit < 1 + file % 4; ++hit) {
            const std::size_t lf = bytes.find('\n', random() % bytes.size());
            if (lf == std::string::npos) {
                bytes += "稀な語";
            } else {
                bytes.insert(lf + (hit % 2), "稀な語");
            }
        }
        const std::string path = dir.file("rare" + std::to_string(file) + ".txt");
        write_file(path, bytes);
        const ExtractedText whole = extract_text_based(path);
        for (const std::size_t piece :
             {std::size_t{7}, std::size_t{64}, std::size_t{1000}, TextPieceSearch::PIECE_BYTES}) {
            for (const std::vector<std::string>& keywords : keyword_sets) {
                ReadBuffer buffer;
                const auto found = TextPieceSearch(keywords, piece, 1 << 20).search(path, buffer);
                ASSERT_TRUE(found.has_value()) << path;
                for (std::size_t k = 0; k < keywords.size(); ++k)
                    EXPECT_EQ((*found)[k], whole.match(keywords[k]))
                        << path + " piece " + std::to_string(piece) + " keyword " + keywords[k];
            }
        }
    }
}

// The records of a plain text under matching options, line by line: each line's text with one
// LF for its line end, counted and its snippet cut by KeywordMatcher.
FileMatches folded_lines_reference(std::string_view text, std::string_view keyword, MatchOptions options) {
    FileMatches result;
    if (keyword.empty()) return result;
    const KeywordMatcher matcher(keyword, options);
    std::int64_t number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        ++number;
        const std::size_t end = text.find_first_of("\r\n", pos);
        std::string line(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        if (end == std::string_view::npos) {
            pos = text.size();
        } else {
            line += '\n';
            pos = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        }
        const Occurrences found = matcher.find_in(line);
        if (found.count == 0) continue;
        std::string preview;
        append_occurrence_preview(line, found, preview);
        result.records.push_back(MatchRecord{line_label(number), found.count, preview});
        result.total += found.count;
    }
    return result;
}

// Random UTF-8 text of characters that the folds treat differently, with every form of line end
// and long runs without one.
std::string random_foldable_text(std::mt19937& random, std::size_t length) {
    static const std::vector<std::string> parts = {"報告",     "ﾎｳｺｸ",
                                                   "ほうこく", "ホウコク",
                                                   "ｶ",        "ﾞ",
                                                   "ﾟ",        "ﾊ",
                                                   "ガ",       "が",
                                                   "ｶﾞ",       "Ａ",
                                                   "ａ",       "a",
                                                   "A",        "ＲＥＰＯＲＴ",
                                                   "Report",   "ß",
                                                   "Σ",        "ς",
                                                   " ",        "\n",
                                                   "\r\n",     "\r",
                                                   "\t　",     std::string(150, 'y'),
                                                   "ｙ"};
    std::string bytes;
    while (bytes.size() < length) bytes += parts[random() % parts.size()];
    return bytes;
}

TEST(TextPieceSearch, UnderOptionsGivesTheFoldedLineRecordsWhereverThePiecesEnd) {
    TempDir dir;
    std::mt19937 random(41);
    const std::vector<std::string> keywords = {"が", "ｶﾞ", "ｶ", "ﾞ", "aa", "ほうこく", "ﾎｳｺｸ", "report", "yy", "σ", ""};
    const MatchOptions option_sets[] = {
        {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}, {false, true, true}};
    const std::size_t piece_sizes[] = {1, 7, 64, 1000, TextPieceSearch::PIECE_BYTES};
    for (int file = 0; file < 24; ++file) {
        const std::string bytes = random_foldable_text(random, random() % (file % 8 == 0 ? 300000 : 4000));
        const std::string path = dir.file("folded" + std::to_string(file) + ".txt");
        write_file(path, bytes);
        const MatchOptions options = option_sets[file % std::size(option_sets)];
        std::vector<FileMatches> expected;
        for (const std::string& keyword : keywords) expected.push_back(folded_lines_reference(bytes, keyword, options));
        // The text read whole (as CP932 files and huge lines are) gives the same.
        EXPECT_EQ(ExtractedText::from_lines(bytes).match_all(keywords, options), expected) << path;
        for (const std::size_t piece : piece_sizes) {
            ReadBuffer buffer;
            const auto found = TextPieceSearch(keywords, options, piece, 1 << 20).search(path, buffer);
            ASSERT_TRUE(found.has_value()) << path;
            for (std::size_t k = 0; k < keywords.size(); ++k)
                EXPECT_EQ((*found)[k], expected[k]) << path + " piece " + std::to_string(piece) + " " + keywords[k];
            const auto compact =
                TextPieceSearch(keywords, options, piece, 1 << 20).search(path, buffer, LineForm::compact);
            ASSERT_TRUE(compact.has_value());
            for (std::size_t k = 0; k < keywords.size(); ++k) {
                EXPECT_EQ((*compact)[k].total, expected[k].total);
                EXPECT_EQ(records_of((*compact)[k].lines), expected[k].records) << path + " " + keywords[k];
            }
        }
    }
}

TEST(TextPieceSearch, LeavesToTheWholeFileReaderWhatItCannotSettle) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        bool settled;
    };
    const Case cases[] = {
        {"UTF-8", "報告\n会議\r\n", true},
        {"empty", "", true},
        {"CP932", "\x95\xF1\x8D\x90\r\n", false},
        {"CP932 after many UTF-8 lines", std::string(100000, 'a') + "\n\x95\xF1\n", false},
        {"a sequence cut at the end", "abc\xE6\x97", false},
        {"a line longer than the longest", std::string(5000, 'a') + "\n", false},
        {"long lines within the longest", std::string(1900, 'a') + "\n" + std::string(1900, 'b'), true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".txt");
        write_file(path, c.bytes);
        ReadBuffer buffer;
        EXPECT_EQ(TextPieceSearch({"報告"}, 64, 2000).search(path, buffer).has_value(), c.settled) << c.name;
    }
    ReadBuffer buffer;
    EXPECT_FALSE(TextPieceSearch({"a"}).search(dir.file("missing.txt"), buffer).has_value());
}

TEST(TextPieceSearch, ABufferGrownForALongLineIsNotKept) {
    TempDir dir;
    const std::string long_line = dir.file("long.txt");
    write_file(long_line, std::string(100000, 'a') + "\nkey\n");
    const std::string short_lines = dir.file("short.txt");
    write_file(short_lines, "key\n");
    ReadBuffer buffer;
    const TextPieceSearch search({"key"}, 1024, 1 << 20);
    ASSERT_TRUE(search.search(long_line, buffer).has_value());
    EXPECT_GT(buffer.size(), 100000u);
    const auto found = search.search(short_lines, buffer);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->front().records.front().location, "行1");
    EXPECT_LE(buffer.size(), 4096u);
}

// The whole-file reader reuses one thread's memory from file to file: a larger file before a
// smaller one, CP932 before UTF-8 and back, a missing file between them must leave nothing of
// one file in the next.
TEST(WholeTextScratch, FilesReadOneAfterAnotherGiveWhatFreshReadsGive) {
    TempDir dir;
    std::mt19937 random(11);
    std::vector<std::string> paths;
    for (const std::size_t length : {200000u, 50u, 90000u, 0u, 3000u, 120000u, 10u}) {
        for (const bool utf8 : {false, true}) {
            paths.push_back(dir.file("f" + std::to_string(paths.size()) + ".txt"));
            write_file(paths.back(), random_text(random, length, utf8));
        }
    }
    paths.insert(paths.begin() + 3, dir.file("missing.txt"));
    WholeTextScratch scratch;
    for (const std::string& path : paths) {
        ExtractedText text = extract_text_based(path, scratch);
        EXPECT_EQ(text.lines_text(), extract_text_based(path).lines_text()) << path;
        scratch.keep(text.release_lines());
    }
}

// What a search finds when each file is read whole: the decoded text, then matched.
FileMatches search_whole(const std::string& path, const std::vector<std::string>& keywords, SearchMode mode) {
    const ExtractedText text = extract_text_based(path);
    if (keywords.size() == 1) return text.match(keywords.front());
    std::vector<std::pair<std::string, FileMatches>> results;
    for (const std::string& keyword : keywords) {
        // A repeated keyword counts once.
        const bool seen =
            std::any_of(results.begin(), results.end(), [&](const auto& r) { return r.first == keyword; });
        if (!seen) results.emplace_back(keyword, text.match(keyword));
    }
    return combine_keyword_results(results, mode);
}

TEST(TextPieceSearch, SeveralKeywordsCombineAsForWholeFiles) {
    TempDir dir;
    std::mt19937 random(7);
    const std::vector<std::vector<std::string>> keyword_sets = {
        {"報告"}, {"abc"}, {"報告", "会議"}, {"nothing"}, {"abc", "nothing"}, {"abc", "報告", "abc"}};
    for (int file = 0; file < 20; ++file) {
        const std::string path = dir.file("f" + std::to_string(file) + ".md");
        write_file(path, random_text(random, random() % 3000, file % 3 != 0));
        for (const auto& keywords : keyword_sets) {
            for (const SearchMode mode : {SearchMode::all_keywords, SearchMode::any_keyword}) {
                ReaderContext context;
                EXPECT_EQ(search_file_for_keywords(path, keywords, mode, context), search_whole(path, keywords, mode))
                    << path + " " + keywords.front() + " " + (mode == SearchMode::all_keywords ? "AND" : "OR");
            }
        }
    }
}

}  // namespace
}  // namespace quorvane
