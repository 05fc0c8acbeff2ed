// A label that fills its place yet wraps its text at a fixed width, centred.
#pragma once

#include <QLabel>
#include <QStringList>

namespace quorvane {

// Shows its text wrapped at `wrap_width` pixels (at words, or anywhere within a word longer
// than a line), centred as a block and line by line, however wide the label itself is. It needs
// the width of its widest wrapped line (at most `wrap_width`), so that no line breaks earlier,
// except for a text taller than the screen, which is clipped anyway. It asks for the height of
// the whole text but makes do with one line.
class WrappingLabel final : public QLabel {
    Q_OBJECT

public:
    WrappingLabel(int wrap_width, QWidget* parent = nullptr);

    int wrap_width() const { return wrap_width_; }

    // The text's lines as they are drawn at the label's current width.
    QStringList drawn_lines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The width the lines are laid out in: the contents' width, at most `wrap_width`.
    int line_width() const;
    // The size of the wrapped text for a line width of `width`.
    QSize text_size(int width) const;

    int wrap_width_;
};

}  // namespace quorvane
