// Text values bound to widgets: each side follows the other, whitespace and all.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "ui/text_var.hpp"

namespace quorvane {
namespace {

// Decodes the literal as UTF-8, so the Japanese text compares as real characters.
QString u8(const char* text) { return QString::fromUtf8(text); }

TEST(TextVarBinding, AnEntryShowsTheValueAndTypingSetsIt) {
    TextVar var(u8("初めの値"));
    QLineEdit edit;
    bind_line_edit(var, edit);
    EXPECT_EQ(edit.text(), u8("初めの値"));

    var.set(u8(" \u3000\t 報告 "));
    EXPECT_EQ(edit.text(), u8(" \u3000\t 報告 "));

    // Connected after the first set, so the list holds only what the two edits below cause.
    QStringList changes;
    QObject::connect(&var, &TextVar::changed, [&changes](const QString& value) { changes << value; });
    edit.setText(u8("  報告\u3000会議  "));
    EXPECT_EQ(var.get(), u8("  報告\u3000会議  "));
    edit.clear();
    // QString equality treats null and empty as the same, so this checks for empty text, not for a
    // null string.
    EXPECT_EQ(var.get(), QString());
    EXPECT_EQ(changes, QStringList({u8("  報告\u3000会議  "), QString()}));  // once per edit
}

TEST(TextVarBinding, AnEditableDropDownShowsTheValueAndTypingSetsIt) {
    TextVar var(u8("Old"));
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({u8("8"), u8("9")});
    // Adding items to an empty combo selects the first, so it shows "8" until binding puts "Old"
    // there, a text that is not in the list.
    bind_editable_combo(var, combo);
    EXPECT_EQ(combo.currentText(), u8("Old"));
    combo.setEditText(u8("\u3000 Typed "));
    EXPECT_EQ(var.get(), u8("\u3000 Typed "));
    // Picking from the list must reach the value just as typing does: index 1 is "9".
    combo.setCurrentIndex(1);
    EXPECT_EQ(var.get(), u8("9"));
    var.set(u8("17"));
    EXPECT_EQ(combo.currentText(), u8("17"));
}

TEST(TextVarBinding, RadioButtonsFollowTheValueAndClickingSetsIt) {
    TextVar var(u8("AND"));
    // Declared before the buttons so that it is destroyed after them; a parent destroyed first
    // would delete its children, which live on the stack here. Sharing a parent also makes the
    // buttons exclusive.
    QWidget group;
    QRadioButton all(&group);
    QRadioButton any(&group);
    bind_radio_button(var, all, u8("AND"));
    bind_radio_button(var, any, u8("OR"));
    EXPECT_TRUE(all.isChecked());
    EXPECT_FALSE(any.isChecked());
    any.click();
    EXPECT_EQ(var.get(), u8("OR"));
    EXPECT_FALSE(all.isChecked());
    var.set(u8("AND"));
    EXPECT_TRUE(all.isChecked());
    EXPECT_FALSE(any.isChecked());
}

TEST(TextVarBinding, ALabelShowsTheValue) {
    TextVar var(u8("待機中"));
    QLabel label;
    bind_label(var, label);
    EXPECT_EQ(label.text(), u8("待機中"));
    // A label takes no typing, so only the direction from value to widget is checked.
    var.set(u8("検索中..."));
    EXPECT_EQ(label.text(), u8("検索中..."));
}

}  // namespace
}  // namespace quorvane
