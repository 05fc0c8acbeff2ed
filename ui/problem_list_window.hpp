// The list of files and folders that could not be searched, or not whole: its model and its window.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QDialog>

#include "searchrun/result_row.hpp"

class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace quorvane {

// Title of the window.
inline constexpr const char* PROBLEM_LIST_TITLE = "読み込めないファイル";

// The list's headings, in column order.
inline constexpr std::array<const char*, 5> PROBLEM_HEADINGS = {"No", "ファイル名", "理由", "詳細", "ファイルパス"};

// The entries of one run, in the order they came. Column 0 holds the running number as a
// number, so that a sort by it is numeric.
class ProblemTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ProblemTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const std::vector<ProblemRow>& problems() const { return problems_; }
    // Appends `problems` in one insertion.
    void append(std::vector<ProblemRow>&& problems);
    // Removes every entry.
    void clear();

private:
    std::vector<ProblemRow> problems_;
    std::vector<QString> details_;  // each entry's detail as shown: in Japanese (problem_detail_text)
};

// A modeless window of its parent showing the list: a table sortable by any column, the button
// "CSV出力" (export_requested) and the button "閉じる". A double-click on an entry asks for its
// folder (open_folder_requested, with the entry's index in the list).
class ProblemListWindow final : public QDialog {
    Q_OBJECT

public:
    ProblemListWindow(QWidget* parent, ProblemTableModel& model);

    QTableView* table() const { return table_; }
    QPushButton* export_button() const { return export_button_; }
    QPushButton* close_button() const { return close_button_; }

    // The list's index of the entry that the table shows in row `view_row` (the order of the
    // current sort); -1 for no entry.
    int entry_at(int view_row) const;

signals:
    void export_requested();
    void open_folder_requested(std::size_t entry);

private:
    QSortFilterProxyModel* sorted_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* export_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

}  // namespace quorvane
