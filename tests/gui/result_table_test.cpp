// The result table: its row list, its model, its view's redrawing as rows arrive, and the keyword
// highlighting of its snippet column.
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

#include "ui/keyword_highlight.hpp"
#include "ui/result_list.hpp"
#include "ui/result_table_model.hpp"
#include "window_fixture.hpp"

namespace quorvane {
namespace {

// The literals are UTF-8 bytes. Decoding them makes each kanji one QChar, so positions and lengths
// in the tests count QChars, not bytes.
QString u8(const char* text) { return QString::fromUtf8(text); }

TEST(ResultTableModel, ShowsTheRowsItViewsWithTheirAlignment) {
    // The model keeps its rows in this list and holds none of its own: what append_rows() and
    // clear_rows() do is checked below through `rows` itself.
    ResultList rows;
    ResultTableModel model(rows);
    model.append_rows({ResultRow{1, "a.txt", "行3", 2, 5, "…報告…", "/d/a.txt"}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(model.row_values(0),
              QStringList({u8("1"), u8("a.txt"), u8("行3"), u8("2"), u8("5"), u8("…報告…"), u8("/d/a.txt")}));
    // One past the last row gives an empty list, not a row of empty strings.
    EXPECT_EQ(model.row_values(1), QStringList());
    // The role's value may carry vertical flags too, so the mask leaves just the horizontal part
    // to compare.
    const auto alignment = [&](int column) {
        return model.data(model.index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(0), Qt::AlignRight);
    EXPECT_EQ(alignment(1), Qt::AlignLeft);
    EXPECT_EQ(alignment(2), Qt::AlignHCenter);
    EXPECT_EQ(alignment(3), Qt::AlignRight);
    EXPECT_EQ(alignment(4), Qt::AlignRight);
    EXPECT_EQ(alignment(5), Qt::AlignLeft);
    EXPECT_EQ(alignment(6), Qt::AlignLeft);
    model.clear_rows();
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(model.rowCount(), 0);
}

ResultRow row_number(std::int64_t no) { return ResultRow{no, "a.txt", "行1", 1, 1, "", "/d/a.txt"}; }

// Both ends are included, so (4, 4) gives one row, and a `first` above `last` gives none.
std::vector<ResultRow> rows_numbered(std::int64_t first, std::int64_t last) {
    std::vector<ResultRow> rows;
    for (std::int64_t no = first; no <= last; ++no) rows.push_back(row_number(no));
    return rows;
}

TEST(ResultList, FindsEveryRowAcrossItsBlocks) {
    ResultList list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
    // Five blocks go in and the two empty ones are dropped, which leaves blocks of 3, 1 and 5
    // rows: nine in all.
    std::vector<std::vector<ResultRow>> blocks;
    blocks.push_back(rows_numbered(1, 3));
    blocks.emplace_back();  // dropped
    blocks.push_back(rows_numbered(4, 4));
    list.append(std::move(blocks));
    list.append(rows_numbered(5, 9));
    list.append(std::vector<ResultRow>{});  // dropped
    ASSERT_EQ(list.size(), 9u);
    EXPECT_FALSE(list.empty());
    EXPECT_EQ(list.blocks().size(), 3u);
    // The index runs on across block borders: list[2] ends the first block, list[3] is the whole
    // second one and list[4] begins the third.
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].no, static_cast<std::int64_t>(i + 1)) << i;
    EXPECT_EQ(list.front().no, 1);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.size(), 0u);
    EXPECT_TRUE(list.blocks().empty());
}

// Counts the paint events of a widget.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // False lets the event go on to the widget, so counting does not stop the painting that is
        // measured.
        return false;
    }
};

// Rows a poll adds to the table shown on screen: how much of the table is drawn again.
struct ArrivalCase {
    const char* name;
    int rows_before;  // in the table before the poll
    bool at_bottom;   // the table scrolled to its last row
    int rows_added;
    bool redrawn;  // the visible cells are drawn again
};

class RowArrival : public testing_support::WindowTest, public ::testing::WithParamInterface<ArrivalCase> {
protected:
    // Each row travels as its own message, and the queue is emptied by a direct call instead of
    // waiting for a timer. settle() then delivers the paints before the caller looks at the
    // result.
    void poll_rows(std::int64_t first, std::int64_t last) {
        for (ResultRow& row : rows_numbered(first, last)) probe().queue()->push(RowMessage{std::move(row)});
        app->process_queue();
        settle();
    }
    // The viewport's pixels as the window shows them.
    QImage shown_cells() const {
        const QWidget* viewport = result_table().viewport();
        // The grab below takes in the whole window, so the viewport's place is worked out relative
        // to root to cut out the cells alone.
        const QRect area(viewport->mapTo(root.get(), QPoint(0, 0)), viewport->size());
        return QGuiApplication::primaryScreen()
            ->grabWindow(root->winId())
            .toImage()
            .copy(area)
            .convertToFormat(QImage::Format_RGB32);
    }
    static void settle() {
        // Handling one event can post another, such as a layout that asks for a repaint, so one
        // pass would not be enough.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
    }
};

TEST_P(RowArrival, RedrawsOnlyWhatItShowsAnew) {
    const ArrivalCase& c = GetParam();
    open_window();
    root->resize(1000, 700);
    root->show();
    settle();
    QTableView& table = result_table();
    if (c.rows_before > 0) poll_rows(1, c.rows_before);
    if (c.at_bottom) {
        table.scrollToBottom();
        settle();
    }
    const int maximum_before = table.verticalScrollBar()->maximum();
    PaintCounter counter;
    // Installed only after the earlier rows are drawn and any scrolling is done, so that just the
    // paints caused by the next poll are counted.
    table.viewport()->installEventFilter(&counter);

    poll_rows(c.rows_before + 1, c.rows_before + c.rows_added);

    // The count must be read before the grab() below, because that renders the viewport and sends
    // it paint events of its own.
    EXPECT_EQ(counter.paints > 0, c.redrawn);
    // What the window shows is what the view would draw now: no cell is left stale.
    EXPECT_TRUE(shown_cells() == table.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32))
        << "the window shows cells that the view would now draw otherwise";
    const int total = c.rows_before + c.rows_added;
    ASSERT_EQ(table.model()->rowCount(), total);
    // The scroll bar reaches the new rows either way.
    if (c.rows_before > 0) {
        // Left out for the table that starts empty: its three rows can fit without scrolling, and
        // the maximum would then stay the same.
        EXPECT_GT(table.verticalScrollBar()->maximum(), maximum_before);
    }
    table.scrollToBottom();
    settle();
    const QModelIndex last = table.model()->index(total - 1, 0);
    const QRect rect = table.visualRect(last);
    EXPECT_TRUE(table.viewport()->rect().intersects(rect));
    // Position and index must agree in both directions, which shows that the view has laid out the
    // new rows and not merely counted them.
    EXPECT_EQ(table.indexAt(rect.center()), last);
}

// The cases differ in whether the new rows touch what is visible. Five rows leave room below them,
// so row 6 appears at once, while 300 rows overfill the window and row 301 lands out of sight
// without a repaint.
INSTANTIATE_TEST_SUITE_P(Cases, RowArrival,
                         ::testing::Values(ArrivalCase{"into_an_empty_table", 0, false, 3, true},
                                           ArrivalCase{"into_a_table_with_room", 5, false, 300, true},
                                           ArrivalCase{"below_a_full_table", 300, false, 300, false},
                                           ArrivalCase{"to_a_table_shown_at_its_end", 300, true, 300, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HighlightCase {
    const char* name;
    const char* text;
    std::vector<const char*> keywords;
    // Start and length of each range, in QChars.
    std::vector<std::pair<int, int>> expected;
};

class HighlightRanges : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(HighlightRanges, FindsAndMerges) {
    QStringList keywords;
    for (const char* keyword : GetParam().keywords) keywords << u8(keyword);
    EXPECT_EQ(highlight_ranges(u8(GetParam().text), keywords), GetParam().expected);
}

// Ranges that touch are joined as well as those that overlap: "aa" is found in "aaaa" at 0 and 2,
// which gives {0, 4}. The emoji takes two QChars as a surrogate pair, so the keyword after it
// starts at 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighlightRanges,
    ::testing::Values(HighlightCase{"none", "abc", {"x"}, {}}, HighlightCase{"no_keywords", "abc", {}, {}},
                      HighlightCase{"every_occurrence", "報告と報告", {"報告"}, {{0, 2}, {3, 2}}},
                      HighlightCase{"non_overlapping_from_the_left", "aaaa", {"aa"}, {{0, 4}}},
                      HighlightCase{"overlapping_keywords_merge", "東京都へ", {"東京", "東京都"}, {{0, 3}}},
                      HighlightCase{"case_sensitive", "Abc abc", {"abc"}, {{4, 3}}},
                      HighlightCase{"two_keywords_sorted", "会議の報告", {"報告", "会議"}, {{0, 2}, {3, 2}}},
                      HighlightCase{"beyond_the_basic_plane", "😀報告", {"報告"}, {{2, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane
