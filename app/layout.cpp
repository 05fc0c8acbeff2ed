// FileSearchApp::create_widgets: the main window's four areas, with the panels' controls placed in them.
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/file_search_app.hpp"
#include "ui/history_combo.hpp"
#include "ui/qt_text.hpp"

namespace quorvane {

namespace {

// A plain frame: the style sheet gives exactly QFrame its background.
QFrame* plain_frame(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

}  // namespace

void FileSearchApp::create_widgets() {
    auto* areas = new QVBoxLayout(root);
    // Each area has 10 pixels left and right and 5 above and below; neighbours' margins add up.
    areas->setContentsMargins(10, 5, 10, 5);
    areas->setSpacing(10);

    // 1. The folder group: folder rows | display text | display image, sharing width 3 : 2 : 1.
    auto* folder_group = new QGroupBox(utf8("検索対象フォルダ（最大5件）"), root);
    auto* folder_grid = new QGridLayout(folder_group);
    folder_grid->setContentsMargins(5, 5, 5, 5);
    folder_grid->setSpacing(10);

    QFrame* rows_frame = plain_frame(folder_group);
    auto* rows = new QVBoxLayout(rows_frame);
    rows->setContentsMargins(5, 2, 5, 2);
    rows->setSpacing(4);
    for (int row = 0; row < FOLDER_COUNT; ++row) {
        auto* line = new QHBoxLayout();
        line->setSpacing(0);
        auto* label = new QLabel(utf8("フォルダ%1:").arg(row + 1), rows_frame);
        const SearchPanel::FolderRow controls = search_panel_->create_folder_row(row, rows_frame);
        line->addWidget(label);
        line->addSpacing(5);
        line->addWidget(controls.entry);
        line->addSpacing(5 + 3);
        line->addWidget(controls.browse);
        line->addSpacing(3 + 3);
        line->addWidget(controls.clear);
        line->addSpacing(3);
        line->addStretch(1);
        rows->addLayout(line);
    }
    rows->addStretch(1);

    QFrame* text_frame = plain_frame(folder_group);
    auto* text_layout = new QVBoxLayout(text_frame);
    text_layout->setContentsMargins(0, 5, 0, 5);
    text_layout->addWidget(settings_controller_->create_text_cell(text_frame));

    QFrame* image_frame = plain_frame(folder_group);
    auto* image_layout = new QVBoxLayout(image_frame);
    image_layout->setContentsMargins(0, 5, 0, 5);
    image_layout->addWidget(settings_controller_->create_picture_cell(image_frame));

    folder_grid->addWidget(rows_frame, 0, 0);
    folder_grid->addWidget(text_frame, 0, 1);
    folder_grid->addWidget(image_frame, 0, 2);
    folder_grid->setColumnStretch(0, 3);
    folder_grid->setColumnStretch(1, 2);
    folder_grid->setColumnStretch(2, 1);
    areas->addWidget(folder_group);

    // 2. The search-condition group: seven columns at their natural widths.
    auto* condition_group = new QGroupBox(utf8("検索条件"), root);
    auto* grid = new QGridLayout(condition_group);
    grid->setContentsMargins(5, 5, 5, 2);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(5 + 2);

    const SearchPanel::KeywordControls keyword = search_panel_->create_keyword_controls(condition_group);
    QPushButton* settings_button = settings_controller_->create_settings_button(condition_group);

    grid->addWidget(new QLabel(utf8("キーワード:"), condition_group), 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(keyword.keyword_entry, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(keyword.search_button, 0, 2, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(new QLabel(utf8("履歴:"), condition_group), 0, 3, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(keyword.history, 0, 4, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(keyword.clear_history, 0, 5, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(settings_button, 0, 6, Qt::AlignCenter);

    QFrame* mode_frame = plain_frame(condition_group);
    auto* mode_layout = new QHBoxLayout(mode_frame);
    mode_layout->setContentsMargins(0, 0, 0, 0);
    mode_layout->setSpacing(10);
    for (QRadioButton* button : search_panel_->create_mode_buttons(mode_frame)) mode_layout->addWidget(button);
    grid->addWidget(new QLabel(utf8("複数キーワード時の条件:"), condition_group), 1, 0,
                    Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(mode_frame, 1, 1, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(new QLabel(utf8("※複数のワードで検索する場合はワードの間にスペースを挿入"), condition_group), 1, 3,
                    1, 4, Qt::AlignLeft | Qt::AlignVCenter);
    // The matching options on a line of their own, each stored when changed.
    QFrame* options_frame = plain_frame(condition_group);
    auto* options_layout = new QHBoxLayout(options_frame);
    options_layout->setContentsMargins(0, 0, 0, 0);
    options_layout->setSpacing(10);
    for (QCheckBox* box : search_panel_->create_option_boxes(options_frame)) options_layout->addWidget(box);
    grid->addWidget(options_frame, 2, 1, 1, 6, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setColumnStretch(7, 1);  // the seven columns keep their natural widths
    areas->addWidget(condition_group);

    // 3. The result area: the filter line, then the table over the preview pane, which take all
    // remaining room.
    QFrame* result_frame = plain_frame(root);
    results_panel_->create_result_area(result_frame);
    areas->addWidget(result_frame, 1);

    // 4. The bottom bar: three buttons, then the status line over the rest of the width.
    QFrame* bottom_frame = plain_frame(root);
    auto* bottom = new QHBoxLayout(bottom_frame);
    bottom->setContentsMargins(5, 0, 5, 0);
    bottom->setSpacing(10);
    QPushButton* cancel_button = search_panel_->create_cancel_button(bottom_frame);
    const ResultsPanel::ExportButtons exports = results_panel_->create_export_buttons(bottom_frame);
    auto* quit_button = new QPushButton(utf8("終了"), bottom_frame);
    connect(quit_button, &QPushButton::clicked, root, &QWidget::close);
    QLabel* status_label = search_panel_->create_status_label(bottom_frame);
    bottom->addWidget(cancel_button);
    bottom->addWidget(exports.all_rows);
    bottom->addWidget(exports.shown_rows);
    bottom->addWidget(quit_button);
    bottom->addWidget(status_label, 1);
    // Beside the status line: the count of files that could not be searched, shown only when
    // there are some (hidden, it takes no room in the bar).
    bottom->addWidget(search_panel_->create_problems_button(bottom_frame));
    areas->addWidget(bottom_frame);
}

}  // namespace quorvane
