// The result table's view.
#include "ui/result_table_view.hpp"

#include <QHeaderView>

namespace quorvane {

ResultTableView::ResultTableView(QWidget* parent) : QTableView(parent) {
    // QTableView hears of row count changes from its vertical header. Its handler is replaced
    // only where it can be disconnected; otherwise the view keeps QTableView's own behaviour.
    const bool replaced =
        disconnect(verticalHeader(), SIGNAL(sectionCountChanged(int, int)), this, SLOT(rowCountChanged(int, int))) ||
        disconnect(verticalHeader(), &QHeaderView::sectionCountChanged, this, &ResultTableView::rowCountChanged);
    if (replaced) {
        connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, &ResultTableView::on_row_count_changed);
    }
}

void ResultTableView::on_row_count_changed(int old_count, int new_count) {
    // Rows added at the end whose first one starts below the viewport: every visible cell stays
    // as it is, and only the scroll bars change. The view shown at its end, though, is held by
    // its last row: more rows move it to its top row, and then the whole viewport is redrawn.
    if (new_count > old_count && rowViewportPosition(old_count) >= viewport()->height()) {
        const int offset = verticalHeader()->offset();
        updateGeometries();
        if (verticalHeader()->offset() != offset) viewport()->update();
        return;
    }
    rowCountChanged(old_count, new_count);
}

}  // namespace quorvane
