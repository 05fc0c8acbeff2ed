// The matching options' check boxes: off unless the settings say true, stored when changed, and
// never written by a user who leaves them alone.
#include <QCheckBox>
#include <QPushButton>

#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

class MatchingOptions : public WindowTest {
protected:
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
    EXPECT_EQ(appdata.read("config.json"),
              "{\n  \"ignore_case\": false,\n  \"ignore_width\": \"yes\",\n  \"zeta\": 1,\n  \"ignore_kana\": true\n}");
}

}  // namespace
}  // namespace quorvane::testing_support
