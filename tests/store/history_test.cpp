// The keyword history file: reading, writing and the rules of adding an entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/history.hpp"
#include "tests/support/store_temp_dir.hpp"

namespace quorvane {
namespace {

using nlohmann::ordered_json;
using testing_support::TempAppdata;

// Checks the stored keyword list through load_history, save_history and add_history, which share
// history.json in the folder of a TempAppdata. That object must exist before the first call, so
// that the calls work on its folder. Tests fill the file with save_history, or with raw bytes
// through put, then add a text and compare the reloaded list, newest first. The entries built here
// run from k1, the newest, to the given count.
ordered_json numbered(int count) {
    ordered_json entries = ordered_json::array();
    for (int i = 1; i <= count; ++i) entries.push_back("k" + std::to_string(i));
    return entries;
}

TEST(AddHistory, ANewTextComesFirstAndTheOldestDropsOut) {
    const TempAppdata dir;
    save_history(numbered(20));
    add_history("new");
    const ordered_json entries = load_history();
    ASSERT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries[0], "new");
    EXPECT_EQ(entries[1], "k1");
    // 20 entries and the new one make 21, so the last, k20, is dropped and k19 ends up at index
    // 19.
    EXPECT_EQ(entries[19], "k19");
}

TEST(AddHistory, AKnownTextMovesToTheHeadAndTheOthersKeepTheirOrder) {
    const TempAppdata dir;
    save_history(numbered(20));
    add_history("k5");
    ordered_json expected = numbered(20);
    // Index 4 holds k5, since the list starts at k1. Moving it leaves the length at 20, so nothing
    // is dropped.
    expected.erase(4);
    expected.insert(expected.begin(), "k5");
    EXPECT_EQ(load_history(), expected);
}

TEST(AddHistory, OnlyTheFirstDuplicateIsRemoved) {
    const TempAppdata dir;
    dir.put("history.json", R"(["a", "dup", "b", "dup"])");
    EXPECT_EQ(load_history(), ordered_json::parse(R"(["a","dup","b","dup"])"));  // shown as stored
    add_history("dup");
    // The "dup" at index 1 goes and a new one is put in front; the one at the end stays where it
    // was.
    EXPECT_EQ(load_history(), ordered_json::parse(R"(["dup","a","b","dup"])"));
}

TEST(AddHistory, AHandEditedLongListIsCutAfterTheAddition) {
    const TempAppdata dir;
    save_history(numbered(30));
    // Saving and loading leave all 30 entries alone; only an addition applies the limit. It then
    // drops k20 to k30 in one go.
    EXPECT_EQ(load_history().size(), 30u);
    add_history("x");
    const ordered_json entries = load_history();
    ASSERT_EQ(entries.size(), 20u);
    EXPECT_EQ(entries[0], "x");
    EXPECT_EQ(entries[19], "k19");
}

TEST(AddHistory, TrimsTheTextAndKeepsItsInside) {
    const TempAppdata dir;
    add_history(" \tabc\u3000");
    add_history("報告\u3000会議");
    add_history("a  b");
    add_history("A  b");
    // Trimming takes U+3000 from the ends, but the one inside stays, as does the double space. "A
    // b" and "a  b" are separate entries, so letter case counts.
    EXPECT_EQ(load_history(), ordered_json::parse(R"(["A  b","a  b","報告　会議","abc"])"));
}

TEST(AddHistory, AnEmptyTextTouchesNoFile) {
    const TempAppdata dir;
    add_history(" \u3000\n");
    // No value means that no file was created, which differs from a file holding an empty list.
    EXPECT_FALSE(dir.read("history.json").has_value());
}

TEST(AddHistory, KeepsEntriesThatAreNotTexts) {
    const TempAppdata dir;
    dir.put("history.json", R"([5, "5", {"a": null}])");
    add_history("5");
    // The number 5 is not the text "5": the addition moves the text to the front and leaves the
    // number. As entry texts, a number gives its digits and an object compact JSON.
    EXPECT_EQ(load_history(), ordered_json::parse(R"(["5", 5, {"a": null}])"));
    EXPECT_EQ(history_entry_text(load_history()[1]), "5");
    EXPECT_EQ(history_entry_text(load_history()[2]), "{\"a\":null}");
}

TEST(SaveHistory, WritesTheExactBytes) {
    const TempAppdata dir;
    save_history(ordered_json::array());
    EXPECT_EQ(dir.read("history.json"), "[]");
    save_history(ordered_json::array({"議事録", "a\"b\\c"}));
    // A list with entries is indented by two spaces and has no line break at the end. Japanese
    // text is written as it is, and only quotes and backslashes are escaped here.
    EXPECT_EQ(dir.read("history.json"), "[\n  \"議事録\",\n  \"a\\\"b\\\\c\"\n]");
}

struct HistoryFileCase {
    const char* name;
    std::string bytes;
    // Whether load_history is expected to report the file on stderr.
    bool traced;
};

class LoadHistoryUnusable : public ::testing::TestWithParam<HistoryFileCase> {};

TEST_P(LoadHistoryUnusable, GivesAnEmptyList) {
    const TempAppdata dir;
    dir.put("history.json", GetParam().bytes);
    ::testing::internal::CaptureStderr();
    const ordered_json entries = load_history();
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(entries, ordered_json::array());
    if (GetParam().traced) {
        EXPECT_NE(diagnostics.find("quorvane: load history: " + dir.file("history.json")), std::string::npos)
            << diagnostics;
    } else {
        EXPECT_EQ(diagnostics, "");
    }
    // The next addition replaces the file with a list of one entry.
    add_history("next");
    EXPECT_EQ(dir.read("history.json"), "[\n  \"next\"\n]");
}

// JSON that parses but is not an array is dropped silently. Bytes that are not accepted as JSON, a
// leading byte order mark among them, leave a trace with the file's path.
INSTANTIATE_TEST_SUITE_P(Cases, LoadHistoryUnusable,
                         ::testing::Values(HistoryFileCase{"an_object", R"({"a": ["b"]})", false},
                                           HistoryFileCase{"a_text", R"("abc")", false},
                                           HistoryFileCase{"byte_order_mark", "\xEF\xBB\xBF[\"a\"]", true},
                                           HistoryFileCase{"syntax_error", "[\"a\",", true},
                                           HistoryFileCase{"ill_formed_utf8", "[\"\xFE\"]", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadHistory, MissingFileGivesAnEmptyListWithoutATrace) {
    const TempAppdata dir;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load_history(), ordered_json::array());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace quorvane
