// The text pane (本文表示): its bar (title, note, place count, 前へ / 次へ, close) and its text with the places marked.
#include "ui/preview_pane.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/keyword_highlight.hpp"

namespace quorvane {

namespace {

// The current place stands out from the others.
const QColor CURRENT_HIT_COLOUR{"#ffb74d"};

}  // namespace

// Builds the bar and the text view as children of the pane, which therefore deletes them. The
// member widgets must all exist before the closing show_message call, which writes to them to set
// the empty state.
PreviewPane::PreviewPane(QColor accent, QWidget* parent) : QWidget(parent), accent_(accent) {
    setObjectName(QStringLiteral("preview_pane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout();
    bar->setSpacing(6);
    auto* name_label = new QLabel(QString::fromUtf8(TEXT_PANE_NAME), this);
    name_label->setObjectName(QStringLiteral("text_pane_name"));
    QFont bold = name_label->font();
    bold.setBold(true);
    name_label->setFont(bold);
    title_label_ = new QLabel(this);
    // A QLabel otherwise guesses whether its text is rich text, and a title containing tags would
    // be rendered instead of shown as written.
    title_label_->setTextFormat(Qt::PlainText);
    note_label_ = new QLabel(this);
    note_label_->setTextFormat(Qt::PlainText);
    position_label_ = new QLabel(this);
    previous_button_ = new QPushButton(QString::fromUtf8("前へ"), this);
    next_button_ = new QPushButton(QString::fromUtf8("次へ"), this);
    auto* close_button = new QToolButton(this);
    close_button->setText(QString::fromUtf8("×"));
    close_button->setToolTip(QString::fromUtf8(TEXT_PANE_NAME) + QString::fromUtf8("を閉じる"));
    close_button->setAutoRaise(true);
    connect(previous_button_, &QPushButton::clicked, this, [this] { step(false); });
    connect(next_button_, &QPushButton::clicked, this, [this] { step(true); });
    // The button just emits the signal; the pane does not hide itself, so whoever is connected
    // decides what closing means.
    connect(close_button, &QToolButton::clicked, this, &PreviewPane::close_requested);
    bar->addWidget(name_label);
    // The stretch of 1 gives the title the spare width of the bar.
    bar->addWidget(title_label_, 1);
    bar->addWidget(note_label_);
    bar->addWidget(position_label_);
    bar->addWidget(previous_button_);
    bar->addWidget(next_button_);
    bar->addWidget(close_button);
    layout->addLayout(bar);
    text_view_ = new QPlainTextEdit(this);
    text_view_->setReadOnly(true);
    text_view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Two lines at the least, so that the pane can be as small as a third of a small result area.
    text_view_->setMinimumHeight(2 * text_view_->fontMetrics().lineSpacing() + 2 * text_view_->frameWidth() + 8);
    layout->addWidget(text_view_, 1);
    show_message(QString(), QString());
}

// The message goes into the note label and the text view is left empty. Places and index are reset
// before mark_hits, which then removes the marks, disables both buttons and blanks the count.
void PreviewPane::show_message(const QString& title, const QString& message) {
    title_label_->setText(title);
    note_label_->setText(message);
    text_view_->setPlainText(QString());
    hits_.clear();
    current_ = -1;
    mark_hits();
}

// Replaces the text and its places together, then makes the first place the current one. The order
// matters: mark_hits builds cursors on the view's document, so the new text must already be in it.
void PreviewPane::show_text(const QString& title, const QString& note, const QString& given_text,
                            const QStringList& keywords, MatchOptions options) {
    // One character for each line end, as the text view keeps them: the places found below are
    // then its cursor positions.
    QString text = given_text;
    // Pairs go first; replacing single "\r" first would turn "\r\n" into two line ends and shift
    // every later place by one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    title_label_->setText(title);
    note_label_->setText(note);
    text_view_->setPlainText(text);
    // Searched in the converted text rather than `given_text`: in "a\r\nb" the "b" is at 3, but in
    // the view it is at 2.
    hits_ = highlight_ranges(text, keywords, options);
    // From here on `current_` is -1 exactly when there are no places, which current_range and
    // mark_hits rely on.
    current_ = hits_.empty() ? -1 : 0;
    mark_hits();
}

void PreviewPane::step(bool forward) {
    // Also keeps the remainder below from dividing by zero.
    if (hits_.empty()) return;
    const int count = hit_count();
    // Wraps round at both ends. Adding count - 1 steps back without a negative remainder: with 3
    // places, back from 0 gives 2 % 3 = 2, and forward from 2 gives 3 % 3 = 0.
    current_ = (current_ + (forward ? 1 : count - 1)) % count;
    mark_hits();
}

QString PreviewPane::title() const { return title_label_->text(); }
QString PreviewPane::note() const { return note_label_->text(); }
// Line ends come back as "\n", whatever the text given to show_text had.
QString PreviewPane::text() const { return text_view_->toPlainText(); }

std::pair<int, int> PreviewPane::current_range() const {
    // A start of -1 tells "no current place" apart from a place at the very beginning of the text.
    if (current_ < 0) return {-1, 0};
    return hits_[static_cast<std::size_t>(current_)];
}

// Brings marks, buttons, count and scroll position into line with `hits_` and `current_`. Whatever
// changes either of them has to call this afterwards, as show_message, show_text and step do.
void PreviewPane::mark_hits() {
    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(static_cast<qsizetype>(hits_.size()));
    for (std::size_t i = 0; i < hits_.size(); ++i) {
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(text_view_->document());
        selection.cursor.setPosition(hits_[i].first);
        // KeepAnchor leaves the anchor at the start set just before, so the cursor selects the
        // place instead of merely moving to its end.
        selection.cursor.setPosition(hits_[i].first + hits_[i].second, QTextCursor::KeepAnchor);
        selection.format.setFontWeight(QFont::Bold);
        selection.format.setBackground(static_cast<int>(i) == current_ ? CURRENT_HIT_COLOUR : accent_);
        selections.append(selection);
    }
    // The new list replaces the previous one, so an empty list clears old marks. Extra selections
    // affect display alone and leave the document's text and formats as they are.
    text_view_->setExtraSelections(selections);
    previous_button_->setEnabled(!hits_.empty());
    next_button_->setEnabled(!hits_.empty());
    // The index counts from 0 and the label from 1: the first of five places reads "1 / 5".
    position_label_->setText(hits_.empty() ? QString() : QStringLiteral("%1 / %2").arg(current_ + 1).arg(hit_count()));
    if (current_ >= 0) {
        QTextCursor cursor(text_view_->document());
        // The cursor is put at the place's start without selecting it, so the view can scroll
        // there and no ordinary selection covers the mark's colour.
        cursor.setPosition(hits_[static_cast<std::size_t>(current_)].first);
        text_view_->setTextCursor(cursor);
        text_view_->ensureCursorVisible();
    }
}

}  // namespace quorvane
