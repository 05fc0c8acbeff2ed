// SettingsController's display panel: the text cell, and the picture shown in either image cell.
#include <QFileInfo>
#include <QLabel>
#include <algorithm>

#include "app/settings_controller.hpp"
#include "base/diagnostics.hpp"
#include "ui/display_picture.hpp"
#include "ui/platform.hpp"
#include "ui/wrapping_label.hpp"

namespace quorvane {

namespace {

// The stored size is drawn within these bounds; the stored value itself stays as it is. A
// size of 0 or below has no meaning and is drawn at the default size; a larger one than the
// maximum would only fill the screen with a few letters.
constexpr int MAX_DRAWN_POINT_SIZE = 200;

// Width of the display panel's text lines.
constexpr int DISPLAY_TEXT_WRAP_WIDTH = 360;

int drawn_point_size(int stored) {
    if (stored <= 0) return DEFAULT_DISPLAY_FONT_SIZE;
    return std::min(stored, MAX_DRAWN_POINT_SIZE);
}

}  // namespace

QWidget* SettingsController::create_text_cell(QWidget* parent) {
    // As wide as its wrapped text at least, so that its lines break at the wrap width and not
    // where the column's share of the width happens to end. Where the folder rows, the text
    // and the picture need more than the window's width, the window widens.
    text_display_label = new WrappingLabel(DISPLAY_TEXT_WRAP_WIDTH, parent);
    return text_display_label;
}

QWidget* SettingsController::create_picture_cell(QWidget* parent) {
    main_image_label = new QLabel(QString::fromUtf8("画像未設定"), parent);
    main_image_label->setAlignment(Qt::AlignCenter);
    return main_image_label;
}

void SettingsController::show_display_panel() {
    if (!image_path.isEmpty()) _set_main_image(image_path);
    update_display_text_area();
}

void SettingsController::update_display_text_area() {
    if (text_display_label == nullptr) return;
    // A family that is not installed falls back to the system's font when drawn.
    display_font = QFont(display_font_family);
    display_font.setPointSize(drawn_point_size(display_font_size));
    text_display_label->setFont(display_font);
    text_display_label->setText(display_text.isEmpty() ? QString::fromUtf8("テキスト未設定") : display_text);
}

void SettingsController::_set_main_image(const QString& path) {
    if (main_image_label == nullptr) return;
    show_picture(*main_image_label, main_preview_image, path, root_);
}

void SettingsController::_set_settings_image(const QString& path) {
    if (settings_window.isNull() || settings_image_label.isNull()) return;
    show_picture(*settings_image_label, settings_preview_image, path, settings_window);
}

void SettingsController::show_picture(QLabel& cell, QPixmap& picture, const QString& path, QWidget* box_parent) {
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        // A picture that has gone: the placeholder, silently; the path stays in the settings.
        picture = QPixmap();
        cell.setText(QString::fromUtf8("画像未設定"));
        return;
    }
    // Decoded anew at every call, so a picture changed on disk shows as it is now.
    QString error;
    QPixmap decoded = load_display_picture(path, error);
    if (decoded.isNull()) {
        // The cell keeps what it showed before.
        print_diagnostic("load image", path.toStdString(), error.toStdString());
        platform_.show_error(box_parent, QString::fromUtf8("エラー"),
                             QString::fromUtf8("画像の読み込みに失敗しました。\n") + error);
        return;
    }
    picture = std::move(decoded);
    cell.setPixmap(picture);
}

}  // namespace quorvane
