// The result actions: CSV export (bytes, replacing, failures, during a run) and opening a row's
// file on a double-click (the row under the pointer, a vanished file, the exact path bytes).
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFileDialog>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

#include "export/csv_writer.hpp"
#include "ui/file_url.hpp"
#include "ui/qt_platform.hpp"
#include "ui/result_table_model.hpp"
#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

// A file that cannot be opened gives nullopt, which keeps a missing file apart from an empty one.
// Binary mode leaves line ends as they are, so the tests can compare exact bytes.
std::optional<std::string> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The names in `folder` (to find stray temporary files).
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A directory is listed in no particular order; sorting lets the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

const ShownBox EXPORT_DONE{"information", u8("完了"), u8("CSV出力が完了しました。")};

// Lets the tests fill the table and press the export button without running a search. Each test
// opens the window itself, and the fake platform supplies the dialog's answer and records the
// boxes shown.
class ResultActions : public WindowTest {
protected:
    // Puts rows into the table the way a poll does.
    void show_rows(std::vector<ResultRow> rows) {
        // The rows are moved out of the by-value vector. Calling process_queue() directly, not
        // waiting for a timer, means that the tests can look at the table straight away.
        for (ResultRow& row : rows) probe().queue()->push(RowMessage{std::move(row)});
        app->process_queue();
    }
    std::string csv_path(const std::string& name) const { return appdata.root() + "/" + name; }
};

TEST_F(ResultActions, NothingToExportShowsOnlyTheWarning) {
    open_window();
    probe().last_keyword() = "報告";  // a run that found nothing
    // An answer is ready although no dialog is expected: if one were opened after all, the request
    // and the written file would both show up in the checks below.
    platform.save_file_answers = {QString::fromStdString(csv_path("out.csv"))};
    button("CSV出力").click();
    EXPECT_EQ(platform.boxes, (std::vector<ShownBox>{{"warning", u8("警告"), u8("出力する検索結果がありません。")}}));
    EXPECT_TRUE(platform.save_file_requests.empty());
    EXPECT_FALSE(std::filesystem::exists(csv_path("out.csv")));
}

TEST_F(ResultActions, CancellingTheDialogWritesNothing) {
    open_window();
    show_rows({ResultRow{1, "a.txt", "行1", 1, 1, "報告", "/d/a.txt"}});
    // A null string is how the fake dialog reports that the user cancelled.
    platform.save_file_answers = {QString()};
    button("CSV出力").click();
    EXPECT_TRUE(platform.boxes.empty());
    ASSERT_EQ(platform.save_file_requests.size(), 1u);
    const FileDialogRequest& dialog = platform.save_file_requests[0];
    EXPECT_EQ(dialog.parent, root.get());
    EXPECT_EQ(dialog.title, u8("CSV出力先を指定"));
    EXPECT_EQ(dialog.filters,
              (std::vector<FileFilter>{{u8("CSVファイル"), u8("*.csv")}, {u8("すべてのファイル"), u8("*.*")}}));
    EXPECT_EQ(dialog.default_suffix, u8("csv"));
    // Compares the whole listing, so a leftover temporary file would be noticed as well as a CSV
    // file.
    EXPECT_EQ(names_in(appdata.root()), std::vector<std::string>{"Ostrivel"});
}

TEST_F(ResultActions, WritesTheExactBytesAndReplacesAnExistingFile) {
    open_window();
    // The keyword line of the export must come from this stored text and not from the entry field,
    // which the next line changes to something else.
    probe().last_keyword() = "報告 \u3000会議";  // the run's keyword text, inner whitespace as typed
    keyword_entry().setText(u8("別の語"));       // changed since: not what row 1 holds
    show_rows({ResultRow{1, "a,b.txt", "行12", 2, 3, "彼は\"報告\"と言った", "/d/a,b.txt"},
               ResultRow{2, "c.pdf", "ページ1", 1, 1, "", "/d/c.pdf"},
               ResultRow{3, "d.txt", "行1", 12, 12, "一行目\n二行目", "/d/d.txt"}});
    const std::string target = csv_path("out.csv");
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // export starts. If the export did not replace the whole file, a tail of x would follow the
    // last row.
    std::ofstream(target, std::ios::binary) << std::string(5000, 'x');  // longer than the export
    platform.save_file_answers = {QString::fromStdString(target)};

    const auto before = std::chrono::system_clock::now();
    button("CSV出力").click();
    const auto after = std::chrono::system_clock::now();

    EXPECT_EQ(platform.boxes, std::vector<ShownBox>{EXPORT_DONE});
    const std::optional<std::string> written = read_bytes(target);
    ASSERT_TRUE(written.has_value());
    const std::string head = "\"検索キーワード：報告 \u3000会議\",\"出力日時：";
    ASSERT_EQ(written->substr(0, head.size()), head);
    // The timestamp has 19 characters: ten for the date, one space and eight for the time.
    const std::string timestamp = written->substr(head.size(), 19);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                    .match(QString::fromStdString(timestamp))
                    .hasMatch())
        << timestamp;
    // The fields are zero-padded and run from year to second, so comparing the strings compares
    // the times. The lower bound has one second of slack.
    EXPECT_GE(timestamp, format_timestamp(before - std::chrono::seconds(1)));
    EXPECT_LE(timestamp, format_timestamp(after));
    // The rest starts with the quote that closes the timestamp field. Quotes inside a field are
    // doubled, a line feed inside a preview stays a bare \n, and each record ends in \r\n.
    EXPECT_EQ(
        written->substr(head.size() + 19),
        "\"\r\n"
        "\"No\",\"ファイル名\",\"該当位置\",\"位置内の個数\",\"ファイル内の個数\",\"プレビュー\",\"ファイルパス\"\r\n"
        "\"1\",\"a,b.txt\",\"行12\",\"2\",\"3\",\"彼は\"\"報告\"\"と言った\",\"/d/a,b.txt\"\r\n"
        "\"2\",\"c.pdf\",\"ページ1\",\"1\",\"1\",\"\",\"/d/c.pdf\"\r\n"
        "\"3\",\"d.txt\",\"行1\",\"12\",\"12\",\"一行目\n二行目\",\"/d/d.txt\"\r\n");
    EXPECT_EQ(names_in(appdata.root()), (std::vector<std::string>{"Ostrivel", "out.csv"}));
}

TEST_F(ResultActions, ExportDuringARunWritesTheRowsShownSoFar) {
    open_window();
    probe().last_keyword() = "報告";
    // Only the flag is set; the test starts no worker, so the queue holds just what is pushed
    // here.
    probe().searching() = true;  // a run in progress: the worker's messages arrive by polls
    show_rows({ResultRow{1, "a.txt", "行1", 1, 1, "報告", "/d/a.txt"},
               ResultRow{2, "a.txt", "行2", 1, 1, "報告", "/d/a.txt"}});
    // No poll follows this push, so the row stays in the queue. The export must neither write it
    // nor move it into the results, which is why two results are expected below.
    probe().queue()->push(RowMessage{ResultRow{3, "b.txt", "行1", 1, 1, "報告", "/d/b.txt"}});  // not polled yet
    platform.save_file_answers = {QString::fromStdString(csv_path("run.csv"))};
    button("CSV出力").click();
    EXPECT_EQ(platform.boxes, std::vector<ShownBox>{EXPORT_DONE});
    const std::optional<std::string> written = read_bytes(csv_path("run.csv"));
    ASSERT_TRUE(written.has_value());
    EXPECT_NE(written->find("\"2\",\"a.txt\",\"行2\""), std::string::npos);
    EXPECT_EQ(written->find("b.txt"), std::string::npos);
    EXPECT_EQ(probe().results().size(), 2u);
    EXPECT_TRUE(probe().searching());  // the export leaves the run alone
}

// Rows that came in several polls, more than one block of the queue each: every row once, in order.
TEST_F(ResultActions, ExportWritesTheRowsOfEveryPollInOrder) {
    open_window();
    probe().last_keyword() = "報告";
    std::int64_t sent = 0;
    // The numbering runs on across the polls: rows 1 to 700, then 701 to 1800, then 1801 to 1805.
    for (const int poll_size : {700, 1100, 5}) {
        std::vector<ResultRow> rows;
        for (int i = 0; i < poll_size; ++i) {
            ++sent;
            rows.push_back(ResultRow{sent, "f.txt", "行" + std::to_string(sent), 1, 1, "報告", "/d/f.txt"});
        }
        show_rows(std::move(rows));
    }
    platform.save_file_answers = {QString::fromStdString(csv_path("many.csv"))};
    button("CSV出力").click();
    EXPECT_EQ(platform.boxes, std::vector<ShownBox>{EXPORT_DONE});
    const std::optional<std::string> written = read_bytes(csv_path("many.csv"));
    ASSERT_TRUE(written.has_value());
    std::vector<std::string> lines;
    // Cuts the text at each \r\n and continues two characters after it. Text behind the last \r\n
    // would not become a line.
    for (std::size_t start = 0, end; (end = written->find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(written->substr(start, end - start));
    }
    // Two lines come before the rows, the keyword line and the column headings: 1805 rows make
    // 1807 lines, and row 1 is at index 2.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(sent) + 2);
    for (std::int64_t no = 1; no <= sent; ++no) {
        const std::string n = std::to_string(no);
        ASSERT_EQ(lines[static_cast<std::size_t>(no) + 1],
                  "\"" + n + "\",\"f.txt\",\"行" + n + "\",\"1\",\"1\",\"報告\",\"/d/f.txt\"");
    }
}

// How a target fails: the set-up returns the path to write to; the old content, if any, must
// survive whole.
struct FailureCase {
    const char* name;
    // Called with the folder made for the case, after the row is in the table and before the
    // click.
    std::function<std::string(const std::string& root)> set_up;
    // True when `set_up` leaves a file with the known old content at the path it returns; the test
    // then reads that file back.
    bool old_file;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

// While alive, a file cannot grow beyond a few bytes: writes fail as on a full disk.
class TinyFileSizeLimit {
public:
    // The limit and the signal handling belong to the whole process, so both old values are saved
    // for the destructor. Keep such an object alive only around the code that is meant to fail.
    TinyFileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &old_limit_);
        // Exceeding the limit raises SIGXFSZ, which by default ends the process. With the signal
        // ignored, the write returns an error that the export can report.
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = old_limit_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        tiny.rlim_cur = 300;  // room for the diagnostic line, not for the export
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    // The limit goes back first. In the other order, a write in between could meet the small limit
    // with the default signal action in force.
    ~TinyFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_limit_);
        ::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit old_limit_{};
    sighandler_t old_handler_ = nullptr;
};

// Each case makes the target unusable in its own way, and one test body checks that the result
// looks the same to the user.
class ExportFailures : public ResultActions, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExportFailures, ShowTheErrorBoxAndKeepTheOldFileWhole) {
    // Permission bits do not stop root, so the export would succeed and the case would prove
    // nothing.
    if (std::string(GetParam().name) == "read_only_folder" && ::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    open_window();
    // The preview of 1000 characters pushes the export past the limit of 300 bytes in the
    // disk_full case.
    show_rows({ResultRow{1, "a.txt", "行1", 1, 1, std::string(1000, 'p'), "/d/a.txt"}});
    // A folder of its own can be made read-only and listed without involving the program's
    // settings, which live next to it.
    const std::string folder = appdata.root() + "/out";
    std::filesystem::create_directories(folder);
    const std::string target = GetParam().set_up(folder);
    platform.save_file_answers = {QString::fromStdString(target)};
    // Listed after the set-up, so the files it made belong to the expected names.
    const std::vector<std::string> names_before = names_in(folder);

    ::testing::internal::CaptureStderr();
    {
        // The inner block ends the limit right after the click, before the captured output is read
        // and the folder is examined.
        std::optional<TinyFileSizeLimit> limit;
        if (std::string(GetParam().name) == "disk_full") limit.emplace();
        button("CSV出力").click();
    }
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    // Entries can be deleted only from a folder with write permission, so the owner's rights are
    // given back for the clean-up. `add` leaves the other bits alone.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);

    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].kind, "error");
    EXPECT_EQ(platform.boxes[0].title, u8("エラー"));
    const QString prefix = u8("CSV出力に失敗しました。\n");
    EXPECT_TRUE(platform.boxes[0].message.startsWith(prefix)) << platform.boxes[0].message.toStdString();
    EXPECT_GT(platform.boxes[0].message.size(), prefix.size());  // the cause follows
    // The failure must also be reported on stderr, not just in the box.
    EXPECT_NE(diagnostics.find("csv export"), std::string::npos) << diagnostics;
    if (GetParam().old_file) {
        EXPECT_EQ(read_bytes(target), "old,content\r\n");
    }
    EXPECT_EQ(names_in(folder), names_before);  // no temporary file left behind
    EXPECT_EQ(probe().results().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportFailures,
                         ::testing::Values(FailureCase{"read_only_folder",
                                                       [](const std::string& folder) {
                                                           std::ofstream(folder + "/old.csv", std::ios::binary)
                                                               << "old,content\r\n";
                                                           // Without write permission on the folder, no entry
                                                           // can be created, renamed or removed in it. The old
                                                           // file keeps its own permissions and can still be
                                                           // read for the comparison.
                                                           std::filesystem::permissions(
                                                               folder, std::filesystem::perms::owner_read |
                                                                           std::filesystem::perms::owner_exec);
                                                           return folder + "/old.csv";
                                                       },
                                                       true},
                                           FailureCase{"disk_full",
                                                       [](const std::string& folder) {
                                                           // The set-up only provides the old file; the test
                                                           // itself applies the size limit, chosen by the
                                                           // case's name.
                                                           std::ofstream(folder + "/old.csv", std::ios::binary)
                                                               << "old,content\r\n";
                                                           return folder + "/old.csv";
                                                       },
                                                       true},
                                           FailureCase{"folder_is_a_file",
                                                       [](const std::string& folder) {
                                                           // A regular file stands where the path needs a
                                                           // folder, so nothing can be created below it.
                                                           std::ofstream(folder + "/plain", std::ios::binary) << "x";
                                                           return folder + "/plain/out.csv";
                                                       },
                                                       false},
                                           FailureCase{"target_is_a_folder",
                                                       [](const std::string& folder) {
                                                           // The target exists as a folder, which a file cannot
                                                           // replace. There is no old content to read, but the
                                                           // comparison of names shows that the folder is still
                                                           // there.
                                                           std::filesystem::create_directories(folder + "/taken.csv");
                                                           return folder + "/taken.csv";
                                                       },
                                                       false}),
                         [](const auto& info) { return std::string(info.param.name); });

class OpeningFiles : public ResultActions {
protected:
    // The window is opened and shown here, so the tests of this fixture start with show_rows().
    // Showing it gives the cells real positions to click on.
    void SetUp() override {
        open_window();
        root->show();
    }
    // Double-clicks the cell at `row`, `column` of the table (or below the last row for row -1).
    void double_click(int row, int column) {
        const QTableView& table = result_table();
        QPoint point;
        if (row >= 0) {
            // The centre of the cell in viewport coordinates, the system in which the event below
            // is sent.
            point = table.visualRect(table.model()->index(row, column)).center();
        } else {
            const int last = table.model()->rowCount() - 1;
            // A point 20 pixels under the bottom left corner of the last row, where no cell lies.
            // This needs at least one row in the table.
            point = table.visualRect(table.model()->index(last, column)).bottomLeft() + QPoint(5, 20);
        }
        QWidget* viewport = table.viewport();
        // Item views receive mouse events through their viewport, so the event goes there and not
        // to the table. sendEvent() delivers it at once: when this method returns, the handlers
        // have run.
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(point), viewport->mapToGlobal(QPointF(point)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    // A result row for an existing file named `name` (raw bytes) in a fresh folder.
    ResultRow row_for(const std::string& name, std::int64_t no) {
        const std::string path = docs_folder("open") + "/" + name;
        // Creating a folder that already exists is not an error, so several rows of one test can
        // share it.
        std::filesystem::create_directories(docs_folder("open"));
        std::ofstream(path, std::ios::binary) << "報告\n";
        return ResultRow{no, name, "行1", 1, 1, "報告", path};
    }
};

TEST_F(OpeningFiles, BelowTheLastRowNothingHappens) {
    show_rows({row_for("a.txt", 1), row_for("b.txt", 2)});
    double_click(-1, 1);
    EXPECT_TRUE(platform.opened_urls.empty());
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(OpeningFiles, AVanishedFileShowsTheBoxAndOpensNothing) {
    // The test keeps its own copy of the row, because it needs the path to remove the file after
    // the table has been filled.
    ResultRow row = row_for("gone.txt", 1);
    show_rows({row});
    std::filesystem::remove(row.path);
    double_click(0, 2);
    EXPECT_EQ(platform.boxes, (std::vector<ShownBox>{{"error", u8("エラー"), u8("ファイルが存在しません。")}}));
    EXPECT_TRUE(platform.opened_urls.empty());
}

TEST_F(OpeningFiles, AFailedOpenShowsTheDesktopsReason) {
    show_rows({row_for("a.txt", 1)});
    platform.open_failure = u8("no application");
    double_click(0, 0);
    EXPECT_EQ(platform.boxes,
              (std::vector<ShownBox>{{"error", u8("エラー"), u8("ファイルを開けませんでした。\nno application")}}));
}

// A launcher that fails tells so from the event loop, after the double-click's handler.
TEST_F(OpeningFiles, AFailureReportedLaterShowsTheBoxOverTheWindow) {
    show_rows({row_for("a.txt", 1)});
    platform.open_failure = u8("xdg-open: no method available for opening 'file:///a.txt'");
    // Makes the fake platform report the failure from the event loop and not during the call.
    platform.open_fails_later = true;
    double_click(0, 3);
    // Right after the double-click nothing may be shown yet: the report is still waiting in the
    // event loop.
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(platform.open_parents, std::vector<QWidget*>{root.get()});
    // Up to 50 rounds of at most 10 ms each, ending as soon as the box appears. If it never does,
    // the comparison below fails and the test does not hang.
    for (int i = 0; i < 50 && platform.boxes.empty(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(platform.boxes,
              (std::vector<ShownBox>{{"error", u8("エラー"),
                                      u8("ファイルを開けませんでした。\nxdg-open: no method available for opening "
                                         "'file:///a.txt'")}}));
    EXPECT_EQ(platform.box_parents, std::vector<QWidget*>{root.get()});
}

TEST_F(OpeningFiles, AFailureAfterTheWindowsControllerHasGoneShowsNothing) {
    show_rows({row_for("a.txt", 1)});
    platform.open_failure = u8("no application");
    platform.open_fails_later = true;
    double_click(0, 0);
    // Only the controller is destroyed while its report is pending. The late callback must not
    // reach into the object that has gone.
    app.reset();  // the window itself is still there: the failure still arrives
    // A fixed number of rounds, since there is no event to wait for when the expected result is
    // that nothing happens.
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(platform.boxes.empty());
}

// Names that a shell or a URL would take apart, and one that is not valid UTF-8.
struct NameCase {
    const char* name;
    // A std::string holds raw bytes, so it can carry a name that is not valid UTF-8.
    std::string file_name;
    std::string encoded_name;  // as it appears in the URL
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class OpeningNames : public OpeningFiles, public ::testing::WithParamInterface<NameCase> {};

TEST_P(OpeningNames, OpenTheRowsExactPath) {
    // If the name ever reached a shell, `touch x` would leave a file x in the current folder; the
    // end of the test looks for it there and beside the documents.
    const std::string cwd_before = std::filesystem::current_path();
    // The neighbours above and below have other names, so opening the wrong row would give a
    // different URL.
    show_rows({row_for("first.txt", 1), row_for(GetParam().file_name, 2), row_for("last.txt", 3)});
    // Each of the seven columns must open the file of the row, not just the one with the name or
    // the path.
    for (int column = 0; column < 7; ++column) double_click(1, column);
    ASSERT_EQ(platform.opened_urls.size(), 7u);
    const std::string path = probe().results()[1].path;
    for (const QUrl& url : platform.opened_urls) {
        // The expected folder part is encoded with "/" exempted, so its separators stay as they
        // are; the name comes ready encoded from the case.
        EXPECT_EQ(url.toEncoded().toStdString(),
                  "file://" + QUrl::toPercentEncoding(QString::fromStdString(docs_folder("open")), "/").toStdString() +
                      "/" + GetParam().encoded_name);
        // Decodes the URL back to bytes and compares them with the row's path. Going through a
        // QString would lose bytes that are not valid UTF-8.
        EXPECT_EQ(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString(), path);
    }
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(docs_folder("open") + "/x"));
    EXPECT_FALSE(std::filesystem::exists(cwd_before + "/x"));
}

// Characters with a meaning in a URL are escaped: "100% #1?.txt" has %25 for the percent sign, %20
// for the space, %23 for # and %3F for the question mark. In the invalid name the space also ends
// the \xfe escape; a hex digit straight after it would be read as part of the number.
INSTANTIATE_TEST_SUITE_P(Cases, OpeningNames,
                         ::testing::Values(NameCase{"command_substitution", "$(touch x).txt", "%24%28touch%20x%29.txt"},
                                           NameCase{"shell_separators", "a;b&c.pdf", "a%3Bb%26c.pdf"},
                                           NameCase{"url_delimiters", "100% #1?.txt", "100%25%20%231%3F.txt"},
                                           NameCase{"invalid_utf8", "bad\xff\xfe name.txt", "bad%FF%FE%20name.txt"},
                                           NameCase{"japanese", "報告.docx", "%E5%A0%B1%E5%91%8A.docx"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpeningFiles, TheTableShowsAnInvalidNameWithReplacementCharacters) {
    show_rows({row_for("bad\xff.txt", 1)});
    const auto* model = static_cast<const ResultTableModel*>(result_table().model());
    // The display and the path part ways here: the table shows U+FFFD for the byte 0xFF, while the
    // URL below still carries %FF. The path to open therefore cannot be rebuilt from the displayed
    // text.
    EXPECT_EQ(model->row_values(0)[1], u8("bad\uFFFD.txt"));
    double_click(0, 1);
    ASSERT_EQ(platform.opened_urls.size(), 1u);
    EXPECT_TRUE(platform.opened_urls[0].toEncoded().endsWith("/bad%FF.txt"));
}

// An empty or relative path gives an invalid URL. In the absolute one just the space is escaped;
// the characters ~, _, - and . stay as they are.
TEST(FileUrl, OnlyAbsolutePathsMakeAURL) {
    EXPECT_FALSE(file_url_from_raw_path("").isValid());
    EXPECT_FALSE(file_url_from_raw_path("a.txt").isValid());
    const QUrl url = file_url_from_raw_path("/tmp/a b~c_d-e.f");
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toEncoded(), QByteArray("file:///tmp/a%20b~c_d-e.f"));
    EXPECT_EQ(url.toLocalFile(), u8("/tmp/a b~c_d-e.f"));
}

// The real save dialog of the Qt desktop adds ".csv" to a name typed without an extension.
TEST(QtSaveDialog, AddsTheDefaultSuffix) {
    TempAppdata folder;
    QtPlatform platform;
    bool answered = false;
    // Queued before the dialog exists: choose_save_file() blocks in the dialog's own event loop,
    // and that loop runs this function.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves just the lambda, not the test. `answered` then stays false, which
        // the test checks after the dialog has closed.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), u8("CSV出力先を指定"));
        EXPECT_EQ(dialog->nameFilters(), QStringList({u8("CSVファイル (*.csv)"), u8("すべてのファイル (*)")}));
        dialog->setDirectory(QString::fromStdString(folder.root()));
        dialog->selectFile(QStringLiteral("result"));
        answered = true;
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so it
        // still runs QFileDialog's version, which adds the suffix: "result" comes back as
        // "result.csv".
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept, as its button does
    });
    const std::optional<QString> path =
        platform.choose_save_file(nullptr, u8("CSV出力先を指定"),
                                  {{u8("CSVファイル"), u8("*.csv")}, {u8("すべてのファイル"), u8("*.*")}}, u8("csv"));
    ASSERT_TRUE(answered);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, QString::fromStdString(folder.root() + "/result.csv"));
}

}  // namespace
}  // namespace quorvane::testing_support
