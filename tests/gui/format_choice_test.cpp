// The formats a run collects, chosen in the settings window: the default choice, storing a
// change at once, the last format kept, and the run following the choice.
#include <QCheckBox>
#include <QPushButton>
#include <nlohmann/json.hpp>

#include "ui/settings_window.hpp"
#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

// Checks that the format boxes, the "formats" key of config.json and the files a run collects
// agree. The stored choice is read when the window opens, a box click writes the new list at once,
// and the next run follows it. The helpers reach the boxes through settings(), so a test clicks 設定
// before using them. Runs are judged by the file counts in the final status text.
class FormatChoice : public WindowTest {
protected:
    // Throws when no label matches, so a missing box fails the test by name instead of through a
    // null pointer.
    QCheckBox& format_box(const char* label) const {
        for (const FormatBox& format : settings().format_boxes())
            if (format.box->text() == u8(label)) return *format.box;
        throw std::logic_error(std::string("no format box ") + label);
    }
    // Keeps the order of the boxes, so comparing the list checks their order too.
    QStringList checked_boxes() const {
        QStringList checked;
        for (const FormatBox& format : settings().format_boxes())
            if (format.box->isChecked()) checked << format.box->text();
        return checked;
    }
    // The ordered type keeps the keys as they stand in the file; value() throws if there is no
    // file yet.
    nlohmann::ordered_json stored() const { return nlohmann::ordered_json::parse(appdata.read("config.json").value()); }
    // Searches docs/d for "abc" and gives the final status.
    QString search_docs() {
        keyword_entry().setText(u8("abc"));
        folder_entry(0).setText(QString::fromStdString(docs_folder("d")));
        button("検索開始").click();
        wait_for_run_end();
        return probe().status().get();
    }
};

TEST_F(FormatChoice, TheDefaultChoiceIsCheckedAndNothingIsStoredUntilABoxChanges) {
    open_window();
    button("設定").click();
    QStringList labels;
    for (const FormatBox& format : settings().format_boxes()) labels << format.box->text();
    const QStringList original =
        HAS_PPTX ? QStringList{"PDF", "DOCX", "XLSX", "PPTX", "CSV", "TXT", "MD", "HTML", "HTM", "XML"}
                 : QStringList{"PDF", "DOCX", "XLSX", "CSV", "TXT", "MD", "HTML", "HTM", "XML"};
    // The six formats after the original ones are offered but start unchecked.
    EXPECT_EQ(labels, original + QStringList({"ODT", "ODS", "ODP", "XLS", "DOC", "PPT"}));
    EXPECT_EQ(checked_boxes(), original);
    for (const FormatBox& format : settings().format_boxes()) EXPECT_TRUE(format.box->isEnabled());
    settings().close_button()->click();
    const std::optional<std::string> config = appdata.read("config.json");
    // Closing may write other settings, so a file is allowed here as long as it has no "formats"
    // key.
    EXPECT_TRUE(!config || config->find("formats") == std::string::npos) << config.value_or("");
}

TEST_F(FormatChoice, AChangeIsStoredAtOnceAndTheRunCollectsTheChosenFormats) {
    write_file("d/a.txt", "abc\n");
    write_file("d/b.md", "abc\n");
    write_file("d/sub/c.csv", "abc\n");
    appdata.put("config.json", R"({"zeta": 1})");
    open_window();
    // All three files count, the one in the subfolder included.
    EXPECT_EQ(search_docs(), u8("検索完了: 3 ファイル中 3 ファイルにヒット"));

    button("設定").click();
    format_box("MD").click();
    format_box("ODT").click();
    // Written at once, in the order of the boxes; the other keys kept.
    const nlohmann::ordered_json config = stored();
    EXPECT_EQ(config["zeta"], 1);
    EXPECT_EQ(config["formats"],
              HAS_PPTX
                  ? nlohmann::ordered_json({"pdf", "docx", "xlsx", "pptx", "csv", "txt", "html", "htm", "xml", "odt"})
                  : nlohmann::ordered_json({"pdf", "docx", "xlsx", "csv", "txt", "html", "htm", "xml", "odt"}));
    // b.md is no longer collected and the folder has no ODT file, so three files become two.
    EXPECT_EQ(search_docs(), u8("検索完了: 2 ファイル中 2 ファイルにヒット"));

    // The closing stores the display settings beside the choice and leaves it as it is.
    settings().close_button()->click();
    EXPECT_EQ(stored()["formats"], config["formats"]);
}

TEST_F(FormatChoice, TheStoredChoiceIsTakenAndTheLastFormatCannotBeUnchecked) {
    write_file("d/a.txt", "abc\n");
    write_file("d/b.md", "abc\n");
    // "rtf" has no box, so it is passed over and "md" alone remains.
    appdata.put("config.json", R"({"formats": ["md", "rtf"]})");
    open_window();
    // a.txt holds the keyword too, but it is not collected and so is missing from both counts.
    EXPECT_EQ(search_docs(), u8("検索完了: 1 ファイル中 1 ファイルにヒット"));
    button("設定").click();
    EXPECT_EQ(checked_boxes(), QStringList{"MD"});
    EXPECT_FALSE(format_box("MD").isEnabled());  // the only one checked
    // With a second format checked, MD may be unchecked again; unchecking it then locks TXT in
    // turn.
    format_box("TXT").click();
    EXPECT_TRUE(format_box("MD").isEnabled());
    format_box("MD").click();
    EXPECT_EQ(checked_boxes(), QStringList{"TXT"});
    EXPECT_FALSE(format_box("TXT").isEnabled());
    // The list is written from the boxes, so the unknown "rtf" is gone from the file as well.
    EXPECT_EQ(stored()["formats"], nlohmann::ordered_json({"txt"}));
}

TEST_F(FormatChoice, AMalformedOrEmptyChoiceIsTheDefaultOne) {
    write_file("d/a.txt", "abc\n");
    write_file("d/b.md", "abc\n");
    // Not a list, a list with a non-string, an empty list, and a list of unknown names only. One
    // bad element rejects the whole list: had "md" been kept from the second, the status would
    // count 1 file, not 2.
    for (const char* stored :
         {R"({"formats": "md"})", R"({"formats": ["md", 1]})", R"({"formats": []})", R"({"formats": ["rtf"]})"}) {
        // The choice is read at opening, so each value needs a new app and root; the old app is
        // released before its root is replaced.
        app.reset();
        root = std::make_unique<QWidget>();
        appdata.put("config.json", stored);
        open_window();
        EXPECT_EQ(search_docs(), u8("検索完了: 2 ファイル中 2 ファイルにヒット")) << stored;
    }
}

}  // namespace
}  // namespace quorvane::testing_support
