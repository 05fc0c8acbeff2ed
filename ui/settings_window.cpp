// The settings window's layout and the entry lists of its drop-downs.
#include "ui/settings_window.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/qt_text.hpp"
#include "ui/style.hpp"
#include "ui/widget_sizes.hpp"

namespace quorvane {

namespace {

// Size of the display text field, in characters and lines.
constexpr int TEXT_INPUT_COLUMNS = 40;
constexpr int TEXT_INPUT_LINES = 4;
constexpr int FAMILY_COMBO_CHARACTERS = 20;
constexpr int SIZE_COMBO_CHARACTERS = 5;
// The formats' check boxes stand in rows of this many.
constexpr int FORMAT_COLUMNS = 5;

// Fixes `edit` to `columns` characters by `lines` lines of its font, plus frame and margins.
void set_size_in_characters(QPlainTextEdit& edit, int columns, int lines) {
    const QSize text = text_size_in_characters(edit, columns);
    const int frame = 2 * edit.frameWidth();
    const int margin = 2 * static_cast<int>(std::ceil(edit.document()->documentMargin()));
    const QMargins contents = edit.contentsMargins();
    edit.setFixedSize(text.width() + frame + margin + contents.left() + contents.right(),
                      lines * edit.fontMetrics().lineSpacing() + frame + margin + contents.top() + contents.bottom());
}

// An editable drop-down whose typed text stays as typed: no entry is added on Enter, and the
// completion respects case.
QComboBox* editable_combo(QWidget* parent, const QStringList& entries, int characters) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(entries);
    if (QCompleter* completer = combo->completer()) completer->setCaseSensitivity(Qt::CaseSensitive);
    set_width_in_characters(*combo, characters);
    return combo;
}

// Compares by code point, which QString's own comparison (by UTF-16 unit) does not for
// characters beyond U+FFFF against those from U+E000 to U+FFFF.
bool code_point_less(const QString& a, const QString& b) {
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

}  // namespace

QStringList sorted_unique_families(QStringList families) {
    std::sort(families.begin(), families.end(), code_point_less);
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}

QStringList font_size_entries() {
    QStringList entries;
    for (int size = FONT_SIZE_MIN_ENTRY; size <= FONT_SIZE_MAX_ENTRY; ++size) entries << QString::number(size);
    return entries;
}

QString cache_size_text(std::int64_t bytes) {
    const double value = static_cast<double>(bytes);
    if (bytes >= std::int64_t{1} << 30) return utf8("使用量: ") + QString::number(value / (1 << 30), 'f', 2) + " GB";
    if (bytes >= std::int64_t{1} << 20) return utf8("使用量: ") + QString::number(value / (1 << 20), 'f', 1) + " MB";
    return utf8("使用量: ") + QString::number(value / 1024, 'f', 0) + " KB";
}

void SettingsWindow::show_cache_size(std::int64_t bytes) { cache_size_label_->setText(cache_size_text(bytes)); }

void set_combo_text(QComboBox& combo, const QString& text) {
    combo.setCurrentIndex(combo.findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    combo.setEditText(text);
}

SettingsWindow::SettingsWindow(QWidget* parent, const QStringList& font_families) : QWidget(parent, Qt::Window) {
    setObjectName(QString::fromLatin1(SETTINGS_WINDOW_NAME));
    setAttribute(Qt::WA_StyledBackground, true);  // the style sheet paints its background
    setWindowTitle(utf8(SETTINGS_WINDOW_TITLE));

    auto* areas = new QVBoxLayout(this);
    areas->setSizeConstraint(QLayout::SetFixedSize);  // not resizable: the size follows the content
    // Each area has 10 pixels left and right and 5 above and below; neighbours' margins add up.
    areas->setContentsMargins(10, 5, 10, 5);
    areas->setSpacing(10);

    // The display panel's groups on the first page, as the window has always opened; the search's
    // own options on a second page, so that the window keeps its height as options are added.
    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("settings_pages"));
    const auto add_page = [pages](const char* title) {
        auto* page = new QWidget(pages);
        pages->addTab(page, utf8(title));
        auto* page_areas = new QVBoxLayout(page);
        page_areas->setContentsMargins(0, 5, 0, 0);
        page_areas->setSpacing(10);
        return std::pair{page, page_areas};
    };
    const auto [display_page, display_areas] = add_page(DISPLAY_PAGE_TITLE);
    const auto [search_page, search_areas] = add_page(SEARCH_PAGE_TITLE);
    areas->addWidget(pages);

    // 1. The picture and the button that chooses it.
    auto* image_group = new QGroupBox(utf8("画像設定"), display_page);
    auto* image_layout = new QVBoxLayout(image_group);
    image_layout->setContentsMargins(5, 5, 5, 5);
    image_layout->setSpacing(10);
    image_label_ = new QLabel(utf8("画像未設定"), image_group);
    image_label_->setAlignment(Qt::AlignCenter);
    select_image_button_ = new QPushButton(utf8("画像選択"), image_group);
    image_layout->addWidget(image_label_, 1);
    image_layout->addWidget(select_image_button_, 0, Qt::AlignHCenter);
    display_areas->addWidget(image_group);

    // 2. The display text and its font: labels in column 1, controls in column 2.
    auto* text_group = new QGroupBox(utf8("テキスト設定"), display_page);
    auto* grid = new QGridLayout(text_group);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSpacing(10);  // 5 pixels around every cell
    text_input_ = new QPlainTextEdit(text_group);
    text_input_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette white = text_input_->palette();
    white.setColor(QPalette::Base, Qt::white);
    text_input_->setPalette(white);
    set_size_in_characters(*text_input_, TEXT_INPUT_COLUMNS, TEXT_INPUT_LINES);
    font_family_combo_ = editable_combo(text_group, font_families, FAMILY_COMBO_CHARACTERS);
    font_size_combo_ = editable_combo(text_group, font_size_entries(), SIZE_COMBO_CHARACTERS);
    grid->addWidget(new QLabel(utf8("表示テキスト:"), text_group), 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(text_input_, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(utf8("フォント:"), text_group), 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(font_family_combo_, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(new QLabel(utf8("サイズ:"), text_group), 2, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(font_size_combo_, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
    display_areas->addWidget(text_group);
    display_areas->addStretch(1);

    // 3. The formats a search collects, a check box each, named by the extension in capitals.
    auto* formats_group = new QGroupBox(utf8(FORMATS_GROUP_TITLE), search_page);
    auto* formats_grid = new QGridLayout(formats_group);
    formats_grid->setContentsMargins(5, 5, 5, 5);
    formats_grid->setSpacing(10);
    for (const FileFormat& format : known_formats()) {
        const auto index = static_cast<int>(format_boxes_.size());
        auto* box = new QCheckBox(
            QString::fromLatin1(format.extension.data(), static_cast<int>(format.extension.size())).toUpper(),
            formats_group);
        formats_grid->addWidget(box, index / FORMAT_COLUMNS, index % FORMAT_COLUMNS, Qt::AlignLeft);
        std::string extension(format.extension);
        connect(box, &QCheckBox::clicked, this, [this, extension](bool on) { emit format_toggled(extension, on); });
        format_boxes_.push_back({std::move(extension), box});
    }
    search_areas->addWidget(formats_group);

    // The extraction cache: kept or not, its size, and the button that empties it.
    auto* cache_row = new QHBoxLayout();
    cache_row->setContentsMargins(5, 0, 5, 0);
    cache_row->setSpacing(10);
    cache_box_ = new QCheckBox(utf8(CACHE_BOX_TEXT), search_page);
    cache_size_label_ = new QLabel(cache_size_text(0), search_page);
    clear_cache_button_ = new QPushButton(utf8(CLEAR_CACHE_TEXT), search_page);
    cache_row->addWidget(cache_box_);
    cache_row->addWidget(cache_size_label_);
    cache_row->addStretch(1);
    cache_row->addWidget(clear_cache_button_);
    search_areas->addLayout(cache_row);
    search_areas->addStretch(1);

    // 3. The close button at the right end of a plain frame.
    auto* bottom = new QFrame(this);
    bottom->setFrameShape(QFrame::NoFrame);
    auto* bottom_layout = new QHBoxLayout(bottom);
    bottom_layout->setContentsMargins(0, 0, 0, 0);
    about_button_ = new QPushButton(utf8(ABOUT_TITLE), bottom);
    close_button_ = new QPushButton(utf8("閉じる"), bottom);
    bottom_layout->addWidget(about_button_);
    bottom_layout->addStretch(1);
    bottom_layout->addWidget(close_button_);
    areas->addWidget(bottom);

    connect(about_button_, &QPushButton::clicked, this, &SettingsWindow::about_requested);
    connect(close_button_, &QPushButton::clicked, this, &SettingsWindow::close_requested);
}

void SettingsWindow::show_formats(const FormatSet& formats) {
    int checked = 0;
    for (const FormatBox& format : format_boxes_) {
        const bool on = formats.count("." + format.extension) != 0;
        format.box->setChecked(on);
        checked += on ? 1 : 0;
    }
    for (const FormatBox& format : format_boxes_) format.box->setEnabled(!(checked == 1 && format.box->isChecked()));
}

void SettingsWindow::bring_to_front() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // The close box: the owner stores the choices, hides the window and destroys it. When the
    // main window has closed already, the program is ending and Qt closes this window too:
    // then its edits are dropped, as a close of the main window drops every unsaved field.
    if (parentWidget() == nullptr || parentWidget()->isVisible()) emit close_requested();
    event->accept();
}

}  // namespace quorvane
