// Working with the results: sorting by a heading, the filter, the export of the rows shown, the
// preview pane, the context menu's actions and the table's keys, through the recording desktop.
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>

#include "base/file_stamp.hpp"
#include "export/csv_writer.hpp"
#include "ui/pdf_page_open.hpp"
#include "ui/preview_pane.hpp"
#include "ui/result_table_model.hpp"
#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

std::string read_all(const std::string& path) {
    // Binary mode keeps the CR of each line end. A file that can't be opened reads as an empty
    // string, so the comparison that follows is what fails.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class ResultWork : public WindowTest {
protected:
    // Sends the rows by the same queue a search uses and empties it at once, so they are in the
    // table when this returns.
    void show_rows(std::vector<ResultRow> rows) {
        for (ResultRow& row : rows) probe().queue()->push(RowMessage{std::move(row)});
        app->process_queue();
    }
    // The No of each row as the table shows them.
    std::vector<int> shown_numbers() const {
        std::vector<int> numbers;
        // This is the model the view shows, so the numbers come in sorted order and without the
        // rows that the filter hides.
        const QAbstractItemModel& model = *result_table().model();
        for (int row = 0; row < model.rowCount(); ++row) numbers.push_back(model.index(row, 0).data().toInt());
        return numbers;
    }
    // This lookup and the two below dereference what findChild() returns, which is null until
    // open_window() has built the widgets. Call them only after it, and fetch them anew once root
    // is replaced.
    QLineEdit& filter() const { return *root->findChild<QLineEdit*>(QStringLiteral("result_filter")); }
    QString filter_count() const { return root->findChild<QLabel*>(QStringLiteral("result_filter_count"))->text(); }
    PreviewPane& pane() const { return *root->findChild<PreviewPane*>(); }
    QShortcut& shortcut(const QKeySequence& keys) const {
        // Found by its keys rather than by a name, so a shortcut moved to other keys ends the test
        // with a message instead of a null pointer.
        for (QShortcut* candidate : root->findChildren<QShortcut*>())
            if (candidate->key() == keys) return *candidate;
        throw std::logic_error("no shortcut " + keys.toString().toStdString());
    }
    void press(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        // Sent straight to the target and handled before the call returns, so the widget needs
        // neither the focus nor a shown window.
        QApplication::sendEvent(&target, &event);
    }
    // Runs the event loop until the preview pane has its answer (a generous deadline).
    void wait_for_preview() {
        QElapsedTimer clock;
        clock.start();
        // The loading note is the only sign that is watched. If the deadline passes, the loop just
        // ends and the caller's next check reports the failure.
        while (pane().note() == u8("読み込み中...") && clock.elapsed() < 20000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
    }
    // Row -1 makes an invalid index, which leaves no row current.
    void select(int row) { result_table().setCurrentIndex(result_table().model()->index(row, 0)); }
    QToolButton& text_pane_button() const {
        for (QToolButton* candidate : root->findChildren<QToolButton*>())
            if (candidate->text() == u8("本文表示")) return *candidate;
        throw std::logic_error("no 本文表示 button");
    }
    // Lets the window system lay out and draw what is pending.
    static void settle() {
        // processEvents() returns at once when nothing is waiting, while the window system answers
        // in its own time. The short sleeps give it about a tenth of a second to do so.
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
    }
};

// Japanese names in the order of QCollator for ja_JP: kana (hiragana and katakana alike) in
// gojūon order, then kanji.
std::vector<ResultRow> sample_rows() {
    // Each row's No is its position plus one, and the export test relies on this to find a row by
    // its number. The counts, letter cases and folders are chosen for the sort and filter cases,
    // so a change here alters the orders expected there.
    return {
        ResultRow{1, "漢字.txt", "行10", 9, 20, "beta", "/d/漢字.txt"},
        ResultRow{2, "さくら.txt", "行9", 10, 3, "Alpha", "/d/さくら.txt"},
        ResultRow{3, "あさひ.txt", "行2", 1, 20, "gamma", "/d/あさひ.txt"},
        ResultRow{4, "カメラ.txt", "行1", 2, 5, "報告 report", "/d/カメラ.txt"},
        ResultRow{5, "亜細亜.txt", "行3", 2, 1, "REPORT", "/e/亜細亜.txt"},
    };
}

struct SortCase {
    const char* name;
    // Clicking the same heading a second time reverses its order, except for column 0.
    std::vector<int> clicks;  // headings clicked in turn
    std::vector<int> expected;
};

class ResultSort : public ResultWork, public ::testing::WithParamInterface<SortCase> {};

TEST_P(ResultSort, OrdersTheRowsAndEachKeepsItsNumber) {
    open_window();
    show_rows(sample_rows());
    // Emitting the header's signal stands for a user's click, without any mouse position to work
    // out.
    for (const int column : GetParam().clicks) result_table().horizontalHeader()->sectionClicked(column);
    EXPECT_EQ(shown_numbers(), GetParam().expected);
}

// Locations sort by the value of their digits: 行1, 行2, 行3, 行9, 行10 gives 4, 3, 5, 2, 1, where
// plain text order would put 行10 second. Rows 1 and 3 both have 20 in column 4 and stay in run
// order even when descending, so a descending sort is not simply the ascending one read backwards.
INSTANTIATE_TEST_SUITE_P(
    Headings, ResultSort,
    ::testing::Values(SortCase{"RunOrder", {}, {1, 2, 3, 4, 5}}, SortCase{"FileNameJapanese", {1}, {3, 4, 2, 5, 1}},
                      SortCase{"FileNameDescending", {1, 1}, {1, 5, 2, 4, 3}},
                      SortCase{"LocationDigitsAsNumbers", {2}, {4, 3, 5, 2, 1}},
                      SortCase{"CountNumerically", {3}, {3, 4, 5, 1, 2}},  // equal counts in run order
                      SortCase{"FileCountDescendingTiesInRunOrder", {4, 4}, {1, 3, 4, 2, 5}},
                      SortCase{"SnippetLettersBeforeKana", {5}, {2, 1, 3, 5, 4}},
                      SortCase{"NoGoesBackToRunOrder", {1, 0}, {1, 2, 3, 4, 5}},
                      SortCase{"NoTwiceStaysInRunOrder", {3, 0, 0}, {1, 2, 3, 4, 5}}),
    [](const ::testing::TestParamInfo<SortCase>& info) { return std::string(info.param.name); });

TEST_F(ResultWork, RowsArrivingWhileSortedJoinInTheirPlaces) {
    open_window();
    // Marks a search as going on, so the heading is clicked and the later rows arrive in the
    // middle of a run.
    probe().searching() = true;
    show_rows({sample_rows()[0], sample_rows()[1]});
    result_table().horizontalHeader()->sectionClicked(1);
    // With only rows 1 and 2 present, kana sorts before kanji, so さくら is at the top. あさひ and カメラ
    // then arrive ahead of it and push it down to row 2.
    select(0);  // さくら
    show_rows({sample_rows()[2], sample_rows()[3], sample_rows()[4]});
    EXPECT_EQ(shown_numbers(), (std::vector<int>{3, 4, 2, 5, 1}));
    EXPECT_EQ(result_table().currentIndex().row(), 2);  // the selection stays on its row
    EXPECT_EQ(filter_count(), u8("5 件中 5 件を表示"));
}

TEST_F(ResultWork, FilterKeepsTheRowsThatHoldItsTextInAnyCase) {
    open_window();
    show_rows(sample_rows());
    EXPECT_EQ(filter_count(), u8("5 件中 5 件を表示"));
    const struct {
        const char* text;
        std::vector<int> expected;
    } cases[] = {
        {"report", {4, 5}},    // the snippet, letter case ignored
        {"ＲＥＰＯＲＴ", {}},  // the width is not ignored
        {"行1", {1, 4}},       // the location ("行10" too)
        {"さくら", {2}},       // the file name
        {"/E/", {5}},          // the path
        {"", {1, 2, 3, 4, 5}},
    };
    // Each text replaces the one before, so the cases do not add up. The empty one at the end
    // shows every row again.
    for (const auto& c : cases) {
        filter().setText(u8(c.text));
        EXPECT_EQ(shown_numbers(), c.expected) << c.text;
    }
    // Only "beta", "Alpha" and "gamma" hold an "a", in rows 1, 2 and 3. Their counts of 9, 10 and
    // 1 put them in the order 3, 1, 2.
    filter().setText(u8("a"));
    result_table().horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(shown_numbers(), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(filter_count(), u8("5 件中 3 件を表示"));
    // Rows that arrive pass the filter too.
    show_rows(
        {ResultRow{6, "x.txt", "行1", 5, 5, "data", "/d/x.txt"}, ResultRow{7, "y.txt", "行1", 1, 1, "", "/d/y.txt"}});
    // Row 6 matches through "data", and its count of 5 places it between 1 and 9. Row 7 holds no
    // "a": it stays hidden but still counts in the total of 7.
    EXPECT_EQ(shown_numbers(), (std::vector<int>{3, 6, 1, 2}));
    EXPECT_EQ(filter_count(), u8("7 件中 4 件を表示"));
}

TEST_F(ResultWork, ExportsAllRowsInRunOrderOrTheRowsAsShown) {
    open_window();
    probe().last_keyword() = "報告";
    show_rows(sample_rows());
    // Hides row 5 alone, whose path begins with "/e/". Together with the sort by name this makes
    // the rows shown differ from the full list in both number and order.
    filter().setText(u8("/d/"));
    result_table().horizontalHeader()->sectionClicked(1);
    const std::string all = appdata.root() + "/all.csv";
    const std::string shown = appdata.root() + "/shown.csv";
    // The answers are used up in order, so the first click must be the export of all rows and the
    // second that of the rows shown.
    platform.save_file_answers = {QString::fromStdString(all), QString::fromStdString(shown)};
    button("CSV出力").click();
    button("表示中の行をCSV出力").click();
    // One box for each export. The assertion stops the test before boxes[1] is read from a shorter
    // list.
    ASSERT_EQ(platform.boxes.size(), 2u);
    EXPECT_EQ(platform.boxes[1], (ShownBox{"information", u8("完了"), u8("CSV出力が完了しました。")}));
    const auto lines_of = [](const std::string& csv) {
        std::vector<std::string> lines;
        std::istringstream in(csv);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    const auto body_rows = [&](const std::string& csv) {
        const std::vector<std::string> lines = lines_of(csv);
        return std::vector<std::string>(lines.begin() + 2, lines.end());  // after the two heading rows
    };
    // The lines are built with the program's own csv_result_row(), so this test checks which rows
    // are written and in what order, not how a row is formatted.
    const auto expected = [](const std::vector<int>& numbers) {
        std::vector<std::string> lines;
        for (const int no : numbers) {
            const ResultRow row = sample_rows()[static_cast<std::size_t>(no - 1)];
            std::string line = csv_result_row(row);
            lines.push_back(line.substr(0, line.size() - 1));  // getline leaves the CR
        }
        return lines;
    };
    EXPECT_EQ(body_rows(read_all(all)), expected({1, 2, 3, 4, 5}));
    EXPECT_EQ(body_rows(read_all(shown)), expected({3, 4, 2, 1}));
    EXPECT_EQ(lines_of(read_all(shown))[1], lines_of(read_all(all))[1]);  // the same headings
}

TEST_F(ResultWork, NothingShownToExportShowsTheWarning) {
    open_window();
    show_rows(sample_rows());
    filter().setText(u8("見つからない"));
    button("表示中の行をCSV出力").click();
    EXPECT_EQ(platform.boxes, (std::vector<ShownBox>{{"warning", u8("警告"), u8("出力する検索結果がありません。")}}));
    // The warning comes before any file dialog, so the user is not asked for a name when there is
    // nothing to write.
    EXPECT_TRUE(platform.save_file_requests.empty());
}

TEST_F(ResultWork, PreviewShowsThePlaceWithEveryHitAndStepsThroughThem) {
    const std::string path = write_file("報告.txt", "前置き\n予算と報告、また報告。Report\n後書き\n");
    open_window();
    text_pane_button().click();
    keyword_entry().setText(u8("報告"));
    folder_entry(0).setText(QString::fromStdString(docs_folder("")));
    // A real run: its rows carry the file's stamp, its keywords and options mark the preview.
    app->start_search();
    wait_for_run_end();
    // Drops whatever the run itself showed, so that the check at the end speaks for the preview
    // alone.
    platform.boxes.clear();
    ASSERT_EQ(probe().results().size(), 1u);
    select(0);
    wait_for_preview();
    // Only the line of the hit is shown, without the lines around it. 報告 stands in it at 3 and at
    // 8, while "Report" is no keyword and is not counted.
    EXPECT_EQ(pane().text(), u8("予算と報告、また報告。Report"));
    EXPECT_EQ(pane().note(), QString());
    EXPECT_EQ(pane().hit_count(), 2);
    EXPECT_EQ(pane().current_range(), std::make_pair(3, 2));
    shortcut(QKeySequence(Qt::Key_F3)).activated();
    EXPECT_EQ(pane().current_range(), std::make_pair(8, 2));
    shortcut(QKeySequence(Qt::Key_F3)).activated();  // wraps around
    EXPECT_EQ(pane().current_hit(), 0);
    // Stepping back from the first hit wraps to the last, which is 1 of 0 and 1.
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3)).activated();
    EXPECT_EQ(pane().current_hit(), 1);
    button("前へ").click();
    EXPECT_EQ(pane().current_hit(), 0);
    button("次へ").click();
    EXPECT_EQ(pane().current_hit(), 1);

    // Changed since the search: said so, with the text as it is now.
    std::ofstream(path, std::ios::binary) << "前置き\n報告だけ\n";
    // Row 0 is still the current one, and choosing it again would be no change and load nothing.
    // Clearing the choice first makes the pane read the file anew.
    select(-1);
    select(0);
    wait_for_preview();
    EXPECT_EQ(pane().note(), u8("ファイルは検索後に変更されています。"));
    EXPECT_EQ(pane().text(), u8("報告だけ"));
    EXPECT_EQ(pane().hit_count(), 1);

    std::filesystem::remove(path);
    select(-1);
    select(0);
    wait_for_preview();
    EXPECT_EQ(pane().note(), u8("ファイルが見つかりません（検索後に移動または削除されました）。"));
    EXPECT_EQ(pane().text(), QString());
    // The hits of the earlier text must go with it, or stepping would point into text that is no
    // longer there.
    EXPECT_EQ(pane().hit_count(), 0);
    EXPECT_TRUE(platform.boxes.empty());
}

TEST_F(ResultWork, TextPaneOpensAndClosesAndItsStateIsStored) {
    open_window();
    EXPECT_TRUE(pane().isHidden());                                                          // closed at first start
    EXPECT_EQ(appdata.read("config.json").value_or("").find("preview"), std::string::npos);  // nothing unasked
    text_pane_button().click();
    EXPECT_FALSE(pane().isHidden());
    // Emitted by hand in place of a drag of the handle. It is what brings a preview height into
    // the stored settings, which held nothing about the preview before.
    root->findChild<QSplitter*>()->splitterMoved(100, 1);
    // The pane's own request to close must hide it and also release the button, or the next click
    // on the button would go the wrong way.
    pane().close_requested();
    EXPECT_TRUE(pane().isHidden());
    EXPECT_FALSE(text_pane_button().isChecked());
    // The settings are read only once the app is gone, so whatever it writes while closing is
    // included.
    app.reset();
    const std::string config = appdata.read("config.json").value_or("");
    EXPECT_NE(config.find("\"preview_shown\": false"), std::string::npos) << config;
    EXPECT_NE(config.find("\"preview_height\""), std::string::npos) << config;

    // The new window opens on the same stored settings, which is how a restart is played. The old
    // app has to be gone before its root widget is replaced.
    root = std::make_unique<QWidget>();
    open_window();
    EXPECT_TRUE(pane().isHidden());
    text_pane_button().click();
    EXPECT_FALSE(pane().isHidden());
    app.reset();
    EXPECT_NE(appdata.read("config.json").value_or("").find("\"preview_shown\": true"), std::string::npos);
    root = std::make_unique<QWidget>();
    open_window();
    EXPECT_FALSE(pane().isHidden());  // the user's choice is kept
}

// The table's rows that show whole.
int whole_rows_shown(const QTableView& table) {
    // Whole-number division leaves out a row that is cut off at the bottom: a viewport of 200
    // pixels with rows of 24 gives 8. It holds as long as the rows keep the default height.
    return table.viewport()->height() / table.verticalHeader()->defaultSectionSize();
}

TEST_F(ResultWork, AtTheWindowsOwnSizeTheTableShowsItsRowsAndThePaneTakesAThird) {
    open_window();
    std::vector<ResultRow> rows;
    // Forty rows are more than the table can show at this size, so the counts below measure its
    // height and not a lack of rows.
    for (int i = 1; i <= 40; ++i) rows.push_back(ResultRow{i, "a.txt", "行1", 1, 1, "報告", "/d/a.txt"});
    show_rows(std::move(rows));
    root->show();
    settle();
    // The figures that follow are meant for this height only, so the test stops here if the window
    // opens at another.
    ASSERT_EQ(root->height(), 650);
    QTableView& table = result_table();
    EXPECT_TRUE(pane().isHidden());
    const int area = root->findChild<QSplitter*>()->height();
    EXPECT_GE(table.height(), area - 2) << "the table fills the result area";
    EXPECT_GE(whole_rows_shown(table), 8);

    text_pane_button().click();
    settle();
    EXPECT_FALSE(pane().isHidden());
    EXPECT_EQ(pane().objectName(), QStringLiteral("preview_pane"));
    // Multiplied out to avoid rounding: heights of 300 and 150 give 900 against 900, which is
    // exactly two thirds and still passes.
    EXPECT_GE(table.height() * 3, (table.height() + pane().height()) * 2) << "the table keeps two thirds";
    EXPECT_GT(pane().height(), area / 4) << "the pane has room to read in";
    EXPECT_GE(whole_rows_shown(table), 5);

    // The user's own height is kept, and given back when the pane opens again.
    QSplitter& splitter = *root->findChild<QSplitter*>();
    splitter.setSizes({area - 90, 90});
    // setSizes() does not emit this signal, so it is sent by hand to make the new height count as
    // the user's choice.
    splitter.splitterMoved(area - 90, 1);
    // The first click closes the pane and the second opens it again, which must bring back the 90
    // pixels and not the third it takes by default.
    text_pane_button().click();
    text_pane_button().click();
    settle();
    EXPECT_EQ(pane().height(), 90);
}

TEST_F(ResultWork, ThePaneIsNamedApartFromTheSnippetColumn) {
    open_window();
    EXPECT_EQ(text_pane_button().text(), u8("本文表示"));
    EXPECT_EQ(result_table().model()->headerData(PREVIEW_COLUMN, Qt::Horizontal).toString(), u8("プレビュー"));
    text_pane_button().click();
    EXPECT_EQ(pane().findChild<QLabel*>(QStringLiteral("text_pane_name"))->text(), u8("本文表示"));
    // The pane is open by now, so its own buttons are searched along with those of the window.
    // Neither a label nor a tip may use the column's heading.
    for (QToolButton* button : root->findChildren<QToolButton*>()) {
        EXPECT_NE(button->text(), u8("プレビュー"));
        EXPECT_FALSE(button->toolTip().contains(u8("プレビュー"))) << button->toolTip().toStdString();
    }
}

struct PageCase {
    const char* exec;
    QStringList expected;  // program, then arguments
};

TEST_F(ResultWork, ContextMenuActionsReachTheDesktop) {
    // The space in the name matters: the path has to reach a viewer as one argument, and has to be
    // encoded inside a URL.
    const std::string pdf = write_file("資料 1.pdf", "%PDF-1.4");
    const std::string txt = write_file("a.txt", "x");
    open_window();
    show_rows({ResultRow{1, "資料 1.pdf", "12", 1, 1, "", pdf}, ResultRow{2, "a.txt", "行1", 1, 1, "", txt}});
    const auto texts = [](QMenu& menu) {
        QStringList found;
        for (QAction* action : menu.actions()) found << action->text();
        return found;
    };
    // The menu is built without being shown and belongs to the caller. The page action is offered
    // for the PDF only, and the triggers below go by the positions checked here.
    std::unique_ptr<QMenu> pdf_menu = app->results_panel().row_menu(0);
    EXPECT_EQ(texts(*pdf_menu),
              QStringList({u8("ファイルを開く"), u8("フォルダを開く"), u8("パスをコピー"), u8("このページを開く")}));
    std::unique_ptr<QMenu> txt_menu = app->results_panel().row_menu(1);
    EXPECT_EQ(texts(*txt_menu), QStringList({u8("ファイルを開く"), u8("フォルダを開く"), u8("パスをコピー")}));

    txt_menu->actions()[0]->trigger();
    txt_menu->actions()[1]->trigger();
    txt_menu->actions()[2]->trigger();
    ASSERT_EQ(platform.opened_urls.size(), 1u);
    EXPECT_EQ(platform.opened_urls[0].toLocalFile(), QString::fromStdString(txt));
    ASSERT_EQ(platform.shown_in_folder.size(), 1u);
    EXPECT_EQ(platform.shown_in_folder[0].toLocalFile(), QString::fromStdString(txt));
    EXPECT_EQ(platform.copied_texts, QStringList({QString::fromStdString(txt)}));

    const QString file = QString::fromStdString(pdf);
    // The page is added after the path is encoded. The other way round, its "#" would be taken for
    // a part of the file name.
    const QString url = QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded()) + QStringLiteral("#page=12");
    // The viewer is recognised by its program name, even behind a folder or inside quotes, and
    // decides how the page is passed: as an option, as an argument after the file, or attached to
    // the file or URL. Its other arguments, such as --unique, are kept.
    const PageCase cases[] = {
        {"evince %U", {u8("evince"), u8("--page-index=12"), file}},
        {"okular %U", {u8("okular"), u8("-p"), u8("12"), file}},
        {"qpdfview --unique %F", {u8("qpdfview"), u8("--unique"), file + u8("#12")}},
        {"/usr/bin/zathura %U", {u8("/usr/bin/zathura"), u8("-P"), u8("12"), file}},
        {"mupdf %f", {u8("mupdf"), file, u8("12")}},
        {"firefox-esr %u", {u8("firefox-esr"), url}},
        {"\"/opt/my viewer/evince\" %U", {u8("/opt/my viewer/evince"), u8("--page-index=12"), file}},
    };
    // The same menu action is triggered each time, so the default viewer must be looked up at the
    // trigger and not when the menu is built.
    for (const PageCase& c : cases) {
        platform.started_programs.clear();
        platform.default_exec = u8(c.exec);
        pdf_menu->actions()[3]->trigger();
        ASSERT_EQ(platform.started_programs.size(), 1u) << c.exec;
        EXPECT_EQ(platform.started_programs[0], c.expected) << c.exec;
    }
    EXPECT_EQ(platform.mime_queries.back(), u8("application/pdf"));
    // A viewer that takes no page, or none at all: the file opened as a double-click opens it.
    for (const char* exec : {"xpdf %f", ""}) {
        platform.started_programs.clear();
        platform.default_exec = u8(exec);
        pdf_menu->actions()[3]->trigger();
        EXPECT_TRUE(platform.started_programs.empty()) << exec;
        EXPECT_EQ(platform.opened_urls.back().toLocalFile(), file) << exec;
    }
    std::filesystem::remove(pdf);
    // The menu was made while the file still existed. Its actions check again when they are
    // triggered, and report the missing file in a box.
    pdf_menu->actions()[1]->trigger();
    EXPECT_EQ(platform.boxes.back(), (ShownBox{"error", u8("エラー"), u8("ファイルが存在しません。")}));
}

TEST_F(ResultWork, DesktopEntryExecIsReadFromTheMainGroup) {
    EXPECT_EQ(desktop_entry_exec(u8("[Desktop Entry]\nName=Viewer\nExec=evince %U\n[Desktop Action new]\nExec=x\n")),
              u8("evince %U"));
    // An Exec line in another group does not count, and without the main group the result is an
    // empty string.
    EXPECT_EQ(desktop_entry_exec(u8("[Other]\nExec=x\n")), QString());
    // Quotes hold "a b" together and are removed, "%%" becomes a single percent sign, and the
    // field code %f is dropped, since the caller adds the file itself.
    EXPECT_EQ(split_exec_value(u8("\"a b\" -x 100%% %f")), QStringList({u8("a b"), u8("-x"), u8("100%")}));
    // An unclosed quote gives no value at all, which a caller can tell apart from an empty list.
    EXPECT_EQ(split_exec_value(u8("\"open")), std::nullopt);
    EXPECT_EQ(pdf_page_of(u8("3")), 3);
    // Only a bare number is a page. A location such as 行3 names a line, and its digit must not be
    // taken for a page.
    EXPECT_EQ(pdf_page_of(u8("行3")), std::nullopt);
}

TEST_F(ResultWork, KeysOpenCopyAndFindTheFilter) {
    const std::string a = write_file("a.txt", "x");
    open_window();
    // The tab inside the snippet is there to be copied: it must turn into a space, or it would
    // split the field in two when pasted into a table.
    show_rows({ResultRow{1, "a.txt", "行1", 1, 1, "tab\there", a}, ResultRow{2, "b.txt", "行2", 3, 4, "", "/d/b.txt"}});
    result_table().horizontalHeader()->sectionClicked(1);
    result_table().horizontalHeader()->sectionClicked(1);  // b.txt first
    result_table().selectAll();
    press(result_table(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(platform.copied_texts.size(), 1);
    // Rows are copied in the order shown, seven fields parted by tabs and a line feed after each
    // row. The empty snippet of b.txt still keeps its place, hence the two tabs in a row.
    EXPECT_EQ(platform.copied_texts[0], u8("2\tb.txt\t行2\t3\t4\t\t/d/b.txt\n") +
                                            u8("1\ta.txt\t行1\t1\t1\ttab here\t") + QString::fromStdString(a) +
                                            u8("\n"));
    // After the descending sort a.txt is the second row, so the Return key must open the file of
    // the row as shown and not the second one that arrived.
    select(1);
    press(result_table(), Qt::Key_Return);
    ASSERT_EQ(platform.opened_urls.size(), 1u);
    EXPECT_EQ(platform.opened_urls[0].toLocalFile(), QString::fromStdString(a));
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F)).activated();
    // Asked of root rather than of the application, because the window is never shown here and so
    // has no active focus, but it still remembers which child was given it.
    EXPECT_EQ(root->focusWidget(), &filter());
}

TEST_F(ResultWork, PathColumnTakesTheRoomLeftAndShowsThePathAsTip) {
    open_window();
    show_rows({ResultRow{1, "a.txt", "行1", 1, 1, "", "/d/長い/a.txt"}});
    root->resize(2400, 800);
    root->show();
    // The new size reaches the columns only through events, so they have to run before a width is
    // read.
    QApplication::processEvents();
    const QTableView& table = result_table();
    int others = 0;
    for (int column = 0; column < 6; ++column) others += table.columnWidth(column);
    EXPECT_EQ(table.columnWidth(6), table.viewport()->width() - others);
    root->resize(900, 800);
    QApplication::processEvents();
    // In a narrow window the path column does not shrink to what the others leave but stops at 400
    // pixels. The tip then gives the full path even where the cell cuts it off.
    EXPECT_EQ(table.columnWidth(6), 400);
    EXPECT_EQ(table.model()->index(0, 6).data(Qt::ToolTipRole).toString(), u8("/d/長い/a.txt"));
}

}  // namespace
}  // namespace quorvane::testing_support
