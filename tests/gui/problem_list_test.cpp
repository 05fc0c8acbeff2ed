// The list of files that could not be searched: its button beside the status line, its window,
// its CSV export and opening an entry's folder; the window's own texts and boxes stay as they are.
#include <QPushButton>
#include <QTableView>
#include <fstream>
#include <iterator>

#include "export/csv_writer.hpp"
#include "ui/problem_list_window.hpp"
#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProblemList : public WindowTest {
protected:
    QPushButton& problems_button() const {
        auto* found = root->findChild<QPushButton*>(QStringLiteral("problems_button"));
        if (found == nullptr) throw std::logic_error("no problems button");
        return *found;
    }
    ProblemListWindow& list_window() const {
        const QList<ProblemListWindow*> found = root->findChildren<ProblemListWindow*>();
        if (found.size() != 1) throw std::logic_error("the list's window is not open once");
        return *found.front();
    }
    void search(const char* keyword, const std::string& first_folder, const std::string& second_folder = "") {
        keyword_entry().setText(u8(keyword));
        folder_entry(0).setText(QString::fromStdString(first_folder));
        folder_entry(1).setText(QString::fromStdString(second_folder));
        button("検索開始").click();
        wait_for_run_end();
    }
    // The cells of the list's window, row by row, as the table shows them now.
    std::vector<QStringList> shown_rows() const {
        std::vector<QStringList> rows;
        const QAbstractItemModel* model = list_window().table()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->index(row, column).data().toString();
            rows.push_back(cells);
        }
        return rows;
    }
};

TEST_F(ProblemList, AppearsBesideTheStatusWithTheCountAndTheTextsStayAsTheyAre) {
    write_file("d/a.txt", "報告\n");
    const std::string broken = write_file("d/broken.docx", "not a package");
    open_window();
    EXPECT_TRUE(problems_button().isHidden());

    search("報告", docs_folder("d"), docs_folder("missing"));
    EXPECT_FALSE(problems_button().isHidden());
    EXPECT_EQ(problems_button().text(), u8("読み込めないファイル: 2 件"));
    // The status line, the box and the rows are those of a run without the list.
    EXPECT_EQ(probe().status().get(), u8("検索完了: 2 ファイル中 1 ファイルにヒット"));
    EXPECT_EQ(platform.boxes,
              (std::vector<ShownBox>{{"information", u8("検索完了"), u8("検索が完了しました。\nヒット件数: 1 件")}}));
    EXPECT_EQ(probe().results().size(), 1u);

    problems_button().click();
    EXPECT_EQ(list_window().windowTitle(), u8("読み込めないファイル"));
    EXPECT_FALSE(list_window().isModal());
    const QAbstractItemModel* model = list_window().table()->model();
    QStringList headings;
    for (int column = 0; column < model->columnCount(); ++column)
        headings << model->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headings, (QStringList{u8("No"), u8("ファイル名"), u8("理由"), u8("詳細"), u8("ファイルパス")}));
    EXPECT_EQ(shown_rows(), (std::vector<QStringList>{
                                {u8("1"), u8("missing"), u8("読み取り不可"), u8("フォルダがありません"),
                                 QString::fromStdString(docs_folder("missing"))},
                                {u8("2"), u8("broken.docx"), u8("破損"),
                                 u8("ZIP 形式ではありません: Not a zip archive"), QString::fromStdString(broken)},
                            }));

    // Sorted by a column's heading, and back by No (numerically).
    list_window().table()->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(shown_rows()[0][1], u8("broken.docx"));
    list_window().table()->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(shown_rows()[0][0], u8("2"));

    // The open list follows the next run; a run without problems empties it and hides the button.
    search("報告", docs_folder("d"));
    EXPECT_EQ(list_window().table()->model()->rowCount(), 1);
    EXPECT_EQ(problems_button().text(), u8("読み込めないファイル: 1 件"));
    write_file("clean/a.txt", "報告\n");
    search("報告", docs_folder("clean"));
    EXPECT_TRUE(problems_button().isHidden());
    EXPECT_EQ(list_window().table()->model()->rowCount(), 0);
}

TEST_F(ProblemList, NoTargetFileStillListsTheFoldersThatCouldNotBeRead) {
    open_window();
    search("報告", docs_folder("missing"));
    EXPECT_EQ(platform.boxes,
              (std::vector<ShownBox>{{"information", u8("情報"), u8("対象ファイルが見つかりませんでした。")}}));
    EXPECT_EQ(problems_button().text(), u8("読み込めないファイル: 1 件"));
    EXPECT_FALSE(problems_button().isHidden());
}

TEST_F(ProblemList, ExportsTheListAndOpensAnEntrysFolder) {
    write_file("e/x.txt", "報告\n");
    const std::string broken = write_file("e/sub/broken.xlsx", "not a package");
    open_window();
    search("報告", docs_folder("e"));
    problems_button().click();

    const std::string target = docs_folder("problems.csv");
    platform.save_file_answers.push_back(QString::fromStdString(target));
    list_window().export_button()->click();
    ASSERT_EQ(platform.save_file_requests.size(), 1u);
    EXPECT_EQ(platform.save_file_requests[0].parent, &list_window());
    EXPECT_EQ(platform.save_file_requests[0].default_suffix, QStringLiteral("csv"));
    EXPECT_EQ(file_bytes(target),
              problems_csv({{"broken.xlsx", ProblemKind::damaged, "not a ZIP archive: Not a zip archive", broken}}));
    EXPECT_EQ(platform.boxes.back(), (ShownBox{"information", u8("完了"), u8("CSV出力が完了しました。")}));
    EXPECT_EQ(platform.box_parents.back(), &list_window());

    // A target that cannot be written: the error box, over the list's window.
    platform.save_file_answers.push_back(QString::fromStdString(docs_folder("no/such/folder/p.csv")));
    list_window().export_button()->click();
    EXPECT_EQ(platform.boxes.back().kind, "error");
    EXPECT_TRUE(platform.boxes.back().message.startsWith(u8("CSV出力に失敗しました。\n")));

    // A double-click opens the folder that holds the entry.
    QTableView& table = *list_window().table();
    emit table.doubleClicked(table.model()->index(0, 3));
    ASSERT_EQ(platform.opened_urls.size(), 1u);
    EXPECT_EQ(platform.opened_urls[0].toLocalFile(), QString::fromStdString(docs_folder("e/sub")));
    EXPECT_EQ(platform.open_parents[0], &list_window());

    // The close button closes the window; the button opens it again.
    list_window().close_button()->click();
    QApplication::processEvents();
    EXPECT_TRUE(root->findChildren<ProblemListWindow*>().isEmpty());
    problems_button().click();
    EXPECT_EQ(list_window().table()->model()->rowCount(), 1);
}

}  // namespace
}  // namespace quorvane::testing_support
