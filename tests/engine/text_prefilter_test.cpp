// The raw-byte look at plain-text files: it rules out only files that cannot have a hit, and a
// search through it gives exactly what a search of the whole decoded text gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/reader.hpp"
#include "search/text_prefilter.hpp"
#include "searchrun/keywords.hpp"
#include "test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;

// 262144 bytes, written out here rather than read from the prefilter. The two must stay equal:
// with another value the filler cases below could still pass, but their keywords would no longer
// lie across the end of a piece.
constexpr std::size_t PIECE = std::size_t{256} << 10;  // the prefilter's read size

// Each call builds its own prefilter and starts with an empty buffer, so no case can lean on bytes
// left by the one before.
bool rules_out(const std::string& path, const std::vector<std::string>& keywords, bool need_all) {
    std::vector<char> buffer;
    return TextPrefilter(keywords, need_all).rules_out(path, buffer);
}

// A true answer needs two things at once: the whole file is valid UTF-8, and the missing keywords
// settle the search. With need_all one missing keyword is enough; without it every keyword has to
// be missing.
TEST(TextPrefilter, RulesOutOnlyValidUtf8WithoutTheNeededKeywords) {
    TempDir dir;
    // Places around the ends of the first pieces, where a keyword or a sequence is cut.
    const std::string filler(PIECE - 3, 'x');
    // The name is both the file's name on disk and the label of a failure, so it must be unique
    // and contain no slash.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> keywords;
        bool need_all;
        bool ruled_out;
    };
    // The filler is 262141 bytes, so the three bytes of 報 fill the first piece exactly and 告 opens
    // the next one; the case with PIECE more bytes does the same at 524288. In the case with CP932
    // bytes after UTF-8 the bad bytes start at 262141 + 9 + 262141 = 524291, inside the third
    // piece, so two valid pieces must not settle the answer early.
    const Case cases[] = {
        {"no keyword", "報告書\n会議\n", {"予算"}, false, true},
        {"keyword", "報告書\n会議\n", {"会議"}, false, false},
        {"keyword across the first piece's end", filler + "報告" + "\n", {"報告"}, false, false},
        {"keyword across the second piece's end", filler + std::string(PIECE, 'y') + "報告", {"報告"}, false, false},
        {"sequence across the piece's end", filler + "日本語" + filler, {"報告"}, false, true},
        {"with a byte-order mark",
         "\xEF\xBB\xBF"
         "abc",
         {"abc"},
         false,
         false},
        {"CP932 bytes", "\x95\xF1\x8D\x90", {"報告"}, false, false},
        {"CP932 bytes after a piece of UTF-8", filler + "日本語" + filler + "\x95\xF1", {"zz"}, false, false},
        {"sequence cut at the very end", "abc\xE6\x97", {"zz"}, false, false},
        {"one of two, OR", "alpha beta", {"alpha", "gamma"}, false, false},
        {"one of two, AND", "alpha beta", {"alpha", "gamma"}, true, true},
        {"two of three, AND", "alpha beta", {"gamma", "beta", "alpha"}, true, true},
        {"all of them, AND", "alpha beta gamma", {"gamma", "beta", "alpha"}, true, false},
        {"empty file", "", {"a"}, false, true},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".txt");
        write_file(path, c.bytes);
        EXPECT_EQ(rules_out(path, c.keywords, c.need_all), c.ruled_out) << c.name;
    }
    // A file that cannot be opened is not ruled out, so it is not mistaken for one without a hit.
    EXPECT_FALSE(rules_out(dir.file("missing.txt"), {"a"}, false));
}

// What a search finds without the prefilter: the whole file decoded, then matched.
FileMatches search_whole(const std::string& path, const std::vector<std::string>& keywords, const std::string& mode) {
    const ExtractedText text = extract_text_based(path);
    // With a single keyword there is nothing to combine, so the mode has no influence on the
    // result.
    if (keywords.size() == 1) return text.match(keywords.front());
    std::vector<std::pair<std::string, FileMatches>> results;
    for (const std::string& keyword : keywords) results.emplace_back(keyword, text.match(keyword));
    return combine_keyword_results(results, mode);
}

TEST(TextPrefilter, SearchesGiveWhatTheWholeTextGives) {
    TempDir dir;
    // The fixed seed gives the same files on every run, so a failure can be repeated. Adding or
    // removing a draw changes all the files after it.
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {
        "報告", "会議",        "abc", " ", "\n", "\r\n", "\r", "x", "日本語のテキスト", "\x95\xF1\x8D\x90",
        "\xFF", "\xEF\xBB\xBF"};
    // No sequence of the pieces can form "nothing", so the last set separates the modes: AND finds
    // no hit, while OR still finds those of "abc".
    const std::vector<std::vector<std::string>> keyword_sets = {
        {"報告"}, {"abc"}, {"報告", "会議"}, {"nothing"}, {"abc", "nothing"}};
    int compared = 0;
    for (int file = 0; file < 40; ++file) {
        std::string bytes;
        // Mostly UTF-8; some files get CP932 or stray bytes, some a byte-order mark.
        const bool utf8_only = file % 3 != 0;
        // Every fourth file has at least 262144 bytes and so runs past one piece; the others stay
        // near or below 3000 and may even be empty. The length is a lower bound, since the last
        // piece added can overshoot it.
        const std::size_t length = (file % 4 == 0) ? PIECE + random() % 4096 : random() % 3000;
        while (bytes.size() < length) {
            std::size_t i = random() % pieces.size();
            // Entries 0 to 8 are plain UTF-8; the two invalid ones and the byte-order mark, 9 to
            // 11, turn into the first entry here. The 9 depends on the order of the list above, so
            // a new valid piece has to go before them and raise it.
            if (utf8_only && i >= 9) i = 0;
            bytes += pieces[i];
        }
        const std::string path = dir.file("f" + std::to_string(file) + ".txt");
        write_file(path, bytes);
        for (const auto& keywords : keyword_sets) {
            for (const std::string mode : {"AND", "OR"}) {
                ReaderContext context;
                const FileMatches found = search_file_for_keywords(path, keywords, mode, context);
                const FileMatches expected = search_whole(path, keywords, mode);
                ASSERT_EQ(found.total, expected.total) << path << " " << keywords.front() << " " << mode;
                // This has to stop the test rather than just record a failure, because the loop
                // below uses the index of one list on the other.
                ASSERT_EQ(found.records.size(), expected.records.size());
                for (std::size_t r = 0; r < found.records.size(); ++r) {
                    EXPECT_EQ(found.records[r].location, expected.records[r].location);
                    EXPECT_EQ(found.records[r].count, expected.records[r].count);
                    EXPECT_EQ(found.records[r].preview, expected.records[r].preview);
                }
                ++compared;
            }
        }
    }
    // 40 files, 5 keyword sets and 2 modes make 400 comparisons; the count shows that no loop was
    // cut short or ran empty.
    EXPECT_EQ(compared, 40 * 5 * 2);
}

}  // namespace
}  // namespace quorvane
