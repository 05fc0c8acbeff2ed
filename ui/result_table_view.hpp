// The result table's view: a table that leaves its drawn rows alone when rows arrive out of sight.
#pragma once

#include <QTableView>

namespace quorvane {

// A QTableView that, when rows are added below the last row it shows, only updates its scroll
// bars. QTableView itself redraws every visible cell at each change of the row count; during a
// search, when each poll adds rows at the end of a full table, that redraw was most of a poll's
// cost and showed nothing new. Any other change of the row count goes to QTableView as before.
class ResultTableView final : public QTableView {
    Q_OBJECT

public:
    explicit ResultTableView(QWidget* parent = nullptr);

private:
    void on_row_count_changed(int old_count, int new_count);
};

}  // namespace quorvane
