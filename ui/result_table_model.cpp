// The result table's model.
#include "ui/result_table_model.hpp"

#include <utility>

namespace quorvane {

namespace {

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

ResultTableModel::ResultTableModel(ResultList& rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(RESULT_COLUMNS.size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const ResultRow& row = rows_[static_cast<std::size_t>(index.row())];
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
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf8(RESULT_COLUMNS[static_cast<std::size_t>(section)].heading);
    return {};
}

void ResultTableModel::append_blocks(std::vector<std::vector<ResultRow>>&& blocks) {
    std::size_t added = 0;
    for (const std::vector<ResultRow>& block : blocks) added += block.size();
    if (added == 0) return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(added) - 1);
    rows_.append(std::move(blocks));
    endInsertRows();
}

void ResultTableModel::append_rows(std::vector<ResultRow>&& batch) {
    std::vector<std::vector<ResultRow>> blocks;
    blocks.push_back(std::move(batch));
    append_blocks(std::move(blocks));
}

void ResultTableModel::clear_rows() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

QStringList ResultTableModel::row_values(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    QStringList values;
    for (int column = 0; column < columnCount(); ++column) {
        values << cell_text(rows_[static_cast<std::size_t>(row)], column);
    }
    return values;
}

}  // namespace quorvane
