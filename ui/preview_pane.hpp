// The text pane (本文表示) under the result table: the whole text of a row's place with every keyword picked out.
#pragma once

#include <utility>
#include <vector>

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "search/match/match_options.hpp"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace quorvane {

// The pane's name, on its header and on the button that opens it (the table's snippet column is
// プレビュー: the two are told apart).
inline constexpr const char* TEXT_PANE_NAME = "本文表示";

// Shows one text with the places of the run's keywords on the accent colour, the current one
// stronger, and steps through them (前へ / 次へ, wrapping around). Above the text: what it is
// (the file and the place) and a note (the file changed, the text was cut); a message alone
// stands in for a text that could not be had.
class PreviewPane final : public QWidget {
    Q_OBJECT

public:
    PreviewPane(QColor accent, QWidget* parent);

    // Shows `message` alone (no text, no hits).
    void show_message(const QString& title, const QString& message);
    // Shows `text` under `title` with `note` (may be empty) and the places of `keywords` (found
    // as highlight_ranges finds them under `options`); the first place is current.
    void show_text(const QString& title, const QString& note, const QString& text, const QStringList& keywords,
                   MatchOptions options);
    // Moves to the next (or previous) place, wrapping around; nothing without places.
    void step(bool forward);

    // What the pane shows.
    QString title() const;
    QString note() const;
    QString text() const;
    int hit_count() const { return static_cast<int>(hits_.size()); }
    // The current place (from 0), -1 without places, and its range (start, length) in the text.
    int current_hit() const { return current_; }
    std::pair<int, int> current_range() const;

signals:
    // The pane's close button was pressed.
    void close_requested();

private:
    void mark_hits();

    QColor accent_;
    QLabel* title_label_ = nullptr;
    QLabel* note_label_ = nullptr;
    QLabel* position_label_ = nullptr;
    QPushButton* previous_button_ = nullptr;
    QPushButton* next_button_ = nullptr;
    QPlainTextEdit* text_view_ = nullptr;
    std::vector<std::pair<int, int>> hits_;
    int current_ = -1;
};

}  // namespace quorvane
