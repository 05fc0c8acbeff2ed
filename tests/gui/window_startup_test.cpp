// The main window at start-up: defaults, the values taken from the settings file, texts and layout.
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "ui/history_combo.hpp"
#include "ui/result_table_model.hpp"
#include "ui/wrapping_label.hpp"
#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

// The texts of the widgets of a kind that the window shows (those it hides left out).
template <typename Widget>
QStringList texts_of(const QWidget& root) {
    // findChildren() searches the whole tree below the root, and the tests rely on the order it
    // returns. isHidden() concerns the widget itself, so a widget is not left out merely because
    // its parent is not on screen.
    QStringList texts;
    for (const Widget* widget : root.findChildren<Widget*>())
        if (!widget->isHidden()) texts << widget->text();
    return texts;
}

// Adds nothing to WindowTest but the suite name. Each test calls open_window() itself, because any
// settings, history or picture file must be in place before the window starts and reads it.
class WindowStartup : public WindowTest {};

TEST_F(WindowStartup, DefaultsWithoutASettingsFile) {
    open_window();
    EXPECT_EQ(root->windowTitle(), u8("Quorvane"));
    EXPECT_EQ(root->size(), QSize(1100, 650));
    // The streamed row number tells in a failure which of the five folder rows was filled.
    for (std::size_t row = 0; row < 5; ++row) EXPECT_EQ(folder_entry(row).text(), QString()) << row;
    EXPECT_EQ(keyword_entry().text(), QString());
    EXPECT_EQ(probe().last_keyword(), "");
    EXPECT_TRUE(mode_button("AND（すべて含む）").isChecked());
    EXPECT_FALSE(mode_button("OR（いずれか含む）").isChecked());
    EXPECT_EQ(probe().image_path(), QString());
    EXPECT_EQ(probe().display_text(), QString());
    EXPECT_EQ(probe().display_font_family(), u8("Meiryo"));
    EXPECT_EQ(probe().display_font_size(), 10);
    // The stored display text stays empty while its cell shows a placeholder. The two are checked
    // apart so that the placeholder never passes for a setting.
    EXPECT_EQ(display_text_cell().text(), u8("テキスト未設定"));
    EXPECT_EQ(probe().display_font().family(), u8("Meiryo"));
    EXPECT_EQ(probe().display_font().pointSize(), 10);
    EXPECT_EQ(probe().main_picture_cell().text(), u8("画像未設定"));
    EXPECT_FALSE(probe().searching());
    EXPECT_FALSE(probe().cancel_flag()->load());
    EXPECT_FALSE(button("中止").isEnabled());
    EXPECT_TRUE(button("検索開始").isEnabled());
    EXPECT_EQ(result_table().model()->rowCount(), 0);
    EXPECT_TRUE(probe().results().empty());
    EXPECT_EQ(probe().status().get(), u8(IDLE_STATUS_TEXT));
    EXPECT_EQ(history_combo().count(), 0);
    EXPECT_EQ(probe().settings_window(), nullptr);
    EXPECT_TRUE(platform.boxes.empty());
    // Start-up reads the settings and writes nothing.
    EXPECT_FALSE(appdata.read("config.json").has_value());
    // An empty optional means that the file does not exist, which is more than its being empty.
    EXPECT_FALSE(appdata.read("history.json").has_value());
}

TEST_F(WindowStartup, ShowsTheTextsOfTheLayout) {
    open_window();
    // The lists are compared with their order, so moving a button fails the test as surely as
    // renaming it. The five pairs at the front belong to the five folder rows.
    EXPECT_EQ(texts_of<QPushButton>(*root),
              QStringList({u8("参照"), u8("クリア"), u8("参照"), u8("クリア"), u8("参照"), u8("クリア"), u8("参照"),
                           u8("クリア"), u8("参照"), u8("クリア"), u8("検索開始"), u8("履歴クリア"), u8("設定"),
                           u8("前へ"), u8("次へ"), u8("中止"), u8("CSV出力"), u8("表示中の行をCSV出力"), u8("終了")}));
    // The count of files that could not be searched stays hidden until a run has some.
    const auto* problems_button = root->findChild<QPushButton*>(QStringLiteral("problems_button"));
    // Stops the test here if the button was renamed, since the next line dereferences the pointer.
    ASSERT_NE(problems_button, nullptr);
    EXPECT_TRUE(problems_button->isHidden());
    EXPECT_EQ(texts_of<QRadioButton>(*root), QStringList({u8("AND（すべて含む）"), u8("OR（いずれか含む）")}));
    QStringList groups;
    for (const QGroupBox* group : root->findChildren<QGroupBox*>()) groups << group->title();
    EXPECT_EQ(groups, QStringList({u8("検索対象フォルダ（最大5件）"), u8("検索条件")}));
    const QStringList labels = texts_of<QLabel>(*root);
    // Only the presence of these labels is checked, in no order, so labels whose text depends on
    // the state may stand among them.
    for (const char* text :
         {"フォルダ1:", "フォルダ2:", "フォルダ3:", "フォルダ4:", "フォルダ5:", "キーワード:", "履歴:",
          "複数キーワード時の条件:", "※複数のワードで検索する場合はワードの間にスペースを挿入"}) {
        EXPECT_TRUE(labels.contains(u8(text))) << text;
    }
}

TEST_F(WindowStartup, ResultTableHasTheSevenColumns) {
    open_window();
    const QStringList headings{u8("No"),           u8("ファイル名"),       u8("該当位置"),
                               u8("位置内の個数"), u8("ファイル内の個数"), u8("プレビュー"),
                               u8("ファイルパス")};
    const int widths[] = {50, 200, 120, 100, 120, 350, 400};
    // Must stop the test on another count, because the loop indexes both seven-entry lists by
    // column.
    ASSERT_EQ(result_table().model()->columnCount(), 7);
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(result_table().model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
        EXPECT_EQ(result_table().columnWidth(column), widths[column]) << column;
    }
    EXPECT_FALSE(result_table().verticalHeader()->isVisible());
}

TEST_F(WindowStartup, EntriesAreAsWideAsTheirCharacters) {
    open_window();
    const QList<QLineEdit*> edits = root->findChildren<QLineEdit*>();
    // The indexes used below depend on this count and order: 0 to 4 are folders, 5 is the keyword
    // and 6 the filter.
    ASSERT_EQ(edits.size(), 7);  // the five folders, the keyword, the result filter
    // Widths are measured in digits of the font in use, so the limits hold on machines with other
    // fonts. With a digit 7 pixels wide, a folder entry needs at least 420 pixels and the keyword
    // entry 280 to 419.
    const int digit = edits[0]->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int i = 0; i < 5; ++i) EXPECT_GE(edits[i]->width(), 60 * digit);
    EXPECT_GE(edits[5]->width(), 40 * digit);
    EXPECT_LT(edits[5]->width(), 60 * digit);
}

TEST_F(WindowStartup, TakesTheDisplaySettingsAndTheHistory) {
    // Inside the raw string the \n is a JSON escape of two characters; the settings reader turns
    // it into the real line feed that the checks below expect.
    appdata.put(
        "config.json",
        R"({"display_text": "二行の\n表示", "display_font_family": " Noto Sans CJK JP ", "display_font_size": 14,
                    "image_path": "/no/such/picture.png"})");
    appdata.put("history.json", R"(["新しい", "古い"])");
    open_window();
    EXPECT_EQ(probe().display_text(), u8("二行の\n表示"));
    EXPECT_EQ(display_text_cell().text(), u8("二行の\n表示"));
    EXPECT_EQ(probe().display_font_family(), u8(" Noto Sans CJK JP "));  // as stored
    EXPECT_EQ(probe().display_font().pointSize(), 14);
    EXPECT_EQ(probe().image_path(), u8("/no/such/picture.png"));
    EXPECT_EQ(probe().main_picture_cell().text(), u8("画像未設定"));  // a missing picture: no message
    EXPECT_TRUE(platform.boxes.empty());
    // The entries keep the order of the file, and none of them is preselected in the box.
    EXPECT_EQ(history_combo().entries(), QStringList({u8("新しい"), u8("古い")}));
    EXPECT_EQ(history_combo().shown_text(), QString());
}

TEST_F(WindowStartup, AnUnreadablePictureShowsTheErrorBox) {
    // This file exists but does not decode as an image, which is reported, whereas the path to a
    // missing file in the test above is passed over in silence.
    appdata.put("bad.png", "not a picture");
    appdata.put("config.json", "{\"image_path\": \"" + appdata.file("bad.png") + "\"}");
    ::testing::internal::CaptureStderr();
    // The picture is loaded while the window opens, so the capture of standard error has to
    // enclose this call.
    open_window();
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    // An assertion, because the lines below read the first box.
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].kind, "error");
    EXPECT_EQ(platform.boxes[0].title, u8("エラー"));
    // Only the fixed first line is compared; the detail after the line feed is left open.
    EXPECT_TRUE(platform.boxes[0].message.startsWith(u8("画像の読み込みに失敗しました。\n")));
    EXPECT_NE(diagnostics.find("load image"), std::string::npos);
    EXPECT_EQ(probe().main_picture_cell().text(), u8("画像未設定"));
}

TEST_F(WindowStartup, APictureIsScaledIntoTheBox) {
    QImage wide(360, 90, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    const QString path = QString::fromStdString(appdata.root() + "/wide.png");
    // If saving failed, the path would name a missing picture and the test would check the wrong
    // case.
    ASSERT_TRUE(wide.save(path));
    appdata.put("config.json", "{\"image_path\": \"" + path.toStdString() + "\"}");
    open_window();
    // The 4:1 shape is kept: 360 by 90 is halved to 180 by 45.
    EXPECT_EQ(probe().main_picture().size(), QSize(180, 45));
    EXPECT_EQ(probe().main_picture_cell().text(), QString());
    EXPECT_TRUE(platform.boxes.empty());
}

// One row of the table below: the settings file to start with, and the folder entries and font
// size expected from it. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct StartupCase {
    const char* name;
    const char* config;
    std::array<const char*, 5> folders;
    int font_size;
};

class WindowStartupSettings : public WindowTest, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(WindowStartupSettings, FillsFieldsAndSize) {
    // An empty config writes no file at all, which differs from writing an empty one.
    if (*GetParam().config != '\0') appdata.put("config.json", GetParam().config);
    // Holds no value when there is no file, so the comparison at the end catches a newly created
    // file as well as a changed one.
    const std::optional<std::string> before = appdata.read("config.json");
    open_window();
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(folder_entry(i).text(), u8(GetParam().folders[i])) << i;
    EXPECT_EQ(probe().display_font_size(), GetParam().font_size);
    EXPECT_EQ(appdata.read("config.json"), before);  // nothing written back
}

// Folders past the fifth are dropped, missing ones stay empty, and spaces around a name are kept.
// A folders value that is not a list counts as none. A size may be a number or text: 12.9 is cut
// to 12, full-width digits are read as 16, and "abc" falls back to 10. A file cut off in the
// middle, or one that starts with a byte order mark, gives the defaults, even though a folder can
// be read in its text.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowStartupSettings,
    ::testing::Values(StartupCase{"no_file", "", {"", "", "", "", ""}, 10},
                      StartupCase{"seven_folders",
                                  R"({"folders": ["1", "2", "3", "4", "5", "6", "7"]})",
                                  {"1", "2", "3", "4", "5"},
                                  10},
                      StartupCase{"two_folders", R"({"folders": ["/a", " /b "]})", {"/a", " /b ", "", "", ""}, 10},
                      StartupCase{"folders_as_text", R"({"folders": "/a"})", {"", "", "", "", ""}, 10},
                      StartupCase{"size_integer", R"({"display_font_size": 12})", {"", "", "", "", ""}, 12},
                      StartupCase{"size_text", R"({"display_font_size": "12"})", {"", "", "", "", ""}, 12},
                      StartupCase{"size_fraction", R"({"display_font_size": 12.9})", {"", "", "", "", ""}, 12},
                      StartupCase{"size_abc", R"({"display_font_size": "abc"})", {"", "", "", "", ""}, 10},
                      StartupCase{"size_full_width", R"({"display_font_size": "１６"})", {"", "", "", "", ""}, 16},
                      StartupCase{"broken_file", "{\"folders\": [\"/a\"", {"", "", "", "", ""}, 10},
                      StartupCase{"byte_order_mark", "\xEF\xBB\xBF{\"folders\": [\"/a\"]}", {"", "", "", "", ""}, 10}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane::testing_support
