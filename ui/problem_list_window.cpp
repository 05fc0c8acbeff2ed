// The list of files that could not be searched: a table model over the entries, and its window.
#include "ui/problem_list_window.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <iterator>
#include <utility>

#include "searchrun/problem_details.hpp"
#include "searchrun/run_texts.hpp"
#include "ui/qt_text.hpp"

namespace quorvane {

namespace {

// Keeps the entries of a run in a flat table model and shows them in a dialog through a sorting
// proxy. The model holds two vectors in step, the entries and their detail texts, so append() and
// clear() must change both. The proxy reorders only the view: rows coming from the table are view
// rows and go through entry_at() before they can index the model's entries.
constexpr std::array<int, 5> COLUMN_WIDTHS = {50, 200, 110, 360, 400};

}  // namespace

ProblemTableModel::ProblemTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int ProblemTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invalid root index has rows, and a cell has no children.
    return parent.isValid() ? 0 : static_cast<int>(problems_.size());
}

int ProblemTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(PROBLEM_HEADINGS.size());
}

QVariant ProblemTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == 0 ? Qt::AlignRight | Qt::AlignVCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
    // The tooltip repeats the cell's text, which shows in full what a narrow column cuts off.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const ProblemRow& problem = problems_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
        case 0:
            // The number comes from the model's row, not the view's, so an entry keeps it under
            // any sort; row 0 shows 1.
            return index.row() + 1;
        case 1:
            return utf8(problem.filename);
        case 2:
            return utf8(problem_kind_text(problem.kind));
        case 3:
            return details_[static_cast<std::size_t>(index.row())];
        case 4:
            return utf8(problem.path);
        default:
            return {};
    }
}

QVariant ProblemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(PROBLEM_HEADINGS.size()))
        return {};
    return utf8(PROBLEM_HEADINGS[static_cast<std::size_t>(section)]);
}

void ProblemTableModel::append(std::vector<ProblemRow>&& problems) {
    // An empty batch would announce a last row before the first, a range beginInsertRows does not
    // accept.
    if (problems.empty()) return;
    const int first = rowCount();
    // Both ends are inclusive: with 3 entries held and 2 arriving, the rows announced are 3 to 4.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(problems.size()) - 1);
    // The details are built first, since the insertion below moves the strings out of `problems`.
    for (const ProblemRow& problem : problems) details_.push_back(utf8(problem_detail_text(problem.detail)));
    problems_.insert(problems_.end(), std::make_move_iterator(problems.begin()),
                     std::make_move_iterator(problems.end()));
    endInsertRows();
}

void ProblemTableModel::clear() {
    if (problems_.empty()) return;
    beginResetModel();
    problems_.clear();
    details_.clear();
    endResetModel();
}

ProblemListWindow::ProblemListWindow(QWidget* parent, ProblemTableModel& model) : QDialog(parent) {
    setWindowTitle(utf8(PROBLEM_LIST_TITLE));
    setModal(false);
    resize(900, 400);

    sorted_ = new QSortFilterProxyModel(this);
    // The proxy does not take ownership of the model, which stays with the caller.
    sorted_->setSourceModel(&model);
    table_ = new QTableView(this);
    table_->setModel(sorted_);
    table_->setSortingEnabled(true);
    // Enabling sorting already sorts by the header's current indicator; this sets the order of
    // arrival instead.
    table_->sortByColumn(0, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // The widths can be set only now, as the header has no columns until the model is attached.
    for (std::size_t column = 0; column < COLUMN_WIDTHS.size(); ++column)
        table_->setColumnWidth(static_cast<int>(column), COLUMN_WIDTHS[column]);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const int entry = entry_at(index.row());
        if (entry >= 0) emit open_folder_requested(static_cast<std::size_t>(entry));
    });

    export_button_ = new QPushButton(utf8("CSV出力"), this);
    close_button_ = new QPushButton(utf8("閉じる"), this);
    connect(export_button_, &QPushButton::clicked, this, &ProblemListWindow::export_requested);
    connect(close_button_, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(export_button_);
    buttons->addWidget(close_button_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
}

// Sorted by number descending, view row 0 of 3 entries is entry 2. A row outside the view gives an
// invalid index, which maps to an invalid one and so to -1.
int ProblemListWindow::entry_at(int view_row) const {
    const QModelIndex source = sorted_->mapToSource(sorted_->index(view_row, 0));
    return source.isValid() ? source.row() : -1;
}

}  // namespace quorvane
