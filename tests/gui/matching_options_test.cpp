// The matching options' check boxes: off unless the settings say true, stored when changed, and
// never written by a user who leaves them alone.
#include <QCheckBox>
#include <QPushButton>

#include "ui/keyword_highlight.hpp"
#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

// Follows the three matching options from config.json to their check boxes, back to the file on a
// click, and on into the search and the highlighting. The window tests find a box by its full
// label and read the file or the run's results afterwards. The last test needs no window: it calls
// highlight_ranges directly and checks positions in the original text, not in the folded one.
class MatchingOptions : public WindowTest {
protected:
    // Searches the whole widget tree under root and throws if no label is equal to the text.
    QCheckBox& option(const char* text) const {
        for (QCheckBox* candidate : root->findChildren<QCheckBox*>()) {
            if (candidate->text() == u8(text)) return *candidate;
        }
        throw std::logic_error(std::string("no check box ") + text);
    }
};

constexpr const char* CASE = "大文字と小文字を区別しない";
constexpr const char* WIDTH = "全角と半角を区別しない";
constexpr const char* KANA = "ひらがなとカタカナを区別しない";

TEST_F(MatchingOptions, StartOffAndAreNeverWrittenUntilChanged) {
    open_window();
    for (const char* text : {CASE, WIDTH, KANA}) EXPECT_FALSE(option(text).isChecked()) << text;
    write_file("d/a.txt", "報告\n");
    keyword_entry().setText(u8("報告"));
    folder_entry(0).setText(QString::fromStdString(docs_folder("d")));
    button("検索開始").click();
    wait_for_run_end();
    const std::optional<std::string> config = appdata.read("config.json");
    // The run itself writes config.json, so the file must exist for the next check to mean
    // anything; "ignore_" begins all three option keys.
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->find("ignore_"), std::string::npos) << *config;
}

TEST_F(MatchingOptions, AreTakenFromTheSettingsAndStoredWhenChanged) {
    appdata.put("config.json", R"({"ignore_case": true, "ignore_width": "yes", "zeta": 1})");
    open_window();
    EXPECT_TRUE(option(CASE).isChecked());
    EXPECT_FALSE(option(WIDTH).isChecked());  // only true turns an option on
    EXPECT_FALSE(option(KANA).isChecked());

    option(KANA).click();
    option(CASE).click();
    // A changed key keeps its place, a new one goes to the end, and the untouched "yes" is not
    // turned into a boolean.
    EXPECT_EQ(appdata.read("config.json"),
              "{\n  \"ignore_case\": false,\n  \"ignore_width\": \"yes\",\n  \"zeta\": 1,\n  \"ignore_kana\": true\n}");
}

TEST_F(MatchingOptions, TheRunSearchesWithTheCheckedOptions) {
    write_file("d/a.txt", "ＡＢＣの報告\nabc\n");
    open_window();
    keyword_entry().setText(u8("ABC"));
    folder_entry(0).setText(QString::fromStdString(docs_folder("d")));
    button("検索開始").click();
    wait_for_run_end();
    EXPECT_TRUE(probe().results().empty());

    option(WIDTH).click();
    option(CASE).click();
    button("検索開始").click();
    wait_for_run_end();
    ASSERT_EQ(probe().results().size(), 2u);
    EXPECT_EQ(probe().results()[0].location, "行1");
    // The preview shows the full-width letters of the file, not the folded ones that matched.
    EXPECT_EQ(probe().results()[0].preview, "ＡＢＣの報告 ");
}

TEST(HighlightUnderOptions, PicksOutTheOriginalCharactersOfEachPlace) {
    const QString text = QString::fromUtf8("ＡＢＣ と abc とｶﾞｲﾄﾞ");
    const QStringList keywords{QString::fromUtf8("abc"), QString::fromUtf8("ガイド")};
    using Ranges = std::vector<std::pair<int, int>>;
    // Each pair is a start and a length in UTF-16 units: "abc" begins at 6, after three letters, a
    // space, と and a space.
    EXPECT_EQ(highlight_ranges(text, keywords), (Ranges{{6, 3}}));
    // The three characters of ガイド match five half-width units from 11, since each voiced mark is a
    // unit of its own.
    EXPECT_EQ(highlight_ranges(text, keywords, MatchOptions{true, true, false}), (Ranges{{0, 3}, {6, 3}, {11, 5}}));
    // A keyword that would take half of a composed character is no place.
    EXPECT_TRUE(
        highlight_ranges(QString::fromUtf8("ｶﾞ"), {QString::fromUtf8("カ")}, MatchOptions{false, true, false}).empty());
    // Characters outside the Basic Multilingual Plane keep their two units.
    EXPECT_EQ(highlight_ranges(QString::fromUtf8("😀ＡＢ"), {QString::fromUtf8("ab")}, MatchOptions{true, true, false}),
              (Ranges{{2, 2}}));
}

}  // namespace
}  // namespace quorvane::testing_support
