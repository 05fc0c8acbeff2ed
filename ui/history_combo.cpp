// The history drop-down.
#include "ui/history_combo.hpp"

#include <QStylePainter>

namespace quorvane {

HistoryCombo::HistoryCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // `activated` comes from the user's choice only, so the setCurrentIndex in pick does not call
    // pick again.
    connect(this, &QComboBox::activated, this, &HistoryCombo::pick);
}

void HistoryCombo::set_entries(const QStringList& entries) {
    // Refilling the list moves the current index, which would otherwise emit change signals.
    const QSignalBlocker quiet(this);
    clear();
    addItems(entries);
    // An entry that is gone gives -1, no selection, while shown_text_ keeps its text.
    setCurrentIndex(entries.indexOf(shown_text_));
    update();
}

QStringList HistoryCombo::entries() const {
    QStringList list;
    for (int i = 0; i < count(); ++i) list << itemText(i);
    return list;
}

void HistoryCombo::pick(int index) {
    if (index < 0 || index >= count()) return;
    setCurrentIndex(index);
    shown_text_ = itemText(index);
    update();
    // Emitted last, so a slot reads the new shown_text() and may replace the entries.
    emit picked();
}

void HistoryCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Overrides the current item's text, which is empty at index -1.
    option.currentText = shown_text_;
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace quorvane
