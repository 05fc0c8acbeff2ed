// FileSearchApp's display panel: the text cell, and the picture shown in either image cell.
#include <QFileInfo>
#include <QLabel>
#include <algorithm>

#include "app/file_search_app.hpp"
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

int drawn_point_size(int stored) {
    if (stored <= 0) return DEFAULT_DISPLAY_FONT_SIZE;
    return std::min(stored, MAX_DRAWN_POINT_SIZE);
}

}  // namespace

void FileSearchApp::update_display_text_area() {
    if (text_display_label == nullptr) return;
    // A family that is not installed falls back to the system's font when drawn.
    display_font = QFont(display_font_family);
    display_font.setPointSize(drawn_point_size(display_font_size));
    text_display_label->setFont(display_font);
    text_display_label->setText(display_text.isEmpty() ? QString::fromUtf8("テキスト未設定") : display_text);
}

void FileSearchApp::_set_main_image(const QString& path) {
    if (main_image_label == nullptr) return;
    _show_picture(*main_image_label, main_preview_image, path, root);
}

void FileSearchApp::_set_settings_image(const QString& path) {
    if (settings_window.isNull() || settings_image_label.isNull()) return;
    _show_picture(*settings_image_label, settings_preview_image, path, settings_window);
}

void FileSearchApp::_show_picture(QLabel& cell, QPixmap& picture, const QString& path, QWidget* box_parent) {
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
