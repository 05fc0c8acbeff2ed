// The snippet column's painter.
#include "ui/keyword_highlight.hpp"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <string>
#include <string_view>

#include "search/match/keyword_matcher.hpp"

namespace quorvane {

namespace {

// The places of `keyword` in `text` under `options`, in UTF-16 units: the search's matcher over
// the UTF-8 text, each occurrence's original bytes mapped to the QString's units.
void add_folded_places(const QString& text, const QString& keyword, MatchOptions options,
                       std::vector<std::pair<int, int>>& found) {
    // The matcher works on UTF-8 bytes and reports byte offsets, so the text is converted once
    // here and each offset is turned back into UTF-16 units before it is stored.
    const std::string bytes = text.toStdString();
    const KeywordMatcher matcher(keyword.toStdString(), options);
    // UTF-16 units before each byte offset, filled as far as asked.
    const auto units_before = [&bytes](std::size_t offset) {
        // Decodes the bytes before the offset and counts the resulting units: "あb" gives 1 for
        // offset 3, while a character outside the basic plane takes 4 bytes but 2 units.
        return static_cast<int>(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(offset)).size());
    };
    // Each search starts on a whole original character after the last place, where the fold of
    // the rest is the rest of the fold: the places are those the count found.
    for (std::size_t from = 0; from < bytes.size();) {
        // The offsets that come back are relative to the shortened view, hence `from` is added to
        // both below.
        const Occurrences occurrences = matcher.find_in(std::string_view(bytes).substr(from));
        // An occurrence ending at 0 would leave `from` where it is and the loop would never
        // finish.
        if (occurrences.count == 0 || occurrences.first_end == 0) break;
        const std::size_t begin = from + occurrences.first_begin;
        const std::size_t end = from + occurrences.first_end;
        const int start = units_before(begin);
        // With text "あab" and the place of "ab" at bytes 3 to 5, the units are 1 and 3, so (1, 2)
        // is stored.
        found.emplace_back(start, units_before(end) - start);
        from = end;
    }
}

}  // namespace

// Places are gathered keyword by keyword, so `found` is out of order and may hold the same stretch
// twice until the sort and merge below. In the result, neighbouring ranges have at least one
// unmarked unit between them.
std::vector<std::pair<int, int>> highlight_ranges(const QString& text, const QStringList& keywords,
                                                  MatchOptions options) {
    std::vector<std::pair<int, int>> found;
    for (const QString& keyword : keywords) {
        // indexOf finds an empty string at the very position it starts from, so the exact search
        // below would never advance.
        if (keyword.isEmpty()) continue;
        if (options.any()) {
            add_folded_places(text, keyword, options, found);
            continue;
        }
        // Going on from the end of the last place keeps places from overlapping: "aa" in "aaa" is
        // found at 0 and not again at 1.
        for (qsizetype at = text.indexOf(keyword, 0, Qt::CaseSensitive); at >= 0;
             at = text.indexOf(keyword, at + keyword.size(), Qt::CaseSensitive)) {
            found.emplace_back(static_cast<int>(at), static_cast<int>(keyword.size()));
        }
    }
    // Ordered by start, a range can only join the last merged one, so a single pass is enough.
    std::sort(found.begin(), found.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& [start, length] : found) {
        if (!merged.empty() && start <= merged.back().first + merged.back().second) {
            // The larger end wins because a range may lie wholly inside the previous one: (0, 5)
            // and (1, 2) stay (0, 5), while (0, 3) and (2, 4) become (0, 6).
            const int end = std::max(merged.back().first + merged.back().second, start + length);
            merged.back().second = end - merged.back().first;
        } else {
            merged.emplace_back(start, length);
        }
    }
    return merged;
}

KeywordHighlightDelegate::KeywordHighlightDelegate(QColor accent, QObject* parent)
    : QStyledItemDelegate(parent), accent_(accent) {}

// Stores the values without asking for a repaint; cells show the change when they are next
// painted, since paint() computes the ranges afresh.
void KeywordHighlightDelegate::set_keywords(QStringList keywords, MatchOptions options) {
    keywords_ = std::move(keywords);
    options_ = options;
}

void KeywordHighlightDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    const std::vector<std::pair<int, int>> ranges = highlight_ranges(text, keywords_, options_);
    if (ranges.empty()) {
        // The base class gets the untouched `option`, as it fills in its own copy from the index.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The cell's background, selection and focus as usual, then the text by hand.
    const QWidget* widget = item.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // With the text emptied, the style draws everything but the words, which would otherwise
    // appear twice, once under the marked ones.
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    // The inset Qt's common style gives item text, so that marked cells line up with plain ones.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area =
        style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(margin, 0, -margin, 0);

    QList<QTextLayout::FormatRange> formats;
    for (const auto& [start, length] : ranges) {
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        format.setBackground(accent_);
        // QTextLayout also counts in UTF-16 units, so the ranges fit as they are.
        formats.append({start, length, format});
    }
    QTextLayout layout(text, item.font);
    layout.setFormats(formats);
    QTextOption text_option;
    text_option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(text_option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // One line is created, so it has to be wide enough for the whole text; what exceeds the cell
    // is cut by the clip below.
    line.setLineWidth(1e6);
    layout.endLayout();

    // The formats set no text colour, so the pen decides it and has to follow the cell's enabled
    // and selected state.
    const QPalette::ColorGroup group = (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    const QPalette::ColorRole role = (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    // The view goes on using this painter for other cells, so the clip and pen must not outlast
    // this one.
    painter->save();
    painter->setClipRect(area);
    painter->setPen(item.palette.color(group, role));
    layout.draw(painter, QPointF(area.left(), area.top() + (area.height() - line.height()) / 2.0));
    painter->restore();
}

}  // namespace quorvane
