// The folder rows' browse and clear buttons, and the keyword history drop-down and its clearing.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "ui/history_combo.hpp"
#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

// Drives the window through its buttons and the history drop-down, then checks the entry fields,
// the requests and boxes the platform records, and the text of config.json and history.json.
// Stored files are put in place before open_window(), and folder answers are queued before the
// click that takes them. File contents are compared as exact text, so key order, indentation and
// the lack of a final newline all count.
const char* const ROW_TWO_ONLY =
    "{\n  \"folders\": [\n    \"\",\n    \"/picked\",\n    \"\",\n    \"\",\n    \"\"\n  ]\n}";

class FolderRows : public WindowTest {};

TEST_F(FolderRows, BrowsePutsThePickedFolderIntoTheRowAndSavesTheList) {
    open_window();
    platform.folder_answers = {u8("/picked")};
    // Rows count from zero, so 1 is the second row; the saved list still has all five places,
    // blank rows as empty strings.
    button("参照", 1).click();
    EXPECT_EQ(platform.folder_requests, 1);
    EXPECT_EQ(folder_entry(1).text(), u8("/picked"));
    EXPECT_EQ(appdata.read("config.json"), ROW_TWO_ONLY);
}

TEST_F(FolderRows, CancelledBrowseChangesAndSavesNothing) {
    appdata.put("config.json", R"({"folders": ["/kept"]})");
    open_window();
    // No answer is queued, so the request comes back without a folder.
    button("参照", 0).click();
    EXPECT_EQ(platform.folder_requests, 1);
    EXPECT_EQ(folder_entry(0).text(), u8("/kept"));
    // Any save would have rewritten this one-line text as an indented list of five, so equality
    // shows that none took place.
    EXPECT_EQ(appdata.read("config.json"), R"({"folders": ["/kept"]})");
}

TEST_F(FolderRows, BrowseAndClearStoreTheOtherFieldsUntrimmed) {
    open_window();
    // This text is never saved by itself: the click on row 4 stores all five fields as they stand,
    // outer spaces included.
    folder_entry(0).setText(u8(" /spaced "));
    platform.folder_answers = {u8("/picked")};
    button("参照", 4).click();
    EXPECT_EQ(appdata.read("config.json"),
              "{\n  \"folders\": [\n    \" /spaced \",\n    \"\",\n    \"\",\n    \"\",\n    \"/picked\"\n  ]\n}");
    button("クリア", 4).click();
    EXPECT_EQ(folder_entry(4).text(), QString());
    EXPECT_EQ(folder_entry(0).text(), u8(" /spaced "));
    EXPECT_EQ(appdata.read("config.json"),
              "{\n  \"folders\": [\n    \" /spaced \",\n    \"\",\n    \"\",\n    \"\",\n    \"\"\n  ]\n}");
}

TEST_F(FolderRows, ClearOnAnEmptyFieldStillSaves) {
    appdata.put("config.json", R"({"display_text": "x"})");
    open_window();
    // The row is blank already, yet the click adds the folders key, after the display_text key
    // that was there.
    button("クリア", 2).click();
    EXPECT_EQ(appdata.read("config.json"),
              "{\n  \"display_text\": \"x\",\n  \"folders\": [\n    \"\",\n    \"\",\n    \"\",\n    \"\",\n    \"\"\n "
              " ]\n}");
}

TEST_F(FolderRows, IndexesOutsideTheRowsDoNothing) {
    open_window();
    // Valid rows are 0 to 4, so 5 is the first index past the end and -1 lies just before the
    // start.
    app->clear_single_folder(5);
    app->clear_single_folder(-1);
    app->browse_folder(5);
    EXPECT_EQ(platform.folder_requests, 0);
    // The file must not exist at all: even a save of five blank rows would have created it.
    EXPECT_FALSE(appdata.read("config.json").has_value());
}

TEST_F(FolderRows, ABrokenSettingsFileIsReplacedByTheFolderList) {
    // The text breaks off after a comma and cannot be parsed, so the save starts from nothing and
    // image_path is not carried over.
    appdata.put("config.json", "{\"image_path\": \"/p.png\",");
    open_window();
    platform.folder_answers = {u8("/picked")};
    button("参照", 1).click();
    EXPECT_EQ(appdata.read("config.json"), ROW_TWO_ONLY);
}

class HistoryList : public WindowTest {};

TEST_F(HistoryList, PickingAnEntryFillsTheKeywordFieldOnly) {
    appdata.put("history.json", R"(["報告 会議", "議事録"])");
    open_window();
    keyword_entry().setText(u8("typed"));
    history_combo().pick(1);
    EXPECT_EQ(keyword_entry().text(), u8("議事録"));
    EXPECT_EQ(history_combo().shown_text(), u8("議事録"));
    EXPECT_EQ(appdata.read("history.json"), R"(["報告 会議", "議事録"])");  // not reordered
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_FALSE(probe().searching());
}

TEST_F(HistoryList, PickingAnEmptyEntryLeavesTheKeywordField) {
    appdata.put("history.json", R"(["", "a"])");
    open_window();
    keyword_entry().setText(u8("typed"));
    history_combo().pick(0);
    EXPECT_EQ(keyword_entry().text(), u8("typed"));
}

TEST_F(HistoryList, ClearingWritesAnEmptyListAndKeepsTheShownText) {
    appdata.put("history.json", R"(["a", "b"])");
    open_window();
    // The pick puts "b" in both the drop-down and the keyword field; clearing then empties the
    // field but leaves the drop-down's text.
    history_combo().pick(1);
    button("履歴クリア").click();
    EXPECT_EQ(appdata.read("history.json"), "[]");
    EXPECT_EQ(history_combo().count(), 0);
    EXPECT_EQ(history_combo().shown_text(), u8("b"));
    EXPECT_EQ(keyword_entry().text(), QString());
    EXPECT_EQ(platform.boxes,
              (std::vector<ShownBox>{{"information", u8("履歴クリア"), u8("検索履歴をクリアしました。")}}));
}

TEST_F(HistoryList, ClearingAnEmptyHistoryStillWritesAndTells) {
    open_window();
    keyword_entry().setText(u8("x"));
    button("履歴クリア").click();
    // No history.json existed before the click, so "[]" proves that the file was written.
    EXPECT_EQ(appdata.read("history.json"), "[]");
    EXPECT_EQ(keyword_entry().text(), QString());
    EXPECT_EQ(platform.boxes.size(), 1u);
}

TEST_F(HistoryList, AFailedClearingShowsTheOldEntriesAgainAndStillTells) {
    appdata.put("history.json", R"(["a", "b"])");
    open_window();
    QPushButton& clear = button("履歴クリア");
    // A file size limit of one byte makes the write fail, as a full disk would (even for root);
    // the diagnostic goes to /dev/null, which no size limit touches.
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // A write past the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write returns an error instead.
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    const int saved_stderr = ::dup(STDERR_FILENO);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, STDERR_FILENO);
    rlimit tiny = old_limit;
    // The new content "[]" needs two bytes, so it cannot fit. Only the soft limit drops; the hard
    // one stays, which lets the process raise it again afterwards.
    tiny.rlim_cur = 1;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    clear.click();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::dup2(saved_stderr, STDERR_FILENO);
    ::close(saved_stderr);
    ::close(null_fd);
    ::signal(SIGXFSZ, old_handler);
    // The failed write has not cut the old file short, and the drop-down matches it again.
    EXPECT_EQ(appdata.read("history.json"), R"(["a", "b"])");
    EXPECT_EQ(history_combo().entries(), QStringList({u8("a"), u8("b")}));
    EXPECT_EQ(platform.boxes.size(), 1u);
}

TEST_F(HistoryList, RefreshShowsEveryStoredEntry) {
    std::string thirty = "[";
    // Builds "k1" to "k30"; the number 7 and a second "k1" are added below, which makes 32
    // entries.
    for (int i = 1; i <= 30; ++i) thirty += (i > 1 ? ",\"k" : "\"k") + std::to_string(i) + "\"";
    appdata.put("history.json", thirty + ", 7, \"k1\"]");
    open_window();
    EXPECT_EQ(history_combo().count(), 32);  // as stored: not cut, not made unique
    // Indexes 0 to 29 hold k1 to k30, so 30 is the bare number, shown as text.
    EXPECT_EQ(history_combo().itemText(30), u8("7"));
}

TEST_F(HistoryList, AnObjectInTheFileShowsNothingSilently) {
    appdata.put("history.json", R"({"a": 1})");
    ::testing::internal::CaptureStderr();
    open_window();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(history_combo().count(), 0);
}

}  // namespace
}  // namespace quorvane::testing_support
