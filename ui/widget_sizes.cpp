// Widths in characters.
#include "ui/widget_sizes.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace quorvane {

// Turns a character count into a fixed pixel width: 20 characters with a "0" 8 pixels wide give
// 160, to which the widget's style adds its own parts. The width is computed once, so set the font
// before the call.
QSize text_size_in_characters(const QWidget& widget, int characters) {
    return {widget.fontMetrics().horizontalAdvance(QLatin1Char('0')) * characters, widget.fontMetrics().height()};
}

void set_width_in_characters(QLineEdit& edit, int characters) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    const QSize text = text_size_in_characters(edit, characters);
    edit.setFixedWidth(edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, &edit).width());
}

void set_width_in_characters(QComboBox& combo, int characters) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    // initFrom fills in only general widget state, so this is copied by hand; a combo has to be
    // made editable before its width is set.
    option.editable = combo.isEditable();
    const QSize text = text_size_in_characters(combo, characters);
    combo.setFixedWidth(combo.style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, &combo).width());
}

}  // namespace quorvane
