// Drawing a snippet with the run's keywords picked out (bold, on the accent colour).
#pragma once

#include <utility>
#include <vector>

#include <QColor>
#include <QStringList>
#include <QStyledItemDelegate>

#include "search/match/match_options.hpp"

namespace quorvane {

// The places of `keywords` in `text` as (start, length) in UTF-16 units, sorted, with
// overlapping or touching places merged. Each keyword is found by the counting rule:
// non-overlapping from the left; exact (case-sensitive) while no matching option is on, else
// as the search compared them (each place the original characters that fold to the keyword).
std::vector<std::pair<int, int>> highlight_ranges(const QString& text, const QStringList& keywords,
                                                  MatchOptions options = {});

// Paints a cell's text with the places of the keywords bold on `accent`; the cell's data stays
// the plain text. Cells without a keyword are painted as usual.
class KeywordHighlightDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    KeywordHighlightDelegate(QColor accent, QObject* parent);

    // The run's keywords and the matching options they were searched with.
    void set_keywords(QStringList keywords, MatchOptions options = {});
    const QStringList& keywords() const { return keywords_; }
    MatchOptions options() const { return options_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QColor accent_;
    QStringList keywords_;
    MatchOptions options_;
};

}  // namespace quorvane
