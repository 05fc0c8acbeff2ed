// Binding text values to entries, labels, radio buttons and editable drop-downs.
#include "ui/text_var.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace quorvane {

// Keeps one text in step with its bound widgets: an edit calls `set`, which stores the text and
// emits `changed`, and the handlers write it to the widgets. Their signals may call `set` again,
// where the equality test ends the round because the text is stored before the emit.
void TextVar::set(const QString& value) {
    if (value == value_) return;
    value_ = value;
    emit changed(value_);
}

void bind_line_edit(TextVar& var, QLineEdit& edit) {
    edit.setText(var.get());
    QObject::connect(&edit, &QLineEdit::textChanged, &var, &TextVar::set);
    QObject::connect(&var, &TextVar::changed, &edit, [&edit](const QString& value) {
        // QLineEdit::setText moves the cursor to the end, so an entry being typed in, which
        // already shows the text, is left alone.
        if (edit.text() != value) edit.setText(value);
    });
}

void bind_label(TextVar& var, QLabel& label) {
    label.setText(var.get());
    QObject::connect(&var, &TextVar::changed, &label, &QLabel::setText);
}

void bind_radio_button(TextVar& var, QRadioButton& button, const QString& value) {
    button.setChecked(var.get() == value);
    QObject::connect(&button, &QRadioButton::toggled, &var, [&var, value](bool checked) {
        // A button losing its check emits toggled too, and must not write its value.
        if (checked) var.set(value);
    });
    QObject::connect(&var, &TextVar::changed, &button,
                     [&button, value](const QString& current) { button.setChecked(current == value); });
}

void bind_editable_combo(TextVar& var, QComboBox& combo) {
    combo.setEditText(var.get());
    QObject::connect(&combo, &QComboBox::currentTextChanged, &var, &TextVar::set);
    QObject::connect(&var, &TextVar::changed, &combo, [&combo](const QString& value) {
        if (combo.currentText() != value) combo.setEditText(value);
    });
}

}  // namespace quorvane
