// The search run in the window: input checks, the start, the poll, the final report, cancelling.
#include <QPushButton>
#include <QTableView>

#include "ui/history_combo.hpp"
#include "ui/result_table_model.hpp"
#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

// Runs searches through the window's own widgets and compares what they leave in the table, the
// status line, the boxes and the stored files with exact expectations. Tests of a whole run fill
// the fields, click the start button and wait for the run's end; tests of the poll push messages
// into the queue themselves and call process_queue(), so no worker is involved. What must hold
// while a box is open is read in the platform's on_box hook, because the state may differ once the
// click returns. The helpers reach into the open window, so open_window() comes first.
class SearchRun : public WindowTest {
protected:
    // Puts `count` rows into the table the way a poll does.
    void add_rows(int count) {
        for (int i = 1; i <= count; ++i)
            probe().queue()->push(RowMessage{ResultRow{i, "old.txt", "行1", 1, 1, "", "/old.txt"}});
        // The rows are queued before the poll, so one call moves them all into the table.
        app->process_queue();
    }
    // Every text the status line shows from now on.
    std::shared_ptr<QStringList> record_status() {
        // Shared by the caller and the connected lambda, so the list stays valid for whichever of
        // them lives longer.
        auto shown = std::make_shared<QStringList>();
        QObject::connect(&probe().status(), &TextVar::changed, [shown](const QString& text) { *shown << text; });
        return shown;
    }
    // The position counts: entry i goes to folder field i, as given, with its blanks and its empty
    // entries.
    void set_folders(const std::array<std::string, 5>& folders) {
        for (std::size_t i = 0; i < 5; ++i) folder_entry(i).setText(QString::fromStdString(folders[i]));
    }
};

struct CheckCase {
    const char* name;
    const char* keyword;
    std::array<const char*, 5> folders;
    // Written straight into the window's flag before the click, which stands in for a running
    // search without starting a worker.
    bool already_searching;
    ShownBox expected;
};

class SearchRunChecks : public SearchRun, public ::testing::WithParamInterface<CheckCase> {};

// A refused start is recognised by what stays: the two rows put in beforehand, no stored file and
// an empty last keyword.
TEST_P(SearchRunChecks, ShowTheirBoxAndChangeNothing) {
    write_file("a/x.txt", "報告\n");
    open_window();
    // A start that passes the checks empties the table, so these two rows would be gone if a check
    // let the click through.
    add_rows(2);
    keyword_entry().setText(u8(GetParam().keyword));
    for (std::size_t i = 0; i < 5; ++i) folder_entry(i).setText(u8(GetParam().folders[i]));
    probe().searching() = GetParam().already_searching;
    button("検索開始").click();
    // Comparing the whole list also proves that one click gives one box, even where the input
    // breaks two rules.
    EXPECT_EQ(platform.boxes, std::vector<ShownBox>{GetParam().expected});
    EXPECT_FALSE(appdata.read("config.json").has_value());
    EXPECT_FALSE(appdata.read("history.json").has_value());
    EXPECT_EQ(probe().results().size(), 2u);
    EXPECT_EQ(result_table().model()->rowCount(), 2);
    EXPECT_EQ(probe().last_keyword(), "");
}

const ShownBox KEYWORD_WARNING{"warning", u8("警告"), u8("検索キーワードを入力してください。")};
const ShownBox FOLDER_WARNING{"warning", u8("警告"), u8("少なくとも1つの検索対象フォルダを指定してください。")};
const ShownBox RUNNING_INFO{"information", u8("情報"), u8("検索処理が既に実行中です。")};

// The cases fix the order of the checks: keyword, folders, running search. Three of them break two
// rules at once, and the earlier rule's box is expected; "folders_before_running", for example,
// expects the folder warning although a search is marked as running. Spaces, tabs and U+3000 count
// as blank for the keyword, and spaces and U+3000 for the folders.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchRunChecks,
    ::testing::Values(CheckCase{"keyword_and_folders_empty", "", {"", "", "", "", ""}, false, KEYWORD_WARNING},
                      CheckCase{"keyword_of_spaces", " \u3000\t ", {"/tmp", "", "", "", ""}, false, KEYWORD_WARNING},
                      CheckCase{"folders_of_spaces", "報告", {" ", "\u3000", "", "  ", ""}, false, FOLDER_WARNING},
                      CheckCase{"keyword_before_running", "", {"/tmp", "", "", "", ""}, true, KEYWORD_WARNING},
                      CheckCase{"folders_before_running", "報告", {"", "", "", "", ""}, true, FOLDER_WARNING},
                      CheckCase{"already_running", "報告", {"/tmp", "", "", "", ""}, true, RUNNING_INFO}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchRun, NoTargetFileSavesFoldersAndHistoryAndEmptiesTheTable) {
    // The content has the keyword, but the name has no extension, so the file is no target and the
    // run ends with the "no target" box.
    write_file("empty/readme", "報告\n");
    open_window();
    add_rows(3);
    probe().status().set(u8("検索完了: 1 ファイル中 1 ファイルにヒット"));
    keyword_entry().setText(u8("  報告\u3000会議  "));
    set_folders({" " + docs_folder("empty") + " ", "", "/no/such/folder", "", ""});

    QString status_at_box;
    QStringList history_at_box;
    // Neither the 3 old rows nor the expected 0, so the check below cannot pass unless the hook
    // has run.
    std::size_t rows_at_box = 99;
    // Runs while the box is up. History and table must have changed by then, but the status line
    // still shows the old result and goes back to the idle text later.
    platform.on_box = [&](const ShownBox&) {
        status_at_box = probe().status().get();
        history_at_box = history_combo().entries();
        rows_at_box = probe().results().size();
    };
    button("検索開始").click();

    EXPECT_EQ(platform.boxes,
              (std::vector<ShownBox>{{"information", u8("情報"), u8("対象ファイルが見つかりませんでした。")}}));
    EXPECT_EQ(status_at_box, u8("検索完了: 1 ファイル中 1 ファイルにヒット"));
    EXPECT_EQ(probe().status().get(), u8(IDLE_STATUS_TEXT));
    EXPECT_EQ(history_at_box, QStringList{u8("報告\u3000会議")});
    EXPECT_EQ(rows_at_box, 0u);
    EXPECT_EQ(result_table().model()->rowCount(), 0);
    EXPECT_EQ(probe().last_keyword(), "報告\u3000会議");
    EXPECT_EQ(appdata.read("history.json"), "[\n  \"報告\u3000会議\"\n]");
    // The five entries keep their positions: the first is stored trimmed, empty fields stay as
    // empty strings, and a folder that does not exist is stored like the others.
    EXPECT_EQ(appdata.read("config.json"), "{\n  \"folders\": [\n    \"" + docs_folder("empty") +
                                               "\",\n    \"\",\n    \"/no/such/folder\",\n    \"\",\n    \"\"\n  ]\n}");
    EXPECT_EQ(folder_entry(0).text(), QString::fromStdString(" " + docs_folder("empty") + " "));  // untrimmed
    EXPECT_FALSE(probe().searching());
    EXPECT_TRUE(button("検索開始").isEnabled());
    EXPECT_FALSE(button("中止").isEnabled());
}

TEST_F(SearchRun, ARunShowsRowsProgressAndTheCompletionBox) {
    write_file("one/a.txt", "報告その1\n関係なし\n報告その2\n報告その3\n");
    write_file("two/b.md", "# 報告\n本文\n- 報告\n");
    write_file("three/c.txt", "何もない\n");
    open_window();
    probe().queue()->push(StatusMessage{7, 9});  // left over from nowhere: discarded at the start
    probe().queue()->push(RowMessage{ResultRow{1, "stale.txt", "x", 1, 1, "", "/stale.txt"}});
    keyword_entry().setText(u8("報告"));
    // The gaps are deliberate: fields 3 and 4 stay empty, and field 5 must still be searched as
    // the third folder.
    set_folders({docs_folder("one"), docs_folder("two"), "", "", docs_folder("three")});
    // Connected before the click, so that the first text of the run is recorded too.
    const auto statuses = record_status();
    bool idle_at_box = false;
    // The window must be idle again before the box opens, not just after it is dismissed.
    platform.on_box = [&](const ShownBox&) {
        idle_at_box = !probe().searching() && button("検索開始").isEnabled() && !button("中止").isEnabled();
    };

    button("検索開始").click();
    EXPECT_TRUE(probe().searching());
    EXPECT_FALSE(button("検索開始").isEnabled());
    EXPECT_TRUE(button("中止").isEnabled());
    EXPECT_EQ(probe().status().get(), u8("検索中..."));
    wait_for_run_end();

    const std::string a = docs_folder("one") + "/a.txt";
    const std::string b = docs_folder("two") + "/b.md";
    ASSERT_EQ(probe().results().size(), 5u);
    // Numbers run on across files, while the fourth value is the total of the row's own file:
    // a.txt has three matching lines, so its rows 1 to 3 each carry 3, and b.md's rows 4 and 5
    // each carry 2.
    const std::vector<std::tuple<std::int64_t, std::string, std::int64_t, std::int64_t, std::string>> expected{
        {1, "a.txt", 1, 3, a},
        {2, "a.txt", 1, 3, a},
        {3, "a.txt", 1, 3, a},
        {4, "b.md", 1, 2, b},
        {5, "b.md", 1, 2, b}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ResultRow& row = probe().results()[i];
        EXPECT_EQ(std::make_tuple(row.no, row.filename, row.count_unit, row.count_file, row.path), expected[i]) << i;
        EXPECT_NE(row.preview.find("報告"), std::string::npos);
    }
    // The cast is valid only while the view holds a ResultTableModel directly; a proxy model in
    // between would make it undefined behaviour.
    const auto* model = static_cast<const ResultTableModel*>(result_table().model());
    EXPECT_EQ(model->rowCount(), 5);
    // Index 3 is row number 4, the first of b.md. Location and preview are taken from the result
    // itself, so their wording is not fixed here.
    EXPECT_EQ(model->row_values(3),
              QStringList({u8("4"), u8("b.md"), QString::fromStdString(probe().results()[3].location), u8("1"), u8("2"),
                           QString::fromStdString(probe().results()[3].preview), QString::fromStdString(b)}));
    // The list is exact: the file without a hit gets its progress text too, and the 7/9 queued
    // before the start does not appear.
    EXPECT_EQ(*statuses, QStringList({u8("検索中..."), u8("検索中... 1/3 ファイル"), u8("検索中... 2/3 ファイル"),
                                      u8("検索中... 3/3 ファイル"), u8("検索完了: 3 ファイル中 2 ファイルにヒット")}));
    EXPECT_EQ(platform.boxes,
              (std::vector<ShownBox>{{"information", u8("検索完了"), u8("検索が完了しました。\nヒット件数: 5 件")}}));
    EXPECT_TRUE(idle_at_box);
    EXPECT_EQ(probe().last_keyword(), "報告");
    EXPECT_FALSE(probe().cancel_flag()->load());
}

// The two totals differ on purpose: the status line counts files (1 of 1), the box counts rows
// (12).
TEST_F(SearchRun, TheHitCountCountsRowsNotFiles) {
    std::string lines;
    for (int i = 0; i < 12; ++i) lines += "議事録 " + std::to_string(i) + "\n";
    write_file("d/minutes.txt", lines);
    open_window();
    keyword_entry().setText(u8("議事録"));
    set_folders({docs_folder("d"), "", "", "", ""});
    button("検索開始").click();
    wait_for_run_end();
    EXPECT_EQ(probe().status().get(), u8("検索完了: 1 ファイル中 1 ファイルにヒット"));
    EXPECT_EQ(platform.boxes.back().message, u8("検索が完了しました。\nヒット件数: 12 件"));
}

TEST_F(SearchRun, TheModeDecidesForSeveralKeywords) {
    write_file("m/only_report.txt", "報告だけ\n");
    open_window();
    // Two keywords, of which the file has only the first: no row while both are required, one row
    // once either is enough.
    keyword_entry().setText(u8("報告 会議"));
    set_folders({docs_folder("m"), "", "", "", ""});
    button("検索開始").click();
    wait_for_run_end();
    EXPECT_TRUE(probe().results().empty());
    EXPECT_EQ(probe().status().get(), u8("検索完了: 1 ファイル中 0 ファイルにヒット"));

    mode_button("OR（いずれか含む）").click();
    button("検索開始").click();
    wait_for_run_end();
    ASSERT_EQ(probe().results().size(), 1u);
    EXPECT_EQ(probe().results()[0].no, 1);
    // The same keyword was searched twice, yet the history lists it once.
    EXPECT_EQ(history_combo().entries(), QStringList{u8("報告 会議")});
}

TEST_F(SearchRun, CancelEndsTheRunWithTheCancelTexts) {
    // So many files that the cancel click, which follows the start at once, arrives before the
    // last one is searched; the check for fewer than 300 rows rests on that.
    for (int i = 0; i < 300; ++i) write_file("many/f" + std::to_string(i) + ".txt", "報告\n");
    open_window();
    keyword_entry().setText(u8("報告"));
    set_folders({docs_folder("many"), "", "", "", ""});
    button("検索開始").click();
    button("中止").click();
    EXPECT_TRUE(probe().cancel_flag()->load());
    EXPECT_EQ(probe().status().get(), u8("検索中止要求中..."));
    // Cancelling is a request: the buttons keep their running state until the worker's end is
    // reported.
    EXPECT_TRUE(button("中止").isEnabled());
    EXPECT_FALSE(button("検索開始").isEnabled());
    wait_for_run_end();

    // Every searched file has one hit, so the rows, the hits and the matched files agree.
    const QString hits = QString::number(probe().results().size());
    EXPECT_LT(probe().results().size(), 300u);
    // The total remains 300, the number of files found, although fewer were searched; just the
    // count of matches is that of the moment of stopping.
    EXPECT_EQ(probe().status().get(), u8("検索中止: 300 ファイル中 %1 ファイルにヒット（中断時点）").arg(hits));
    EXPECT_EQ(platform.boxes, (std::vector<ShownBox>{{"information", u8("検索中止"),
                                                      u8("検索を中断しました。\n現在のヒット件数: %1 件").arg(hits)}}));
    EXPECT_TRUE(button("検索開始").isEnabled());
    EXPECT_FALSE(button("中止").isEnabled());
    EXPECT_TRUE(probe().cancel_flag()->load());  // kept until the next run starts

    // The next run clears the flag and the table, and numbers from 1 again.
    button("検索開始").click();
    EXPECT_FALSE(probe().cancel_flag()->load());
    wait_for_run_end();
    EXPECT_EQ(probe().results().size(), 300u);
    EXPECT_EQ(probe().results().front().no, 1);
}

TEST_F(SearchRun, CancelOutsideARunChangesNothing) {
    open_window();
    app->cancel_searching();  // its button is disabled outside a run: the handler itself
    EXPECT_FALSE(probe().cancel_flag()->load());
    EXPECT_EQ(probe().status().get(), u8(IDLE_STATUS_TEXT));
    EXPECT_FALSE(button("中止").isEnabled());
}

TEST_F(SearchRun, EditsDuringARunDoNotReachIt) {
    for (int i = 0; i < 20; ++i) write_file("e/f" + std::to_string(i) + ".txt", "報告\n");
    open_window();
    keyword_entry().setText(u8("報告"));
    set_folders({docs_folder("e"), "", "", "", ""});
    button("検索開始").click();
    // The worker has to use the values taken at the click, so edits made right after it must show
    // neither in the last keyword nor in the rows.
    keyword_entry().setText(u8("別の語"));
    folder_entry(0).setText(u8("/elsewhere"));
    wait_for_run_end();
    EXPECT_EQ(probe().last_keyword(), "報告");
    EXPECT_EQ(probe().results().size(), 20u);
}

TEST_F(SearchRun, OnePollAppendsAllItsRowsInOneInsertion) {
    open_window();
    int insertions = 0;
    int inserted = 0;
    QObject::connect(result_table().model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) {
                         ++insertions;
                         // The signal's last index is inclusive, hence the + 1: first 0 and last
                         // 999 are 1000 rows.
                         inserted += last - first + 1;
                     });
    for (int i = 1; i <= 1000; ++i) {
        probe().queue()->push(RowMessage{ResultRow{i, "f.txt", "行" + std::to_string(i), 1, 1000, "p", "/f.txt"}});
        // Ten progress lines lie among the rows. They must not split the insertion, and the last
        // one, 1000, is what the status line ends with.
        if (i % 100 == 0) probe().queue()->push(StatusMessage{i, 1000000});
    }
    app->process_queue();
    EXPECT_EQ(insertions, 1);
    EXPECT_EQ(inserted, 1000);
    EXPECT_EQ(probe().results().size(), 1000u);
    EXPECT_EQ(probe().status().get(), u8("検索中... 1000/1000000 ファイル"));
    EXPECT_TRUE(probe().queue()->empty());
}

// A row as the worker numbers it, telling its number apart in every field.
ResultRow numbered_row(std::int64_t no) {
    const std::string n = std::to_string(no);
    return ResultRow{no, "f" + n + ".txt", "行" + n, 1, no, "snippet " + n, "/d/f" + n + ".txt"};
}

// Polls of different sizes, each with progress lines among its rows, some crossing the blocks in
// which the queue keeps rows: the table ends with every row once, in arrival order.
TEST_F(SearchRun, RowsOfManyPollsKeepTheirOrderAndNumbers) {
    open_window();
    probe().searching() = true;
    // 4628 rows in six polls, one of which brings none and so must insert nothing.
    const std::vector<int> poll_sizes{1, 1500, 0, 3, 2100, 1024};
    int sent = 0;
    int insertions = 0;
    QObject::connect(result_table().model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int, int) { ++insertions; });
    const auto statuses = record_status();
    for (const int size : poll_sizes) {
        for (int i = 0; i < size; ++i) {
            // The counter runs on across polls, so a row's number gives its place in the whole
            // table.
            probe().queue()->push(RowMessage{numbered_row(++sent)});
            if (sent % 700 == 0) probe().queue()->push(StatusMessage{sent, 1000000});
        }
        app->process_queue();
        ASSERT_EQ(probe().results().size(), static_cast<std::size_t>(sent));
        EXPECT_EQ(result_table().model()->rowCount(), sent);
    }
    EXPECT_EQ(insertions, 5);  // one per poll that brought rows
    // 4628 / 700 is 6: each progress line is shown, even when one poll brings several, and the
    // last reads 4200.
    EXPECT_EQ(statuses->size(), sent / 700);
    EXPECT_EQ(probe().status().get(),
              QString::fromStdString("検索中... " + std::to_string(sent / 700 * 700) + "/1000000 ファイル"));
    for (int i = 0; i < sent; ++i) {
        ASSERT_EQ(probe().results()[static_cast<std::size_t>(i)], numbered_row(i + 1)) << i;
    }
    const auto* model = static_cast<const ResultTableModel*>(result_table().model());
    // Either side of row 1024, the last row of the second poll and the first of the fourth, and
    // both ends of the table.
    for (const int row : {0, 1023, 1024, 1500, 1501, sent - 1}) {
        const QString n = QString::number(row + 1);
        EXPECT_EQ(model->row_values(row),
                  QStringList({n, "f" + n + ".txt", u8("行") + n, u8("1"), n, "snippet " + n, "/d/f" + n + ".txt"}))
            << row;
    }
}

// "done" is applied where it arrived: the box counts the rows before it, which the table already
// shows; rows that follow it in the same poll still reach the table, after them.
TEST_F(SearchRun, DoneAmidAPollsRowsCountsTheRowsBeforeIt) {
    open_window();
    probe().searching() = true;
    for (int i = 1; i <= 1500; ++i) probe().queue()->push(RowMessage{numbered_row(i)});
    // 9 files searched, 4 with hits, not cancelled. The 1500 in the box is not in the message, so
    // it has to come from the rows applied so far.
    probe().queue()->push(DoneMessage{9, 4, false});
    for (int i = 1501; i <= 1502; ++i) probe().queue()->push(RowMessage{numbered_row(i)});
    int rows_at_box = -1;
    // Reads the table rather than the results, to prove that the rows before "done" were inserted
    // before the box opened.
    platform.on_box = [&](const ShownBox&) { rows_at_box = result_table().model()->rowCount(); };
    app->process_queue();
    EXPECT_EQ(
        platform.boxes,
        (std::vector<ShownBox>{{"information", u8("検索完了"), u8("検索が完了しました。\nヒット件数: 1500 件")}}));
    EXPECT_EQ(rows_at_box, 1500);
    EXPECT_EQ(probe().status().get(), u8("検索完了: 9 ファイル中 4 ファイルにヒット"));
    ASSERT_EQ(probe().results().size(), 1502u);
    for (std::size_t i = 0; i < probe().results().size(); ++i) {
        ASSERT_EQ(probe().results()[i].no, static_cast<std::int64_t>(i + 1)) << i;
    }
    EXPECT_FALSE(probe().searching());
}

TEST_F(SearchRun, ClosingTheWindowDuringARunLeavesTheWorkerItsQueueAndFlag) {
    for (int i = 0; i < 300; ++i) write_file("c/f" + std::to_string(i) + ".txt", "報告\n");
    open_window();
    keyword_entry().setText(u8("報告"));
    set_folders({docs_folder("c"), "", "", "", ""});
    button("検索開始").click();
    // Weak pointers, so that the test itself keeps neither object alive and their expiry shows
    // that the worker has let go.
    const std::weak_ptr<MessageQueue> queue = probe().queue();
    const std::weak_ptr<std::atomic<bool>> flag = probe().cancel_flag();
    app.reset();  // never waits for the worker
    // The worker may have finished already, and then there is no flag left to check. The locked
    // copy ends with this block; held longer, it would keep the flag from expiring.
    if (const auto still_there = flag.lock()) {
        EXPECT_TRUE(still_there->load());  // told to stop
    }
    QElapsedTimer clock;
    // The wait is capped at 60 seconds, so a worker that keeps its queue fails the test instead of
    // hanging it.
    clock.start();
    while (!queue.expired() && clock.elapsed() < 60000) QThread::msleep(5);
    EXPECT_TRUE(queue.expired()) << "the worker never let go of its queue";
    EXPECT_TRUE(flag.expired());
}

}  // namespace
}  // namespace quorvane::testing_support
