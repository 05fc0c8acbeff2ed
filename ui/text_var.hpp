// A text value bound to widgets: the widgets show it, and the user's edits change it.
#pragma once

#include <string>

#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace quorvane {

// The window's `_var` values. Setting the value updates every bound widget; an edit in a bound
// widget sets the value. `changed` is emitted only when the text really changes.
class TextVar : public QObject {
    Q_OBJECT

public:
    TextVar() = default;
    explicit TextVar(QString initial) : value_(std::move(initial)) {}

    const QString& get() const { return value_; }
    // The value as UTF-8, for the engine.
    std::string get_utf8() const { return value_.toStdString(); }
    void set(const QString& value);

signals:
    void changed(const QString& value);

private:
    QString value_;
};

// Two-way: the entry shows the value, typing sets it.
void bind_line_edit(TextVar& var, QLineEdit& edit);
// One-way: the label shows the value.
void bind_label(TextVar& var, QLabel& label);
// The button is checked while the value equals `value`; checking it sets the value.
void bind_radio_button(TextVar& var, QRadioButton& button, const QString& value);
// Two-way for an editable drop-down: its text shows the value, typing or picking sets it.
void bind_editable_combo(TextVar& var, QComboBox& combo);

}  // namespace quorvane
