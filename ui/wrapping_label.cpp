// The display panel's text cell.
#include "ui/wrapping_label.hpp"

#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace quorvane {

namespace {

// Lays `text` out in lines of at most `width` pixels; returns the laid-out height.
qreal lay_out(QTextLayout& layout, int width) {
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

}  // namespace

WrappingLabel::WrappingLabel(int wrap_width, QWidget* parent) : QLabel(parent), wrap_width_(wrap_width) {
    setAlignment(Qt::AlignCenter);
}

int WrappingLabel::line_width() const { return std::min(contentsRect().width(), wrap_width_); }

QStringList WrappingLabel::drawn_lines() const {
    QStringList lines;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        lay_out(layout, line_width());
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}

QSize WrappingLabel::text_size(int width) const {
    // Line breaks of the text separate paragraphs; each wraps on its own.
    qreal height = 0;
    qreal widest = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        height += lay_out(layout, width);
        for (int i = 0; i < layout.lineCount(); ++i) widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    }
    return {static_cast<int>(std::ceil(widest)), static_cast<int>(std::ceil(height))};
}

QSize WrappingLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // A glyph wider than a line sticks out of it: the width stays within the wrap width.
    QSize text = text_size(wrap_width_);
    text.setWidth(std::min(text.width(), wrap_width_));
    return text + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize WrappingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    // One line: a text taller than the room it gets is clipped, centred, rather than pushing
    // the window beyond the screen.
    const int height = fontMetrics().height() + margins.top() + margins.bottom();
    // The wrapped text's width, so that no line breaks before the wrap width. A text taller
    // than the screen can never show whole: it is clipped in whatever width it gets rather
    // than widening the window for lines that are not seen.
    const QSize wanted = sizeHint();
    const QScreen* shown_on = screen();
    if (shown_on != nullptr && wanted.height() > shown_on->availableGeometry().height()) return {0, height};
    return {wanted.width(), height};
}

void WrappingLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);  // frame and background; the text is drawn below
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const int width = line_width();
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    qreal height = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        paragraphs.push_back(std::make_unique<QTextLayout>(paragraph, font()));
        height += lay_out(*paragraphs.back(), width);
    }
    QPointF origin(area.left() + (area.width() - width) / 2.0, area.top() + (area.height() - height) / 2.0);
    for (const auto& layout : paragraphs) {
        layout->draw(&painter, origin);
        origin.ry() += layout->boundingRect().height();
    }
}

}  // namespace quorvane
