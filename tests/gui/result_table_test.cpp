// The result table's model and the keyword highlighting of its snippet column.
#include <gtest/gtest.h>

#include "ui/keyword_highlight.hpp"
#include "ui/result_table_model.hpp"

namespace quorvane {
namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

TEST(ResultTableModel, ShowsTheRowsItViewsWithTheirAlignment) {
    std::vector<ResultRow> rows;
    ResultTableModel model(rows);
    model.append_rows({ResultRow{1, "a.txt", "行3", 2, 5, "…報告…", "/d/a.txt"}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(model.row_values(0),
              QStringList({u8("1"), u8("a.txt"), u8("行3"), u8("2"), u8("5"), u8("…報告…"), u8("/d/a.txt")}));
    EXPECT_EQ(model.row_values(1), QStringList());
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

struct HighlightCase {
    const char* name;
    const char* text;
    std::vector<const char*> keywords;
    std::vector<std::pair<int, int>> expected;
};

class HighlightRanges : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(HighlightRanges, FindsAndMerges) {
    QStringList keywords;
    for (const char* keyword : GetParam().keywords) keywords << u8(keyword);
    EXPECT_EQ(highlight_ranges(u8(GetParam().text), keywords), GetParam().expected);
}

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
