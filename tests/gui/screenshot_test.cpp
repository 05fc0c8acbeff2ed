// Makes the README's screenshot of the window after a search (scripts/screenshot.sh runs it under
// Xvfb with QUORVANE_SCREENSHOT set to the PNG to write), and one of the settings window with a
// save dialog beside it (QUORVANE_SETTINGS_SCREENSHOT); skipped otherwise.
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <nlohmann/json.hpp>

#include "ui/qt_translation.hpp"
#include "ui/settings_window.hpp"
#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

// The sample documents lie under a short, fixed path, so the picture shows tidy paths.
class Screenshot : public WindowTest {
protected:
    const std::filesystem::path demo = std::filesystem::temp_directory_path() / "quorvane-demo";
    bool created = false;

    void put(const std::string& relative, const std::string& content) {
        std::filesystem::create_directories((demo / relative).parent_path());
        std::ofstream(demo / relative, std::ios::binary) << content;
    }
    void TearDown() override {
        WindowTest::TearDown();
        if (created) std::filesystem::remove_all(demo);
    }
};

TEST_F(Screenshot, WindowAfterASearch) {
    const QString target = qEnvironmentVariable("QUORVANE_SCREENSHOT");
    if (target.isEmpty()) GTEST_SKIP() << "set QUORVANE_SCREENSHOT to the PNG to write";

    ASSERT_FALSE(std::filesystem::exists(demo)) << demo << " is in the way";
    created = true;
    put("営業部/月次報告_2024年4月.txt",
        "4月の売上報告\n前年同月比で 12% 増加しました。\n詳細は添付の報告書を参照してください。\n");
    put("営業部/顧客リスト.csv", "会社名,担当,備考\n北星商事,佐藤,定例報告あり\n青葉工業,鈴木,\n");
    put("総務部/議事録/2024-04-08_定例会議.md",
        "# 定例会議 議事録\n\n- 各部から進捗の報告を受けた\n- 次回は報告書の書式を統一する\n");
    put("総務部/お知らせ.html", "<p>社内システム更新の<b>報告</b>は総務部まで。</p>\n");
    put("総務部/readme.txt", "no hits here\n");

    // The display panel comes from the settings; its picture is the program's icon, taken at its
    // largest size.
    const QString picture = QString::fromStdString(appdata.root() + "/picture.png");
    ASSERT_TRUE(QIcon(FileSearchApp::resource_path(u8(ICON_FILE_NAME))).pixmap(QSize(128, 128)).save(picture));
    const nlohmann::json display{{"display_text", "社内文書キーワード検索\n報告書・議事録をまとめて探せます"},
                                 {"display_font_family", "Noto Sans CJK JP"},
                                 {"display_font_size", 12},
                                 {"image_path", picture.toStdString()}};
    appdata.put("config.json", display.dump());
    open_window();
    folder_entry(0).setText(QString::fromStdString((demo / "営業部").string()));
    folder_entry(1).setText(QString::fromStdString((demo / "総務部").string()));
    keyword_entry().setText(u8("報告"));
    root->show();
    button("検索開始").click();
    wait_for_run_end();

    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(root->winId());
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(target, "PNG"));
}

// Lets the window system draw what is pending.
void settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

TEST_F(Screenshot, SettingsWindow) {
    const QString target = qEnvironmentVariable("QUORVANE_SETTINGS_SCREENSHOT");
    if (target.isEmpty()) GTEST_SKIP() << "set QUORVANE_SETTINGS_SCREENSHOT to the PNG to write";
    const auto translation = install_japanese_qt_translation();
    platform.families = QFontDatabase::families();
    appdata.put("config.json", R"({"display_text": "社内文書キーワード検索\n報告書・議事録をまとめて探せます",
                                   "display_font_family": "Noto Sans CJK JP", "display_font_size": 12})");
    open_window();
    const QString picture = QString::fromStdString(appdata.root() + "/picture.png");
    ASSERT_TRUE(QIcon(FileSearchApp::resource_path(u8(ICON_FILE_NAME))).pixmap(QSize(128, 128)).save(picture));
    root->show();
    button("設定").click();
    platform.open_file_answers = {picture};
    settings().select_image_button()->click();
    settle();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(settings().winId());
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(target, "PNG"));

    // Qt's own dialog, as the export shows it, with its texts translated.
    QFileDialog dialog(root.get(), u8("CSV出力先を指定"), QString::fromStdString(appdata.root()),
                       u8("CSVファイル (*.csv);;すべてのファイル (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    settle();
    QString dialog_target = target;
    dialog_target.replace(QStringLiteral(".png"), QStringLiteral("-dialog.png"));
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(dialog.winId()).save(dialog_target, "PNG"));
    if (translation) QCoreApplication::removeTranslator(translation.get());
}

}  // namespace
}  // namespace quorvane::testing_support
