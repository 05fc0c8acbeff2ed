// The settings window and the display panel: layout, opening once, the about box, storing the choices at the
// closing, choosing pictures (sizes, cancel, undecodable files) and how sizes are drawn.
#include <expat.h>
#include <mupdf/fitz/version.h>
#include <zipconf.h>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "ui/qt_translation.hpp"
#include "ui/settings_window.hpp"
#include "ui/wrapping_label.hpp"
#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

QStringList entries_of(const QComboBox& combo) {
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i) entries << combo.itemText(i);
    return entries;
}

// The widgets of kind T in the settings window: those of its first page, of its second, then the
// others (the tab widget keeps the page shown last among its children).
template <typename T>
QList<T*> in_page_order(QWidget& window) {
    // Found by its object name and used unchecked, so renaming it or having fewer than two pages
    // would crash the tests that call this.
    const auto* pages = window.findChild<QTabWidget*>(QStringLiteral("settings_pages"));
    QList<T*> widgets = pages->widget(0)->findChildren<T*>() + pages->widget(1)->findChildren<T*>();
    // Adds what lies outside the tab widget, such as the close button. Widgets of the tab widget
    // that belong to neither page are left out.
    for (T* widget : window.findChildren<T*>())
        if (!pages->isAncestorOf(widget)) widgets << widget;
    return widgets;
}

class SettingsWindowTest : public WindowTest {
protected:
    // A picture of `width` by `height` pixels under the temporary folder; returns its path.
    QString picture(int width, int height, const char* name) const {
        // A format without an alpha channel, so the same picture can be saved as JPEG as well as
        // PNG and BMP.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = QString::fromStdString(appdata.root() + "/" + name);
        // Qt picks the file format from the name's suffix.
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QString not_a_picture() const {
        const std::string path = appdata.root() + "/broken.png";
        // Starts like a PNG and then breaks off, so the file exists but cannot be decoded, which
        // is a different case from a missing file.
        std::ofstream(path, std::ios::binary) << "\x89PNG not really";
        return QString::fromStdString(path);
    }
    // Parsed into the ordered type because tests compare the order of the keys; without a stored
    // file the result is a null value.
    nlohmann::ordered_json stored() const {
        const std::optional<std::string> text = appdata.read("config.json");
        return text ? nlohmann::ordered_json::parse(*text) : nlohmann::ordered_json();
    }
    // Runs the deletions that closing a window leaves for the event loop.
    static void run_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(SettingsWindowTest, OpensLaidOutAndFilledFromTheWindowsValues) {
    appdata.put(
        "config.json",
        R"({"display_text": "一行目\n二行目", "display_font_family": "Not Installed", "display_font_size": 40})");
    // Duplicates, both letter cases, an accented letter and two characters that UTF-16 and code
    // point order sort differently, in no useful order.
    platform.families = {
        u8("b"), u8("Noto Sans CJK JP"), u8("DejaVu Sans"), u8("B"), u8("Noto Sans CJK JP"), u8("a"), u8("Ärial"),
        u8("Z"), u8("\U0001F600 Emoji"), u8("\uFF21 Wide")};
    open_window();
    root->show();
    probe().main_picture_cell().setText(u8("marker"));  // opening leaves the main image cell alone
    const std::optional<std::string> config_before = appdata.read("config.json");

    button("設定").click();
    SettingsWindow* window = probe().settings_window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), root.get());
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(window->windowTitle(), u8("画像・テキスト設定"));
    // Equal minimum and maximum sizes are what makes the window fixed.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());  // not resizable

    QStringList groups;
    for (const QGroupBox* group : in_page_order<QGroupBox>(*window)) groups << group->title();
    EXPECT_EQ(groups, QStringList({u8("画像設定"), u8("テキスト設定"), u8("検索するファイル形式")}));
    QStringList buttons;
    for (const QPushButton* button : in_page_order<QPushButton>(*window)) buttons << button->text();
    // One button from each page, then the two below the tabs that belong to no page.
    EXPECT_EQ(buttons, QStringList({u8("画像選択"), u8("キャッシュを消去"), u8("Quorvane について"), u8("閉じる")}));
    QStringList labels;
    for (const QLabel* label : in_page_order<QLabel>(*window)) labels << label->text();
    // The last label is the cache's size, whatever the cache holds now.
    ASSERT_EQ(labels.size(), 5);
    // Taken off the list here, so that the four labels with fixed texts can be compared exactly.
    EXPECT_TRUE(labels.takeLast().startsWith(u8("使用量: ")));
    EXPECT_EQ(labels, QStringList({u8("画像未設定"), u8("表示テキスト:"), u8("フォント:"), u8("サイズ:")}));
    EXPECT_EQ(settings().cache_box()->text(), u8("抽出テキストをキャッシュする"));
    EXPECT_TRUE(settings().cache_box()->isChecked());

    EXPECT_EQ(settings().image_label()->text(), u8("画像未設定"));
    EXPECT_EQ(settings().text_input()->toPlainText(), u8("一行目\n二行目"));
    // Unique, by code point: upper case first, U+FF21 before U+1F600 (UTF-16 order would not).
    EXPECT_EQ(entries_of(*settings().font_family_combo()),
              QStringList({u8("B"), u8("DejaVu Sans"), u8("Noto Sans CJK JP"), u8("Z"), u8("a"), u8("b"), u8("Ärial"),
                           u8("\uFF21 Wide"), u8("\U0001F600 Emoji")}));
    // A stored family that is not installed is kept as the edit text and not added to the list;
    // otherwise opening and closing the window would change the setting.
    EXPECT_EQ(settings().font_family_combo()->currentText(), u8("Not Installed"));
    EXPECT_EQ(probe().font_family_field().get(), u8("Not Installed"));
    QStringList sizes;
    for (int size = 8; size <= 32; ++size) sizes << QString::number(size);
    EXPECT_EQ(entries_of(*settings().font_size_combo()), sizes);
    // Likewise for the size: 40 is beyond the list's 32 but is still shown.
    EXPECT_EQ(settings().font_size_combo()->currentText(), u8("40"));
    EXPECT_EQ(probe().font_size_field().get(), u8("40"));
    EXPECT_TRUE(settings().font_family_combo()->isEditable());
    EXPECT_TRUE(settings().font_size_combo()->isEditable());

    const QPlainTextEdit& text_input = *settings().text_input();
    // The limits are multiples of a digit's width, so they hold whatever font the machine has.
    const int digit = text_input.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Room for 40 digits and the frame, but less than five digits more; the height below is
    // bounded the same way, between four and five lines.
    EXPECT_GE(text_input.width(), 40 * digit);
    EXPECT_LT(text_input.width(), 45 * digit);
    EXPECT_GE(text_input.height(), 4 * text_input.fontMetrics().lineSpacing());
    EXPECT_LT(text_input.height(), 5 * text_input.fontMetrics().lineSpacing());
    EXPECT_EQ(text_input.palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_GE(settings().font_family_combo()->width(), 20 * digit);
    EXPECT_GE(settings().font_size_combo()->width(), 5 * digit);
    EXPECT_LT(settings().font_size_combo()->width(), settings().font_family_combo()->width());

    EXPECT_EQ(probe().main_picture_cell().text(), u8("marker"));
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(appdata.read("config.json"), config_before);  // opening stores nothing
    EXPECT_TRUE(root->isEnabled());                         // modeless
}

// The cache's check box is stored at once, "cache" alone; unchecked, it is unchecked next time.
TEST_F(SettingsWindowTest, TheCacheBoxIsStoredAtOnce) {
    open_window();
    button("設定").click();
    ASSERT_NE(probe().settings_window(), nullptr);
    settings().cache_box()->click();
    // The exact text proves that no other setting is written along with the check box.
    EXPECT_EQ(appdata.read("config.json"), "{\n  \"cache\": false\n}");
    settings().close_button()->click();
    button("設定").click();
    ASSERT_NE(probe().settings_window(), nullptr);
    // A newly built window, so the state comes from what was stored and not from the old widget.
    EXPECT_FALSE(settings().cache_box()->isChecked());
}

TEST_F(SettingsWindowTest, ASecondPressRaisesTheWindowWithItsEdits) {
    open_window();
    root->show();
    button("設定").click();
    SettingsWindow* first = probe().settings_window();
    settings().text_input()->setPlainText(u8("未保存"));
    settings().font_family_combo()->setEditText(u8("Typed"));
    settings().font_size_combo()->setEditText(u8("17"));
    button("設定").click();
    // The same object, and the only one of its kind under the main window: the second press
    // neither rebuilds it nor fills its fields anew.
    EXPECT_EQ(probe().settings_window(), first);
    EXPECT_EQ(root->findChildren<SettingsWindow*>().size(), 1);
    EXPECT_EQ(settings().text_input()->toPlainText(), u8("未保存"));
    // The typed text reaches the bound field at once, without the window being closed.
    EXPECT_EQ(probe().font_family_field().get(), u8("Typed"));
    EXPECT_EQ(probe().font_size_field().get(), u8("17"));
    // Edits to the text and font fields stay unstored as long as the window is open.
    EXPECT_FALSE(appdata.read("config.json").has_value());
}

// What the user leaves in the three fields, and what the closing makes of it. The window
// starts from the stored family "Old" and size 14.
struct CloseCase {
    const char* name;
    const char* text;
    const char* family;
    const char* size;
    // What is stored: the typed text without the blanks at its two ends.
    const char* display_text;
    const char* display_family;
    // The stored size is the number typed, however odd; input that is no whole number leaves the
    // earlier 14.
    int display_size;
    // What the main window shows, which is the placeholder when the stored text is empty.
    const char* cell_text;
    // The point size in use, kept apart from the stored one: 0 and -5 are drawn at 10, and 500 at
    // 200.
    int drawn_size;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the struct's raw bytes.
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class ClosingSettings : public SettingsWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingSettings, StoresAndShowsTheChoices) {
    const CloseCase& c = GetParam();
    // The folders and the unknown key "extra" are not the settings window's own; they are here to
    // show that closing keeps them.
    appdata.put("config.json", R"({"folders": ["/a", "", "", "", ""], "extra": [1, 2], "display_font_size": 14,
                  "display_font_family": "Old"})");
    open_window();
    button("設定").click();
    settings().text_input()->setPlainText(u8(c.text));
    settings().font_family_combo()->setEditText(u8(c.family));
    settings().font_size_combo()->setEditText(u8(c.size));
    // A QPointer turns null when its object is deleted, so the deletion can be checked without
    // touching a dangling pointer.
    QPointer<SettingsWindow> window = probe().settings_window();
    settings().close_button()->click();

    // The main window forgets the settings window as soon as it closes, while the object itself
    // lives on, hidden, until the deferred deletion has run.
    EXPECT_EQ(probe().settings_window(), nullptr);
    EXPECT_EQ(probe().settings_text_input(), nullptr);
    EXPECT_FALSE(window->isVisible());
    run_deferred_deletes();
    EXPECT_TRUE(window.isNull());

    EXPECT_EQ(probe().display_text(), u8(c.display_text));
    EXPECT_EQ(probe().display_font_family(), u8(c.display_family));
    EXPECT_EQ(probe().display_font_size(), c.display_size);
    EXPECT_EQ(display_text_cell().text(), u8(c.cell_text));
    EXPECT_EQ(probe().display_font().family(), u8(c.display_family));
    EXPECT_EQ(probe().display_font().pointSize(), c.drawn_size);
    EXPECT_EQ(display_text_cell().font().pointSize(), c.drawn_size);

    const nlohmann::ordered_json document = stored();
    std::vector<std::string> keys;
    for (const auto& item : document.items()) keys.push_back(item.key());
    // Keys that were in the file keep their places and the new ones go to the end. The comparison
    // is by position, so a rewrite from scratch would fail it.
    EXPECT_EQ(keys, (std::vector<std::string>{"folders", "extra", "display_font_size", "display_font_family",
                                              "display_text", "image_path"}));
    EXPECT_EQ(document["extra"], nlohmann::ordered_json::parse("[1, 2]"));
    EXPECT_EQ(document["display_text"], c.display_text);
    EXPECT_EQ(document["display_font_family"], c.display_family);
    EXPECT_EQ(document["display_font_size"], c.display_size);
    EXPECT_EQ(document["image_path"], "");
    EXPECT_EQ(probe().main_picture_cell().text(), u8("画像未設定"));
    EXPECT_TRUE(platform.boxes.empty());
}

// The text loses blanks only at its ends: the space before "二行目" stays because it lies inside.
// Sizes accept full-width digits, a sign and surrounding blanks ("１６" gives 16, " +12 " gives 12),
// while "abc" and "12.5" keep the stored 14. An empty family keeps the old one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingSettings,
    ::testing::Values(CloseCase{"whitespace_only_text", " \n\u3000\t\n ", "Old", "14", "", "Old", 14, "テキスト未設定",
                                14},
                      CloseCase{"two_lines_trimmed", "\n  一行目\n 二行目\u3000\n", "Old", "14", "一行目\n 二行目",
                                "Old", 14, "一行目\n 二行目", 14},
                      CloseCase{"full_width_size", "t", "Old", "１６", "t", "Old", 16, "t", 16},
                      CloseCase{"signed_size_with_spaces", "t", "Old", " +12 ", "t", "Old", 12, "t", 12},
                      CloseCase{"negative_size_stored_as_typed", "t", "Old", "-5", "t", "Old", -5, "t", 10},
                      CloseCase{"zero_size_stored_as_typed", "t", "Old", "0", "t", "Old", 0, "t", 10},
                      CloseCase{"huge_size_stored_drawn_smaller", "t", "Old", "500", "t", "Old", 500, "t", 200},
                      CloseCase{"size_abc_keeps_the_size", "t", "Old", "abc", "t", "Old", 14, "t", 14},
                      CloseCase{"size_fraction_keeps_the_size", "t", "Old", "12.5", "t", "Old", 14, "t", 14},
                      CloseCase{"typed_family_trimmed", "t", "\u3000 Quorvane Test Font  ", "14", "t",
                                "Quorvane Test Font", 14, "t", 14},
                      CloseCase{"empty_family_keeps_the_family", "t", " \t", "14", "t", "Old", 14, "t", 14}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsWindowTest, TheCloseBoxAndTheButtonBothStore) {
    open_window();
    root->show();
    button("設定").click();
    settings().text_input()->setPlainText(u8("閉じるボタン"));
    settings().close_button()->click();
    EXPECT_EQ(probe().settings_window(), nullptr);
    // Read before the second opening, so this value can come only from the close button.
    EXPECT_EQ(stored()["display_text"], "閉じるボタン");
    run_deferred_deletes();

    button("設定").click();
    EXPECT_EQ(settings().text_input()->toPlainText(), u8("閉じるボタン"));  // filled anew
    settings().text_input()->setPlainText(u8("閉じるボックス"));
    QPointer<SettingsWindow> window = probe().settings_window();
    // The other way out of the window, without the button's click. Both must store, forget and
    // delete the window alike.
    EXPECT_TRUE(window->close());  // the close box asks the window to close
    EXPECT_EQ(probe().settings_window(), nullptr);
    EXPECT_EQ(stored()["display_text"], "閉じるボックス");
    EXPECT_EQ(display_text_cell().text(), u8("閉じるボックス"));
    run_deferred_deletes();
    EXPECT_TRUE(window.isNull());
}

TEST_F(SettingsWindowTest, ChoosingPicturesStoresAtOnceAndShowsBothCells) {
    open_window();
    root->show();
    button("設定").click();
    // Scaled by 180 / 800 to fit the 180 pixel square, which gives 90 by 180.
    const QString tall = picture(400, 800, "tall.png");
    const QString small = picture(100, 50, "small.jpg");
    // Answers are taken in order, one for each dialog opened.
    platform.open_file_answers = {tall, small};

    settings().select_image_button()->click();
    ASSERT_EQ(platform.open_file_requests.size(), 1u);
    const FileDialogRequest& dialog = platform.open_file_requests[0];
    EXPECT_EQ(dialog.parent, probe().settings_window());
    EXPECT_EQ(dialog.title, u8("画像ファイルを選択"));
    EXPECT_EQ(dialog.filters, (std::vector<FileFilter>{{u8("画像ファイル"), u8("*.png;*.jpg;*.jpeg;*.bmp;*.gif")},
                                                       {u8("すべてのファイル"), u8("*.*")}}));
    EXPECT_EQ(probe().image_path(), tall);
    // Choosing a picture stores the path alone; text, family and size wait for the closing.
    EXPECT_EQ(appdata.read("config.json"), "{\n  \"image_path\": \"" + tall.toStdString() + "\"\n}");
    EXPECT_EQ(probe().main_picture().size(), QSize(90, 180));
    EXPECT_EQ(probe().settings_picture().size(), QSize(90, 180));
    EXPECT_EQ(settings().image_label()->pixmap().size(), QSize(90, 180));
    // The picture takes the placeholder's place in each cell, so both texts become empty.
    EXPECT_EQ(probe().main_picture_cell().text(), QString());
    EXPECT_EQ(settings().image_label()->text(), QString());

    settings().select_image_button()->click();
    EXPECT_EQ(probe().main_picture().size(), QSize(100, 50));  // never enlarged
    EXPECT_EQ(probe().settings_picture().size(), QSize(100, 50));
    EXPECT_EQ(stored()["image_path"], small.toStdString());
    EXPECT_TRUE(platform.boxes.empty());

    // Closed by its close box, the window stores the picture once more with the rest.
    settings().close();
    EXPECT_EQ(stored()["image_path"], small.toStdString());
    // Nobody chose this family: closing writes the default along with the rest.
    EXPECT_EQ(stored()["display_font_family"], "Meiryo");
    EXPECT_EQ(probe().main_picture().size(), QSize(100, 50));

    // Opened again, the settings cell shows the stored picture.
    run_deferred_deletes();
    button("設定").click();
    EXPECT_EQ(probe().settings_picture().size(), QSize(100, 50));
}

// The four formats of the picture filter, each scaled into 180 by 180 and never enlarged.
struct FormatCase {
    const char* name;
    // The suffix matters, since the helper that writes the picture saves in the format it names.
    const char* file_name;
    QSize size;  // written by Qt; an empty size takes `bytes` instead
    // A std::string because the GIF's bytes contain zeros, at which a C string would end.
    std::string bytes;
    QSize shown;
};

// Keeps the picture bytes out of the test's messages by printing the name alone.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class PictureFormats : public SettingsWindowTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PictureFormats, AreDecodedAndScaled) {
    const FormatCase& c = GetParam();
    QString path;
    // A default QSize counts as empty, which selects the cases that bring their own bytes.
    if (c.size.isEmpty()) {
        path = QString::fromStdString(appdata.root() + "/" + c.file_name);
        std::ofstream(path.toStdString(), std::ios::binary) << c.bytes;
    } else {
        path = picture(c.size.width(), c.size.height(), c.file_name);
    }
    open_window();
    button("設定").click();
    platform.open_file_answers = {path};
    settings().select_image_button()->click();
    EXPECT_TRUE(platform.boxes.empty());
    // Both cells scale by the same rule, so one expected size serves for the two.
    EXPECT_EQ(probe().main_picture().size(), c.shown);
    EXPECT_EQ(probe().settings_picture().size(), c.shown);
}

// A GIF of one white pixel, as small as the format allows (Qt reads GIF but does not write it).
const std::string ONE_PIXEL_GIF(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00"
    "\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
    43);

// The longer side becomes 180 and the other follows: 400 by 200 is scaled by 0.45 to 180 by 90,
// and 50 by 300 by 0.6 to 30 by 180. The two smaller pictures keep their size.
INSTANTIATE_TEST_SUITE_P(Cases, PictureFormats,
                         ::testing::Values(FormatCase{"png_wide", "wide.png", {400, 200}, "", {180, 90}},
                                           FormatCase{"jpeg_small", "small.jpeg", {100, 50}, "", {100, 50}},
                                           FormatCase{"bmp_tall", "tall.bmp", {50, 300}, "", {30, 180}},
                                           FormatCase{"gif_one_pixel", "dot.gif", {}, ONE_PIXEL_GIF, {1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsWindowTest, CancellingTheDialogChangesNothingAndRaisesTheWindow) {
    open_window();
    root->show();
    button("設定").click();
    // Puts the main window in front first; otherwise the settings window could be active at the
    // end without having been raised.
    root->activateWindow();
    QApplication::processEvents();
    // The last check needs a platform that really activates windows, so the test stops here if
    // this one does not.
    ASSERT_EQ(QApplication::activeWindow(), root.get());
    // An empty path is how a cancelled dialog answers.
    platform.open_file_answers = {QString()};
    settings().select_image_button()->click();
    QApplication::processEvents();
    EXPECT_EQ(platform.open_file_requests.size(), 1u);
    EXPECT_FALSE(appdata.read("config.json").has_value());
    EXPECT_EQ(probe().image_path(), QString());
    EXPECT_EQ(settings().image_label()->text(), u8("画像未設定"));
    EXPECT_EQ(probe().main_picture_cell().text(), u8("画像未設定"));
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(QApplication::activeWindow(), probe().settings_window());
}

TEST_F(SettingsWindowTest, AnUndecodableFileGivesTheBoxForEachCellAndIsStored) {
    open_window();
    root->show();
    button("設定").click();
    const QString good = picture(100, 50, "good.png");
    const QString bad = not_a_picture();
    // The good picture comes first, so that there is something in both cells for the bad one to
    // leave in place.
    platform.open_file_answers = {good, bad};
    settings().select_image_button()->click();
    ASSERT_TRUE(platform.boxes.empty());

    ::testing::internal::CaptureStderr();
    // Each cell decodes the file for itself, so this one choice gives two boxes and two lines on
    // stderr, which is captured to count them.
    settings().select_image_button()->click();
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(platform.boxes.size(), 2u);
    for (const ShownBox& box : platform.boxes) {
        EXPECT_EQ(box.kind, "error");
        EXPECT_EQ(box.title, u8("エラー"));
        EXPECT_TRUE(box.message.startsWith(u8("画像の読み込みに失敗しました。\n"))) << box.message.toStdString();
        // Something has to follow the fixed first line, so the box also gives a detail.
        EXPECT_GT(box.message.size(), u8("画像の読み込みに失敗しました。\n").size());
    }
    // First for the main cell, then for the settings cell.
    EXPECT_EQ(platform.box_parents, (std::vector<QWidget*>{root.get(), probe().settings_window()}));
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 2) << diagnostics;
    EXPECT_NE(diagnostics.find("load image"), std::string::npos);
    // Both cells keep what they showed; the path is stored all the same.
    EXPECT_EQ(probe().main_picture().size(), QSize(100, 50));
    EXPECT_EQ(probe().main_picture_cell().pixmap().size(), QSize(100, 50));
    EXPECT_EQ(settings().image_label()->pixmap().size(), QSize(100, 50));
    EXPECT_EQ(probe().image_path(), bad);
    EXPECT_EQ(stored()["image_path"], bad.toStdString());

    // The closing decodes it again for the main cell, and so does the next opening for its own.
    ::testing::internal::CaptureStderr();
    settings().close_button()->click();
    run_deferred_deletes();
    button("設定").click();
    ::testing::internal::GetCapturedStderr();
    // Two more than before: the third belongs to the main window at the closing, the fourth to the
    // newly opened settings window.
    EXPECT_EQ(platform.boxes.size(), 4u);
    EXPECT_EQ(platform.box_parents[2], root.get());
    EXPECT_EQ(platform.box_parents[3], probe().settings_window());
    // The new window has no earlier picture to keep, so a failed decode leaves its placeholder.
    EXPECT_EQ(settings().image_label()->text(), u8("画像未設定"));
}

TEST_F(SettingsWindowTest, APictureThatHasGoneShowsThePlaceholderSilently) {
    const QString path = picture(100, 50, "gone.png");
    appdata.put("config.json", "{\"image_path\": \"" + path.toStdString() + "\"}");
    open_window();
    EXPECT_EQ(probe().main_picture().size(), QSize(100, 50));
    // Removed after the main window has loaded it, so that the settings window is the first to
    // miss it.
    std::filesystem::remove(path.toStdString());
    button("設定").click();
    EXPECT_EQ(settings().image_label()->text(), u8("画像未設定"));
    EXPECT_TRUE(probe().settings_picture().isNull());
    settings().close_button()->click();
    EXPECT_EQ(probe().main_picture_cell().text(), u8("画像未設定"));
    // The closing loads the main cell again, and the picture that was still showing gives way to
    // the placeholder.
    EXPECT_TRUE(probe().main_picture().isNull());
    // A missing file is passed over without a box, unlike one that exists but cannot be decoded.
    EXPECT_TRUE(platform.boxes.empty());
    EXPECT_EQ(stored()["image_path"], path.toStdString());  // the path stays
}

TEST_F(SettingsWindowTest, ClosingTheMainWindowDropsUnsavedEditsButNotThePicture) {
    open_window();
    root->show();
    button("設定").click();
    const QString path = picture(20, 20, "p.png");
    platform.open_file_answers = {path};
    settings().select_image_button()->click();
    settings().text_input()->setPlainText(u8("未保存"));
    settings().font_size_combo()->setEditText(u8("30"));
    // The application object goes before the widgets, and the settings window is still open as a
    // child of root when root is destroyed.
    app.reset();
    root.reset();  // takes the settings window with it, without storing its fields
    // The path was stored when the picture was chosen; the text and the size 30 were waiting for a
    // closing that did not come.
    EXPECT_EQ(appdata.read("config.json"), "{\n  \"image_path\": \"" + path.toStdString() + "\"\n}");
}

// "Quorvane について" shows the program's version, the versions of the libraries that shape the
// results (Qt's as loaded) and the licence, over the settings window, and changes nothing.
TEST_F(SettingsWindowTest, AboutShowsTheVersionsAndTheLicence) {
    open_window();
    root->show();
    button("設定").click();
    settings().about_button()->click();
    ASSERT_EQ(platform.boxes.size(), 1u);
    EXPECT_EQ(platform.boxes[0].kind, "information");
    EXPECT_EQ(platform.boxes[0].title, u8("Quorvane について"));
    EXPECT_EQ(platform.box_parents[0], &settings());
    const QStringList lines = platform.boxes[0].message.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], u8("Quorvane ") + u8(QUORVANE_PROJECT_VERSION));
    EXPECT_EQ(lines[1], QString());
    // FZ_VERSION and LIBZIP_VERSION are string literals joined to the text at compile time, so
    // they tell the headers' versions.
    EXPECT_EQ(lines[2], u8("MuPDF " FZ_VERSION));
    EXPECT_EQ(lines[3], u8("libzip " LIBZIP_VERSION));
    // Expat gives its version as three numbers, so the text is put together here.
    EXPECT_EQ(lines[4], u8("expat %1.%2.%3").arg(XML_MAJOR_VERSION).arg(XML_MINOR_VERSION).arg(XML_MICRO_VERSION));
    // qVersion() tells the version of the Qt library loaded at run time, which can differ from the
    // one compiled against.
    EXPECT_EQ(lines[5], u8("Qt ") + u8(qVersion()));
    EXPECT_TRUE(platform.boxes[0].message.contains(u8("AGPL-3.0-or-later")));
    EXPECT_NE(probe().settings_window(), nullptr);  // the settings window stays open
    EXPECT_FALSE(appdata.read("config.json").has_value());
}

TEST_F(SettingsWindowTest, QuittingWithTheSettingsWindowOpenEndsTheProgram) {
    open_window();
    root->show();
    button("設定").click();
    settings().text_input()->setPlainText(u8("未保存"));
    QPushButton* quit_button = nullptr;
    // Searched by its text through all descendants of root, which include the buttons of the open
    // settings window.
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == u8("終了")) quit_button = button;
    }
    ASSERT_NE(quit_button, nullptr);
    // The GUI loop as main runs it: "終了" must end it although the settings window is open.
    QTimer::singleShot(0, quit_button, &QPushButton::click);
    // Its exit code 1 tells this way out from a normal quit, which returns 0.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });  // a loop that never ends
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(appdata.read("config.json").has_value());  // nothing stored on the way out
}

TEST_F(SettingsWindowTest, AHugeTextDoesNotPushTheWindowOffTheScreen) {
    // A size of 5000 is far beyond the list but can stand in the file, and then reaches the window
    // without passing through the settings fields.
    appdata.put("config.json", R"({"display_text": "大きな文字で書いた長い表示テキスト", "display_font_size": 5000})");
    open_window();
    root->show();
    EXPECT_EQ(probe().display_font_size(), 5000);  // as stored
    // The limit applies to drawing alone; the stored 5000 above is left as it is.
    EXPECT_EQ(probe().display_font().pointSize(), 200);
    QApplication::processEvents();
    EXPECT_LE(root->minimumSizeHint().height(), 650) << root->minimumSizeHint().height();
    // The display text must neither enlarge the window's 1100 by 650 pixels nor, as the next check
    // shows, use up the table's height.
    EXPECT_EQ(root->size(), QSize(1100, 650));
    EXPECT_GT(result_table().height(), 0) << result_table().height();  // the table keeps some room
}

TEST_F(SettingsWindowTest, TheDisplayGroupsOpenFirstAndTheSearchOptionsWaitOnTheirOwnPage) {
    // A picture as tall as the cell allows and a text at the largest size of the list: the
    // window at its tallest.
    const QString path = QString::fromStdString(appdata.root() + "/tall.png");
    QImage tall(180, 180, QImage::Format_RGB32);
    tall.fill(Qt::darkGreen);
    ASSERT_TRUE(tall.save(path));
    // Built as JSON rather than by joining strings, so a path with special characters is escaped
    // correctly.
    const nlohmann::json stored{{"image_path", path.toStdString()}, {"display_font_size", 32}};
    appdata.put("config.json", stored.dump());
    open_window();
    root->show();
    button("設定").click();
    SettingsWindow* window = probe().settings_window();
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();

    auto* pages = window->findChild<QTabWidget*>(QStringLiteral("settings_pages"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), u8("表示"));
    EXPECT_EQ(pages->tabText(1), u8("検索"));
    // The display page is in front at the opening, although the page shown last may come last
    // among the tab widget's children.
    EXPECT_EQ(pages->currentIndex(), 0);
    // Asks one page at a time, so a group that moved to the other page would be noticed.
    const auto titles_on = [](QWidget* page) {
        QStringList titles;
        for (const QGroupBox* group : page->findChildren<QGroupBox*>()) titles << group->title();
        return titles;
    };
    EXPECT_EQ(titles_on(pages->widget(0)), QStringList({u8("画像設定"), u8("テキスト設定")}));
    EXPECT_EQ(titles_on(pages->widget(1)), QStringList({u8("検索するファイル形式")}));
    // The cache box is on the page that is not shown yet; it becomes visible after the switch
    // below.
    EXPECT_TRUE(pages->widget(1)->isAncestorOf(settings().cache_box()));
    EXPECT_TRUE(settings().image_label()->isVisible());
    // Its size follows its content, and that fits a 1366×768 screen with a task bar.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    // The frame geometry includes the title bar, and 700 leaves 68 of the 768 pixels for a task
    // bar.
    EXPECT_LE(window->frameGeometry().height(), 700) << window->frameGeometry().height();
    EXPECT_LE(window->frameGeometry().width(), 1366);

    pages->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(settings().cache_box()->isVisible());
    // Switching pages must leave the size fixed, even if the new page has other needs.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
}

TEST(SettingsWindowLists, FamiliesAreUniqueInCodePointOrder) {
    EXPECT_EQ(sorted_unique_families({}), QStringList());
    // "A" (U+0041) comes before "a" (U+0061), and the repeated "b" appears once.
    EXPECT_EQ(sorted_unique_families({u8("b"), u8("a"), u8("b"), u8("A")}), QStringList({u8("A"), u8("a"), u8("b")}));
    // Both ends are included: 8 to 32 makes 32 - 8 + 1 = 25 entries.
    EXPECT_EQ(font_size_entries().size(), 25);
    EXPECT_EQ(font_size_entries().front(), u8("8"));
    EXPECT_EQ(font_size_entries().back(), u8("32"));
}

TEST(QtTranslation, QtsOwnTextsSpeakJapanese) {
    // The caller owns the translator, and the translation lasts only as long as this pointer is
    // held.
    std::unique_ptr<QTranslator> translator = install_japanese_qt_translation();
    ASSERT_NE(translator, nullptr) << "qtbase_ja is missing (Debian package qt6-translations-l10n)";
    // Looked up by context and source text, as Qt does for the buttons of its own dialogs.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u8("キャンセル"));
    // Taken out again so that later tests in the same process see Qt's untranslated texts.
    QCoreApplication::removeTranslator(translator.get());
}

}  // namespace
}  // namespace quorvane::testing_support
