// The result table's model.
#include "ui/result_table_model.hpp"

#include <utility>

namespace quorvane {

namespace {

// Presents the rows of a ResultList to Qt as a flat table, with each model row translated through
// order_ to a list row before a cell is read. New rows enter through append_blocks, which
// announces the insertion and, under a sort, then moves them into place with rearrange. Sorting
// goes through rearrange as well, so persistent indexes follow their rows, while filtering and
// clearing reset the model. The row count comes from order_, so whatever changes it must happen
// between the matching begin and end calls.
QString cell_text(const ResultRow& row, int column) {
    switch (column) {
        case 0:
            return QString::number(row.no);
        case 1:
            return QString::fromStdString(row.filename);
        case 2:
            return QString::fromStdString(row.location);
        case 3:
            return QString::number(row.count_unit);
        case 4:
            return QString::number(row.count_file);
        case 5:
            return QString::fromStdString(row.preview);
        case 6:
            return QString::fromStdString(row.path);
        default:
            return {};
    }
}

}  // namespace

// order_ is built from rows_ by its member initializer, so rows_ has to stay declared before it,
// and the list must outlive the model.
ResultTableModel::ResultTableModel(ResultList& rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(RESULT_COLUMNS.size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    // This check is what lets the source_row result below be dereferenced without a null test.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const ResultRow& row = *source_row(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return cell_text(row, index.column());
        case Qt::ToolTipRole:
            // The long texts, which a column often cuts off.
            if (index.column() == PREVIEW_COLUMN || index.column() == PATH_COLUMN)
                return cell_text(row, index.column());
            return {};
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(RESULT_COLUMNS[static_cast<std::size_t>(index.column())].alignment);
        default:
            return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers get an empty value here instead of the row numbers Qt's base class would supply.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(RESULT_COLUMNS[static_cast<std::size_t>(section)].heading);
    return {};
}

void ResultTableModel::append_blocks(std::vector<std::vector<ResultRow>>&& blocks) {
    std::size_t added = 0;
    for (const std::vector<ResultRow>& block : blocks) added += block.size();
    // Without rows the range would end before it starts, which beginInsertRows does not accept;
    // with first 10 and 3 rows added it is 10 to 12.
    if (added == 0) return;
    const int first = rowCount();
    if (!order_.arranged()) {
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(added) - 1);
        rows_.append(std::move(blocks));
        endInsertRows();
        return;
    }
    // Sorted or filtered: the rows shown of the new ones go in at the end, then, when sorted,
    // into their places.
    const std::size_t first_new = rows_.size();
    // While arranged, the row count follows order_ and not the list, so the list may grow before
    // the insertion is announced; the count changes in append_shown.
    rows_.append(std::move(blocks));
    const std::vector<std::uint32_t> shown = order_.arriving(first_new);
    if (shown.empty()) return;
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(shown.size()) - 1);
    order_.append_shown(shown);
    endInsertRows();
    // An insertion covers one contiguous range, but sorted places may be scattered, so the move is
    // a separate layout change.
    if (order_.sorted()) rearrange([this, count = shown.size()] { order_.merge_tail(count); });
}

void ResultTableModel::append_rows(std::vector<ResultRow>&& batch) {
    std::vector<std::vector<ResultRow>> blocks;
    blocks.push_back(std::move(batch));
    append_blocks(std::move(blocks));
}

// List and order are emptied within one reset, since shown indices kept from before would point
// past the end of the empty list.
void ResultTableModel::clear_rows() {
    beginResetModel();
    rows_.clear();
    order_.rows_cleared();
    endResetModel();
}

QStringList ResultTableModel::row_values(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    QStringList values;
    for (int column = 0; column < columnCount(); ++column) {
        values << cell_text(*source_row(row), column);
    }
    return values;
}

const ResultRow* ResultTableModel::source_row(int row) const {
    // Bounded by the rows shown, not by the list's length, because run_index does no range check
    // of its own.
    if (row < 0 || row >= rowCount()) return nullptr;
    return &rows_[order_.run_index(static_cast<std::size_t>(row))];
}

std::vector<ResultRow> ResultTableModel::shown_rows() const {
    std::vector<ResultRow> shown;
    shown.reserve(order_.size());
    for (int row = 0; row < rowCount(); ++row) shown.push_back(*source_row(row));
    return shown;
}

void ResultTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount()) return;
    const bool filtered = order_.filtered();
    // Already in run order with every row shown, so a layout change would do nothing.
    if (!filtered && column == 0 && !order_.sorted()) return;
    rearrange([&] { order_.set_sort(column, order); });
}

void ResultTableModel::set_filter(const QString& text) {
    if (text == order_.filter_text()) return;
    // A filter can change the number of rows, which rearrange does not allow for, so the model is
    // reset and persistent indexes are dropped.
    beginResetModel();
    order_.set_filter(text);
    endResetModel();
}

void ResultTableModel::rearrange(const std::function<void()>& change) {
    // Emitted before the persistent indexes are read, because a selection model may create more of
    // them in response.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> list_rows;
    list_rows.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        list_rows.push_back(order_.run_index(static_cast<std::size_t>(index.row())));
    // The list rows had to be noted before this call, as the old order is gone afterwards.
    change();
    // Where each row of the list stands now (-1: not shown).
    std::vector<int> position(rows_.size(), -1);
    for (int row = 0; row < rowCount(); ++row) position[order_.run_index(static_cast<std::size_t>(row))] = row;
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = position[list_rows[static_cast<std::size_t>(i)]];
        // If an index on model row 2 showed list row 7, and list row 7 now stands at 0, it moves
        // to row 0 in the same column.
        after << (row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace quorvane
