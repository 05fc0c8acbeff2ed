// The result table's sort and filter against plain references: ICU keys against QCollator, the
// multikey sort against a whole-key sort, and the table's order over many rows (made on several
// threads) against QCollator's order and a fold-and-find filter.
#include <gtest/gtest.h>

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "search/match/text_fold.hpp"
#include "ui/japanese_collation.hpp"
#include "ui/key_sort.hpp"
#include "ui/parallel_parts.hpp"
#include "ui/result_list.hpp"
#include "ui/result_table_model.hpp"

namespace quorvane {
namespace {

// The collator the table's order must match.
QCollator reference_collator() {
    QCollator collator(QLocale(QLocale::Japanese, QLocale::Japan));
    collator.setNumericMode(true);
    return collator;
}

int sign(int value) { return (value > 0) - (value < 0); }

int compare_keys(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    const int bytes = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (bytes != 0) return sign(bytes);
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Texts where the Japanese collation's levels, its numeric mode and its normalisation decide.
const char* const COLLATION_TEXTS[] = {
    "",          "a",
    "A",         "ａ",
    "Ａ",        "ab",
    "a b",       "a-b",
    "a_b",       "あ",
    "ア",        "ｱ",
    "か",        "が",
    "カ",        "ｶﾞ",
    "さくら",    "サクラ",
    "ｻｸﾗ",       "桜",
    "漢字",      "亜細亜",
    "カー",      "かあ",
    "カア",      "ゝ",
    "かゝ",      "かか",
    "行9",       "行10",
    "行010",     "行１０",
    "2",         "10",
    "page 2",    "page 10",
    "e\u0301",   "\u00e9",
    "E",         "é!",
    "/d/a.txt",  "/d/A.txt",
    "/e/a.txt",  "報告書_1",
    "報告書_01", "報告書_1_改訂",
    "😀",         "💡x",
    "第3期",     "第３期",
    "第03期",    " 前の空白",
    "\t",        "ﾊﾟ",
    "パ",        "ぱ",
};

TEST(JapaneseCollation, KeysOrderTextsAsQCollatorCompares) {
    const QCollator collator = reference_collator();
    JapaneseCollation collation;
    std::vector<std::vector<std::uint8_t>> keys;
    for (const char* text : COLLATION_TEXTS) {
        keys.emplace_back();
        collation.append_key(QString::fromUtf8(text), keys.back());
    }
    const std::size_t count = std::size(COLLATION_TEXTS);
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = 0; b < count; ++b) {
            const int expected =
                sign(collator.compare(QString::fromUtf8(COLLATION_TEXTS[a]), QString::fromUtf8(COLLATION_TEXTS[b])));
            EXPECT_EQ(compare_keys(keys[a], keys[b]), expected)
                << "\"" << COLLATION_TEXTS[a] << "\" against \"" << COLLATION_TEXTS[b] << "\"";
        }
    }
    // A clone makes the same keys, and keys append after what the buffer holds.
    JapaneseCollation clone(collation);
    std::vector<std::uint8_t> appended = {7, 7};
    const std::size_t size = clone.append_key(QString::fromUtf8("かゝ"), appended);
    const std::vector<std::uint8_t> tail(appended.begin() + 2, appended.end());
    EXPECT_EQ(size, tail.size());
    EXPECT_EQ(tail, keys[std::find_if(std::begin(COLLATION_TEXTS), std::end(COLLATION_TEXTS),
                                      [](const char* text) { return std::string(text) == "かゝ"; }) -
                         std::begin(COLLATION_TEXTS)]);
}

TEST(RunInParts, CoversTheRangeOnceAndPassesAPartsFailureOn) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges(3);
    run_in_parts(10, 3, [&](std::size_t part, std::size_t begin, std::size_t end) { ranges[part] = {begin, end}; });
    EXPECT_EQ(ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {3, 6}, {6, 10}}));
    std::vector<int> done(4, 0);
    EXPECT_THROW(run_in_parts(8, 4,
                              [&](std::size_t part, std::size_t, std::size_t) {
                                  done[part] = 1;
                                  if (part == 2) throw std::runtime_error("the third range failed");
                              }),
                 std::runtime_error);
    EXPECT_EQ(done, (std::vector<int>{1, 1, 1, 1}));  // the other parts ran to their end
    EXPECT_EQ(parts_for(100000, 2, 4096), 2u);
    EXPECT_EQ(parts_for(5000, 2, 4096), 1u);  // too few rows for a second thread
    EXPECT_EQ(parts_for(0, 2, 4096), 1u);
}

struct KeySortCase {
    const char* name;
    std::size_t rows;
    int alphabet;    // distinct byte values in the keys (0 among them)
    int max_length;  // of a key
};

class KeySort : public ::testing::TestWithParam<KeySortCase> {};

TEST_P(KeySort, OrdersAsWholeKeysCompareWithTiesInRowOrder) {
    const KeySortCase& c = GetParam();
    std::mt19937 random(42);
    std::vector<std::vector<std::uint8_t>> keys(c.rows);
    for (std::vector<std::uint8_t>& key : keys) {
        // A shared beginning, as paths have, then a few bytes of a small alphabet.
        key.assign(static_cast<std::size_t>(random() % 3) * 20, 0x61);
        const int length = static_cast<int>(random() % static_cast<unsigned>(c.max_length + 1));
        for (int i = 0; i < length; ++i) key.push_back(static_cast<std::uint8_t>(random() % c.alphabet));
    }
    for (const bool descending : {false, true}) {
        std::vector<KeyedRow> rows;
        for (std::size_t i = 0; i < keys.size(); ++i)
            rows.push_back({keys[i].data(), static_cast<std::uint32_t>(keys[i].size()), static_cast<std::uint32_t>(i)});
        sort_keyed_rows(rows, descending);
        std::vector<std::uint32_t> expected(keys.size());
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int compared = compare_keys(keys[a], keys[b]);
            return descending ? compared > 0 : compared < 0;
        });
        std::vector<std::uint32_t> got;
        for (const KeyedRow& row : rows) got.push_back(row.row);
        EXPECT_EQ(got, expected) << (descending ? "descending" : "ascending");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeySort,
    ::testing::Values(KeySortCase{"Empty", 0, 2, 3}, KeySortCase{"One", 1, 2, 3}, KeySortCase{"SmallGroup", 15, 3, 4},
                      KeySortCase{"ManyEqualKeys", 3000, 2, 3}, KeySortCase{"ZeroBytesInside", 2000, 4, 12},
                      KeySortCase{"LongVariedKeys", 5000, 256, 40}, KeySortCase{"AllEmptyKeys", 100, 1, 0}),
    [](const ::testing::TestParamInfo<KeySortCase>& info) { return std::string(info.param.name); });

// Rows as a search over many files gives them, with the texts that the collation orders by level
// (kana kinds, widths, letter case, numbers), a file's rows one after the other with one name.
std::vector<ResultRow> varied_rows(std::int64_t first, std::size_t count) {
    const char* const names[] = {"報告書", "ほうこく", "ホウコク", "ﾎｳｺｸ",
                                 "Report", "report",   "REPORT",   "ｒｅｐｏｒｔ"};
    const char* const words[] = {"売上", "うりあげ", "ウリアゲ", "Budget", "budget", "ＢＵＤＧＥＴ", "進捗", "会議"};
    std::mt19937 random(static_cast<unsigned>(first));
    std::vector<ResultRow> rows;
    std::string name;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t no = first + static_cast<std::int64_t>(i);
        if (i == 0 || random() % 4 == 0)
            name = std::string(names[random() % std::size(names)]) + "_" + std::to_string(random() % 300) + ".txt";
        ResultRow row;
        row.no = no;
        row.filename = name;
        row.location = "行" + std::to_string(1 + random() % 120);
        row.count_unit = 1 + static_cast<std::int64_t>(random() % 4);
        row.count_file = 1 + static_cast<std::int64_t>(random() % 9);
        // Snippets mostly differ in their first characters; a few share a long beginning, which
        // only their whole keys order.
        if (random() % 20 == 0) {
            row.preview = "共通の長い書き出しの文章です、" + std::string(words[random() % std::size(words)]) + " " +
                          std::to_string(random() % 50);
        } else {
            row.preview = "第" + std::to_string(random() % 100000) + "期 " + words[random() % std::size(words)];
        }
        row.path = "/home/user/共有/部署" + std::to_string(random() % 7) + "/" + name;
        rows.push_back(std::move(row));
    }
    return rows;
}

const std::string& text_of(const ResultRow& row, int column) {
    return column == 1 ? row.filename : column == 2 ? row.location : column == 5 ? row.preview : row.path;
}

// The No of each row shown, in order.
std::vector<std::int64_t> shown_numbers(const ResultTableModel& model) {
    std::vector<std::int64_t> numbers;
    for (int row = 0; row < model.rowCount(); ++row) numbers.push_back(model.source_row(row)->no);
    return numbers;
}

// The rows that hold `filter` (letter case folded), sorted by `column` with QCollator, ties by No.
std::vector<std::int64_t> expected_numbers(const std::vector<ResultRow>& rows, int column, Qt::SortOrder order,
                                           const std::string& filter) {
    const QCollator collator = reference_collator();
    const MatchOptions letter_case{true, false, false};
    const std::string needle = fold_text(filter, letter_case);
    std::vector<const ResultRow*> kept;
    for (const ResultRow& row : rows) {
        const std::string texts = fold_text(row.location, letter_case) + "\x1f" + fold_text(row.preview, letter_case) +
                                  "\x1f" + fold_text(row.path, letter_case);
        if (texts.find(needle) != std::string::npos) kept.push_back(&row);
    }
    std::vector<QCollatorSortKey> keys;
    for (const ResultRow* row : kept) keys.push_back(collator.sortKey(QString::fromStdString(text_of(*row, column))));
    std::vector<std::size_t> order_of(kept.size());
    std::iota(order_of.begin(), order_of.end(), std::size_t{0});
    std::stable_sort(order_of.begin(), order_of.end(), [&](std::size_t a, std::size_t b) {
        const int compared = keys[a].compare(keys[b]);
        return order == Qt::DescendingOrder ? compared > 0 : compared < 0;
    });
    std::vector<std::int64_t> numbers;
    for (const std::size_t index : order_of) numbers.push_back(kept[index]->no);
    return numbers;
}

// Enough rows that keys and folds are made on several threads, arriving in polls of uneven size
// while the table is sorted and filtered, then sorted and filtered anew.
TEST(ResultOrderOverManyRows, MatchesQCollatorOrderAndTheFilterReference) {
    ResultList list;
    ResultTableModel model(list);
    std::vector<ResultRow> all;
    const auto arrive = [&](std::size_t count) {
        std::vector<ResultRow> batch = varied_rows(static_cast<std::int64_t>(all.size()) + 1, count);
        all.insert(all.end(), batch.begin(), batch.end());
        model.append_rows(std::move(batch));
    };
    arrive(9000);
    model.sort(1, Qt::AscendingOrder);
    model.set_filter(QString::fromUtf8("budget"));
    arrive(10000);  // keys and folds of a large poll on several threads
    arrive(37);
    EXPECT_EQ(shown_numbers(model), expected_numbers(all, 1, Qt::AscendingOrder, "budget"));
    const struct {
        int column;
        Qt::SortOrder order;
        const char* filter;
    } steps[] = {
        {5, Qt::DescendingOrder, "budget"}, {5, Qt::AscendingOrder, "うりあげ"}, {6, Qt::AscendingOrder, "部署3"},
        {6, Qt::DescendingOrder, ""},       {2, Qt::AscendingOrder, "行1"},      {1, Qt::DescendingOrder, "report"},
        {1, Qt::DescendingOrder, ""},
    };
    for (const auto& step : steps) {
        model.sort(step.column, step.order);
        model.set_filter(QString::fromUtf8(step.filter));
        EXPECT_EQ(shown_numbers(model), expected_numbers(all, step.column, step.order, step.filter))
            << "column " << step.column << ", filter " << step.filter;
    }
    // Rows that arrive after a whole-list order was made join it for the next keystroke.
    arrive(5000);
    model.sort(5, Qt::AscendingOrder);
    arrive(700);  // whole keys of a poll merged among key beginnings
    EXPECT_EQ(shown_numbers(model), expected_numbers(all, 5, Qt::AscendingOrder, ""));
    model.sort(1, Qt::DescendingOrder);
    arrive(5000);
    model.set_filter(QString::fromUtf8("進捗"));
    EXPECT_EQ(shown_numbers(model), expected_numbers(all, 1, Qt::DescendingOrder, "進捗"));
    model.set_filter(QString());
    EXPECT_EQ(shown_numbers(model), expected_numbers(all, 1, Qt::DescendingOrder, ""));
    // The list emptied and filled again: nothing of the old rows' keys stays.
    model.clear_rows();
    all.clear();
    arrive(12000);
    EXPECT_EQ(shown_numbers(model), expected_numbers(all, 1, Qt::DescendingOrder, ""));
}

}  // namespace
}  // namespace quorvane
