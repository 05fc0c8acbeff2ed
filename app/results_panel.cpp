// ResultsPanel's area: the filter line, the table with its sort and its path column, the text pane (本文表示) in a
// splitter under it; a run's rows taken in; the table's double-click and keys.
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/results_panel.hpp"
#include "store/settings.hpp"
#include "ui/keyword_highlight.hpp"
#include "ui/preview_pane.hpp"
#include "ui/preview_reader.hpp"
#include "ui/qt_text.hpp"
#include "ui/result_table_model.hpp"
#include "ui/result_table_view.hpp"
#include "ui/widget_sizes.hpp"

namespace quorvane {

namespace {

// After the splitter last moved, its pane's height is stored this much later (once per drag).
constexpr int PREVIEW_HEIGHT_SAVE_DELAY_MS = 400;
// The least height of the table and the pane together.
constexpr int RESULT_AREA_MIN_HEIGHT = 40;

}  // namespace

// Only takes in its arguments; the widgets, the model and the reader are made by
// create_result_area. `root` is kept by address and `choices` by reference, so both must outlive
// the panel. Without a stored `preview_height` the optional stays empty, and no height is saved
// while it is.
ResultsPanel::ResultsPanel(QWidget& root, Platform& platform, const ReadingChoices& choices, QColor highlight,
                           std::optional<int> preview_height, bool preview_shown)
    : root_(&root),
      platform_(platform),
      choices_(choices),
      highlight_(highlight),
      preview_height_(preview_height),
      preview_shown_(preview_shown) {}

// A running timer marks a height not written yet. Once it has fired, the single-shot timer is
// inactive, so the same height is not written again here. The null check covers a panel whose
// result area was never made.
ResultsPanel::~ResultsPanel() {
    // A splitter moved just before the window closed still has its height stored.
    if (preview_height_save_ != nullptr && preview_height_save_->isActive() && preview_height_)
        save_preview_height(*preview_height_);
}

// Has to run before a run begins or a filter is set, since those methods use the widgets and the
// model made here without checking. The order inside matters too: the view has a selection model
// to connect to only after setModel, and the initial count needs both the label and the model.
void ResultsPanel::create_result_area(QWidget* frame) {
    auto* result_layout = new QVBoxLayout(frame);
    result_layout->setContentsMargins(0, 0, 0, 0);
    result_layout->setSpacing(4);

    // The filter line: the field, the count of rows shown, the preview pane's switch.
    auto* filter_line = new QHBoxLayout();
    filter_line->setSpacing(10);
    filter_edit_ = new QLineEdit(frame);
    filter_edit_->setObjectName(QStringLiteral("result_filter"));
    filter_edit_->setPlaceholderText(utf8("結果を絞り込み"));
    filter_edit_->setClearButtonEnabled(true);
    set_width_in_characters(*filter_edit_, 40);
    // textChanged comes for text set by code as well as for typing, so both reach the model
    // through set_result_filter.
    connect(filter_edit_, &QLineEdit::textChanged, this, [this](const QString& text) { set_result_filter(text); });
    filter_count_label_ = new QLabel(frame);
    filter_count_label_->setObjectName(QStringLiteral("result_filter_count"));
    preview_toggle_ = new QToolButton(frame);
    preview_toggle_->setText(utf8(TEXT_PANE_NAME));
    preview_toggle_->setToolTip(utf8("選択した行の位置の本文を表示します (F3 / Shift+F3 で次・前のヒットへ)"));
    preview_toggle_->setCheckable(true);
    // Set before `toggled` is connected: otherwise the initial state would call show_preview while
    // the pane does not exist yet.
    preview_toggle_->setChecked(preview_shown_);
    connect(preview_toggle_, &QToolButton::toggled, this, [this](bool on) { show_preview(on); });
    filter_line->addWidget(filter_edit_);
    filter_line->addWidget(filter_count_label_);
    filter_line->addStretch(1);
    filter_line->addWidget(preview_toggle_);
    result_layout->addLayout(filter_line);

    // The table with its two scroll bars over the preview pane.
    result_splitter_ = new QSplitter(Qt::Vertical, frame);
    result_splitter_->setChildrenCollapsible(false);
    tree = new ResultTableView(result_splitter_);
    result_model_ = std::make_unique<ResultTableModel>(results);
    // The view does not take the model over; the unique_ptr goes on owning it.
    tree->setModel(result_model_.get());
    snippet_highlight_ = new KeywordHighlightDelegate(highlight_, tree);
    tree->setItemDelegateForColumn(PREVIEW_COLUMN, snippet_highlight_);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setShowGrid(false);
    tree->setWordWrap(false);
    tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With the bar always there, the viewport's width does not jump when the first rows overflow
    // it, and the path column need not be fitted again.
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tree->verticalHeader()->hide();
    tree->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One height for all rows, from the view's font: a font 15 pixels high gives rows of 21.
    tree->verticalHeader()->setDefaultSectionSize(tree->fontMetrics().height() + 6);
    QHeaderView* header = tree->horizontalHeader();
    // fit_path_column hands out the spare width instead. Qt's own stretching of the last section
    // would squeeze the path column below its listed width in a narrow window.
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    for (std::size_t column = 0; column < RESULT_COLUMNS.size(); ++column) {
        tree->setColumnWidth(static_cast<int>(column), RESULT_COLUMNS[column].width);
    }
    // The headings sort; the view's own sorting stays off, as the heading's clicks are ours.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 is no column, so no arrow shows until a heading is clicked.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { sort_by_column(column); });
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        // The path column's own resizing is left out, as fitting it resizes it and would lead back
        // here. A width the user drags it to therefore holds until another column or the viewport
        // changes size.
        if (column != PATH_COLUMN) fit_path_column();
    });
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QTableView::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = tree->rowAt(at.y());
        // rowAt gives -1 below the last row, where there is nothing to offer a menu for.
        if (row < 0) return;
        // Selected first, so that the row the menu acts on is the one seen highlighted.
        tree->selectRow(row);
        const std::unique_ptr<QMenu> menu = row_menu(row);
        if (menu) menu->exec(tree->viewport()->mapToGlobal(at));
    });
    // Two filters, because mouse and resize events arrive at the viewport while key presses arrive
    // at the view itself.
    tree->viewport()->installEventFilter(this);
    tree->installEventFilter(this);
    connect(tree->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { update_preview(); });
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(result_model_.get(), signal, this, [this] { update_filter_count(); });
    }
    connect(result_model_.get(), &QAbstractItemModel::modelReset, this, [this] { update_filter_count(); });

    preview_pane_ = new PreviewPane(highlight_, result_splitter_);
    connect(preview_pane_, &PreviewPane::close_requested, this, [this] { show_preview(false); });
    // Added in this order so that the table is index 0 and the pane index 1, as the stretch
    // factors and setCollapsible below expect. When the window grows, the table takes the extra
    // height and the pane keeps its own.
    result_splitter_->addWidget(tree);
    result_splitter_->addWidget(preview_pane_);
    result_splitter_->setStretchFactor(0, 1);
    result_splitter_->setStretchFactor(1, 0);
    // The window's height stays what it was without the pane: on a small screen, or under a
    // huge display text, the splitter gives up room down to a few rows of the table, and the
    // pane may be pushed shut.
    result_splitter_->setCollapsible(1, true);
    preview_pane_->setMinimumHeight(0);
    result_splitter_->setMinimumHeight(RESULT_AREA_MIN_HEIGHT);
    preview_pane_->setVisible(preview_shown_);
    // The pane's height is set once the splitter has one (see place_preview_pane).
    result_splitter_->installEventFilter(this);
    preview_height_save_ = new QTimer(this);
    preview_height_save_->setSingleShot(true);
    preview_height_save_->setInterval(PREVIEW_HEIGHT_SAVE_DELAY_MS);
    connect(preview_height_save_, &QTimer::timeout, this, [this] {
        if (preview_height_) save_preview_height(*preview_height_);
    });
    connect(result_splitter_, &QSplitter::splitterMoved, this, [this] {
        // A hidden pane has no height worth keeping, so the last one stays.
        if (preview_pane_->isHidden()) return;
        preview_height_ = preview_pane_->height();
        // Starting a running timer restarts it: moves at 0, 100 and 300 ms lead to a single save
        // at about 700 ms.
        preview_height_save_->start();
    });
    result_layout->addWidget(result_splitter_, 1);
    preview_reader_ = std::make_unique<PreviewReader>(
        [this](const PreviewRequest& request, PlaceText&& text) { show_place_text(request, std::move(text)); });

    // The window's keys.
    const auto shortcut = [this](const QKeySequence& keys, auto handler) {
        // Made on the window with Qt's default shortcut context, so the keys work wherever the
        // focus is within it.
        auto* made = new QShortcut(keys, root_);
        connect(made, &QShortcut::activated, this, handler);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { focus_filter(); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { step_preview(true); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { step_preview(false); });
    update_filter_count();
}

// Both buttons are children of `parent`, which deletes them; the caller only places them in a
// layout.
ResultsPanel::ExportButtons ResultsPanel::create_export_buttons(QWidget* parent) {
    auto* all_rows = new QPushButton(utf8("CSV出力"), parent);
    auto* shown_rows = new QPushButton(utf8("表示中の行をCSV出力"), parent);
    connect(all_rows, &QPushButton::clicked, this, [this] { export_csv(); });
    connect(shown_rows, &QPushButton::clicked, this, [this] { export_shown_csv(); });
    return {all_rows, shown_rows};
}

// Double-clicks and resizes are acted on and then passed on, so the widgets still handle them.
// Only the keys dealt with here return true, which keeps the view from handling them a second
// time.
bool ResultsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (tree != nullptr && watched == tree->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        if (mouse.button() == Qt::LeftButton) on_tree_double_click(mouse);
    }
    if (tree != nullptr && watched == tree->viewport() && event->type() == QEvent::Resize) fit_path_column();
    if (watched == result_splitter_ && event->type() == QEvent::Resize) place_preview_pane();
    if (tree != nullptr && watched == tree && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && key.modifiers() == Qt::NoModifier) {
            open_current_row();
            return true;
        }
        // Caught before the view sees it, because Qt's item views answer the copy key with the
        // current cell's text alone.
        if (key.matches(QKeySequence::Copy)) {
            copy_selected_rows();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ResultsPanel::begin_run(const std::string& keyword_text, const std::vector<std::string>& keywords,
                             const MatchOptions& options) {
    last_keyword = keyword_text;
    result_model_->clear_rows();
    // Called directly, since a selection model that is reset with its model does not emit
    // currentRowChanged and the pane could go on showing a row that is gone.
    update_preview();
    QStringList highlighted;
    for (const std::string& keyword : keywords) highlighted << utf8(keyword);
    snippet_highlight_->set_keywords(highlighted, options);
}

void ResultsPanel::add_row_blocks(std::vector<std::vector<ResultRow>>&& blocks) {
    result_model_->append_blocks(std::move(blocks));
    // Not left to rowsInserted alone: when the filter hides all the new rows, the total grows
    // although no shown row is inserted.
    update_filter_count();
}

// Gives the path column what the columns before it leave, but never less than its listed width. In
// a viewport of 1000 pixels with 700 taken by the others it gets 300, or the listed width if that
// is larger, and the table then scrolls sideways. Only columns before PATH_COLUMN are summed, so
// it has to stay the last one.
void ResultsPanel::fit_path_column() {
    int others = 0;
    for (int column = 0; column < PATH_COLUMN; ++column) others += tree->columnWidth(column);
    const int width = std::max(RESULT_COLUMNS[PATH_COLUMN].width, tree->viewport()->width() - others);
    if (tree->columnWidth(PATH_COLUMN) != width) tree->setColumnWidth(PATH_COLUMN, width);
}

// A first click on a heading sorts ascending, a second on the same one descending, a third
// ascending again. Column 0 is the exception: it sorts ascending at every click and shows no
// arrow. The direction is worked out before sort is called, because `order` refers to the model's
// current order, which the sort changes.
void ResultsPanel::sort_by_column(int column) {
    const ResultOrder& order = result_model_->order();
    Qt::SortOrder direction = Qt::AscendingOrder;
    if (column != 0 && order.sort_column() == column && order.sort_order() == Qt::AscendingOrder)
        direction = Qt::DescendingOrder;
    result_model_->sort(column, direction);
    if (column == 0) {
        tree->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    } else {
        tree->horizontalHeader()->setSortIndicator(column, direction);
    }
}

// With the field at "a" and a call for "ab", setText leads to a nested call whose text already
// matches, which ends the recursion. The outer call then sets the same filter once more.
void ResultsPanel::set_result_filter(const QString& text) {
    if (filter_edit_->text() != text) filter_edit_->setText(text);  // comes back here through the field
    result_model_->set_filter(text);
    update_filter_count();
}

void ResultsPanel::update_filter_count() {
    // Each arg call fills the lowest marker left, so the total has to come first: 120 rows with 15
    // shown read "120 件中 15 件を表示".
    filter_count_label_->setText(
        utf8("%1 件中 %2 件を表示").arg(result_model_->total_rows()).arg(result_model_->rowCount()));
}

void ResultsPanel::focus_filter() {
    filter_edit_->setFocus(Qt::ShortcutFocusReason);
    // With the old filter selected, typing replaces it at once.
    filter_edit_->selectAll();
}

}  // namespace quorvane
