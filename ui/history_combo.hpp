// The history drop-down: read-only, and its shown text outlives a change of its entries.
#pragma once

#include <QComboBox>

namespace quorvane {

// A read-only drop-down whose shown text is the entry the user picked last. Replacing the
// entries leaves that text on show, even when the entry is gone (after clearing the history).
class HistoryCombo final : public QComboBox {
    Q_OBJECT

public:
    explicit HistoryCombo(QWidget* parent = nullptr);

    // Replaces the entries; the shown text stays.
    void set_entries(const QStringList& entries);
    QStringList entries() const;
    // The text on show: the entry picked last, or empty.
    const QString& shown_text() const { return shown_text_; }
    // Picks entry `index` as the user does, emitting `picked`.
    void pick(int index);

signals:
    // The user picked an entry from the list (also the one already shown).
    void picked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString shown_text_;
};

}  // namespace quorvane
