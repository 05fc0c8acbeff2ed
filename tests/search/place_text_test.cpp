// A place's text read anew for the preview: lines by their number, places by their label, the cut, a changed or
// vanished file.
#include <gtest/gtest.h>

#include <filesystem>

#include "cache/cached_documents.hpp"
#include "cache/extraction_cache.hpp"
#include "search/place_text.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;

// Reads one place of a file again from its path and location label, and checks the text and state
// that come back. A location is either 行 with a line number counted from 1 or the label of an
// extracted unit, such as a PDF page number. This helper gives each call a new ReaderContext, so
// nothing carries over between reads; other tests call text_at_location and cut_to_characters on
// text built in memory. When a file stamp is passed, it is compared with the file as it is now,
// which separates found from changed.
PlaceText read(const std::string& path, std::string_view location, const std::optional<FileStamp>& stamp = {}) {
    ReaderContext context;
    return read_place_text(path, location, stamp, context);
}

// In line, nullopt means there is no such place, while an empty string is a line that exists and
// holds nothing.
struct LineCase {
    const char* text;
    const char* location;
    std::optional<std::string> line;
};

class PlaceTextLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(PlaceTextLines, GivesTheLineTheSearchNumbered) {
    const LineCase& c = GetParam();
    const ExtractedText text = ExtractedText::from_lines(c.text);
    EXPECT_EQ(text_at_location(text, c.location), c.line);
}

INSTANTIATE_TEST_SUITE_P(Lines, PlaceTextLines,
                         ::testing::Values(LineCase{"一行目\n二行目\n三行目", "行2", "二行目"},
                                           LineCase{"a\r\nb\rc\nd", "行3",
                                                    "c"},  // CR LF, a lone CR and a lone LF each end a line
                                           LineCase{"a\r\nb\rc\nd", "行4", "d"},  // the last line without its end
                                           LineCase{"a\n\nc", "行2", ""},         // an empty line is a line
                                           LineCase{"a\n", "行2", std::nullopt},  // nothing after the last line end
                                           LineCase{"a\nb", "行0", std::nullopt}, LineCase{"a\nb", "行x", std::nullopt},
                                           LineCase{"a\nb", "2", std::nullopt}));

TEST(PlaceText, JoinsThePlacesThatShareALabel) {
    ExtractedText text;
    text.add_unit("スライド1", "表題");
    text.add_unit("スライド2", "予算の概要");
    text.add_unit("スライド1", "本文");
    // Units with the same label are joined by a newline in the order they were added, even with
    // another unit between them.
    EXPECT_EQ(text_at_location(text, "スライド1"), std::optional<std::string>("表題\n本文"));
    EXPECT_EQ(text_at_location(text, "スライド2"), std::optional<std::string>("予算の概要"));
    EXPECT_EQ(text_at_location(text, "スライド3"), std::nullopt);
}

TEST(PlaceText, CutsOnAWholeCharacter) {
    std::string text = "あいうえお";
    // The limit counts characters, not bytes: these five take 15 bytes in UTF-8 and still fit a
    // limit of 5. The return value tells whether anything was removed.
    EXPECT_FALSE(cut_to_characters(text, 5));
    EXPECT_EQ(text, "あいうえお");
    EXPECT_TRUE(cut_to_characters(text, 2));
    EXPECT_EQ(text, "あい");
}

TEST(PlaceText, ReadsALineOfAFileAndCutsItAtTheLimit) {
    TempDir dir;
    const std::string path = dir.file("報告.txt");
    write_file(path, "見出し\n" + std::string(12, 'x') + "\n");
    // The stamp is taken from the untouched file, so it matches and the state is found.
    const PlaceText whole = read(path, "行2", file_stamp(path));
    EXPECT_EQ(whole.state, PlaceTextState::found);
    EXPECT_EQ(whole.text, std::string(12, 'x'));
    EXPECT_FALSE(whole.cut);
    ReaderContext context;
    // The last argument replaces the default limit: 10 of the 12 characters remain and cut is set.
    const PlaceText cut = read_place_text(path, "行2", std::nullopt, context, 10);
    EXPECT_EQ(cut.text, std::string(10, 'x'));
    EXPECT_TRUE(cut.cut);
}

TEST(PlaceText, ReadsAPdfPageByItsNumber) {
    const std::string path = std::string(QUORVANE_FIXTURES) + "/pdf/japanese_report.pdf";
    const PlaceText page = read(path, "3");
    EXPECT_EQ(page.state, PlaceTextState::found);
    EXPECT_NE(page.text.find("Third page: 報告書 again."), std::string::npos) << page.text;
    EXPECT_EQ(read(path, "9").state, PlaceTextState::not_found);
}

TEST(PlaceText, TellsAChangedAndAVanishedFile) {
    TempDir dir;
    const std::string path = dir.file("a.txt");
    write_file(path, "予算\n");
    const std::optional<FileStamp> searched = file_stamp(path);
    ASSERT_TRUE(searched);
    EXPECT_EQ(read(path, "行1", searched).state, PlaceTextState::found);

    // The file grows from 7 to 16 bytes, so the stamps differ even if both writes get the same
    // time.
    write_file(path, "予算の変更\n");  // another size
    const PlaceText changed = read(path, "行1", searched);
    EXPECT_EQ(changed.state, PlaceTextState::changed);
    EXPECT_EQ(changed.text, "予算の変更");  // as it is now

    FileStamp older = *file_stamp(path);
    // Takes one second off the real stamp, so the test need not wait for the clock to move on.
    older.modified_ns -= 1000000000;  // same size, another time
    EXPECT_EQ(read(path, "行1", older).state, PlaceTextState::changed);
    EXPECT_EQ(read(path, "行1").state, PlaceTextState::found);  // no stamp: nothing to compare

    std::filesystem::remove(path);
    // Reading a removed file returns a state instead of throwing.
    const PlaceText vanished = read(path, "行1", searched);
    EXPECT_EQ(vanished.state, PlaceTextState::vanished);
    EXPECT_EQ(vanished.text, "");
}

// Given the extraction cache, a document's place is read through it: the text its file gives,
// kept by the first reading and replayed by the next.
TEST(PlaceText, ReadsADocumentThroughTheExtractionCache) {
    TempDir dir;
    const std::string path = std::string(QUORVANE_FIXTURES) + "/docx/minutes.docx";
    ReaderContext context;
    const PlaceText direct = read_place_text(path, "行2", file_stamp(path), context);
    ASSERT_EQ(direct.state, PlaceTextState::found);
    ASSERT_FALSE(direct.text.empty());
    // Each round opens a new cache on the same folder. The first finds nothing and stores the
    // text, giving 0 hits; the second gives 1, so the entry was kept in the folder and not just in
    // the first object.
    for (const std::uint64_t hits : {0, 1}) {
        ExtractionCache cache(CacheSettings{dir.file("cache")});
        ASSERT_TRUE(cache.usable());
        CachedDocuments documents(cache);
        const PlaceText cached =
            read_place_text(path, "行2", file_stamp(path), context, PLACE_TEXT_MAX_CHARACTERS, &documents);
        EXPECT_EQ(cached.state, PlaceTextState::found);
        EXPECT_EQ(cached.text, direct.text);
        EXPECT_EQ(cache.hits(), hits);
    }
}

TEST(PlaceText, ADamagedFileGivesNoTextWithItsProblem) {
    TempDir dir;
    const std::string path = dir.file("broken.docx");
    write_file(path, "not a zip");
    ::testing::internal::CaptureStderr();
    const PlaceText text = read(path, "行1");
    ::testing::internal::GetCapturedStderr();
    // The state alone would look like a missing place; the problem is what tells a damaged file
    // apart.
    EXPECT_EQ(text.state, PlaceTextState::not_found);
    EXPECT_TRUE(text.problem.has_value());
}

}  // namespace
}  // namespace quorvane
