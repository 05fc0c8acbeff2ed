// The settings window's widgets: picture, display text, font family and size, the formats a
// search collects, the about button, close button.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "search/file_formats.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quorvane {

// Title of the settings window.
inline constexpr const char* SETTINGS_WINDOW_TITLE = "画像・テキスト設定";
// Entries of the size drop-down: "8" to "32".
inline constexpr int FONT_SIZE_MIN_ENTRY = 8;
inline constexpr int FONT_SIZE_MAX_ENTRY = 32;

// `families` without duplicates, in ascending order of their characters' code points
// (case-sensitive, so "Z" comes before "a").
QStringList sorted_unique_families(QStringList families);

// The entries of the size drop-down: "8", "9", ..., "32".
QStringList font_size_entries();

// The button that shows the program's versions and licence, and the title of that box.
inline constexpr const char* ABOUT_TITLE = "Quorvane について";

// The settings window's two pages: the display panel's picture and text, then the search's
// options (the formats, the cache).
inline constexpr const char* DISPLAY_PAGE_TITLE = "表示";
inline constexpr const char* SEARCH_PAGE_TITLE = "検索";

// The group of the formats a search collects.
inline constexpr const char* FORMATS_GROUP_TITLE = "検索するファイル形式";

// The extraction cache's check box and button.
inline constexpr const char* CACHE_BOX_TEXT = "抽出テキストをキャッシュする";
inline constexpr const char* CLEAR_CACHE_TEXT = "キャッシュを消去";

// The text of the cache's size: "使用量: 12.3 MB" (KB below a megabyte, GB from a gigabyte).
QString cache_size_text(std::int64_t bytes);

// One format's check box in the settings window.
struct FormatBox {
    std::string extension;  // as in the settings, without the dot ("pdf")
    QCheckBox* box;
};

// A modeless window of its parent, not resizable (its size follows its content), laid out
// from top to bottom: the group "画像設定" with the picture cell and the button "画像選択",
// the group "テキスト設定" with the text field and the two editable drop-downs, the group
// "検索するファイル形式" with a check box per known format, a row with the extraction cache's
// check box, the size it takes and the button "キャッシュを消去", and a frame with the button "Quorvane について" at
// the left (it emits `about_requested`) and the button "閉じる" at the right. The button "閉じる" and the close box
// both emit `close_requested`; the owner's handler stores the choices and destroys the window. A close while the
// parent is hidden (the program ending) emits nothing.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    // `font_families` fills the family drop-down as given (sort it first).
    SettingsWindow(QWidget* parent, const QStringList& font_families);

    QLabel* image_label() const { return image_label_; }
    QPushButton* select_image_button() const { return select_image_button_; }
    QPlainTextEdit* text_input() const { return text_input_; }
    QComboBox* font_family_combo() const { return font_family_combo_; }
    QComboBox* font_size_combo() const { return font_size_combo_; }
    QPushButton* about_button() const { return about_button_; }
    QPushButton* close_button() const { return close_button_; }
    // The formats' check boxes, in the order of known_formats().
    const std::vector<FormatBox>& format_boxes() const { return format_boxes_; }
    QCheckBox* cache_box() const { return cache_box_; }
    QLabel* cache_size_label() const { return cache_size_label_; }
    QPushButton* clear_cache_button() const { return clear_cache_button_; }

    // Shows the size the cache takes on disk.
    void show_cache_size(std::int64_t bytes);

    // Checks the boxes of `formats` and no others. While one box alone is checked it cannot be
    // unchecked (it is disabled): a search always has a format to collect.
    void show_formats(const FormatSet& formats);

    // Brings the window to the front and gives it the keyboard focus.
    void bring_to_front();

signals:
    void close_requested();
    void about_requested();
    // The user checked or unchecked the box of the format `extension` (without the dot).
    void format_toggled(const std::string& extension, bool on);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* image_label_ = nullptr;
    QPushButton* select_image_button_ = nullptr;
    QPlainTextEdit* text_input_ = nullptr;
    QComboBox* font_family_combo_ = nullptr;
    QComboBox* font_size_combo_ = nullptr;
    QPushButton* about_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
    std::vector<FormatBox> format_boxes_;
    QCheckBox* cache_box_ = nullptr;
    QLabel* cache_size_label_ = nullptr;
    QPushButton* clear_cache_button_ = nullptr;
};

// Shows `text` in the editable drop-down `combo`, selecting the entry of that text if there
// is one (so that its list opens there).
void set_combo_text(QComboBox& combo, const QString& text);

}  // namespace quorvane
