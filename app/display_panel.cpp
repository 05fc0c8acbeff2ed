// FileSearchApp's display panel on the main window: the text cell and the image cell.
#include <QFileInfo>
#include <QLabel>
#include <algorithm>

#include "app/file_search_app.hpp"
#include "search/diagnostics.hpp"
#include "ui/display_picture.hpp"
#include "ui/platform.hpp"
#include "ui/wrapping_label.hpp"

namespace quorvane {

namespace {

// Sizes beyond this are drawn at this size: a larger one only costs memory.
constexpr int MAX_RENDERED_POINT_SIZE = 400;

}  // namespace

void FileSearchApp::update_display_text_area() {
    if (text_display_label == nullptr) return;
    display_font = QFont(display_font_family);
    // A size of 0 or below keeps the default size of the font.
    if (display_font_size > 0) display_font.setPointSize(std::min(display_font_size, MAX_RENDERED_POINT_SIZE));
    text_display_label->setFont(display_font);
    text_display_label->setText(display_text.isEmpty() ? QString::fromUtf8("テキスト未設定") : display_text);
}

void FileSearchApp::_set_main_image(const QString& path) {
    if (main_image_label == nullptr) return;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        main_preview_image = QPixmap();
        main_image_label->setText(QString::fromUtf8("画像未設定"));
        return;
    }
    QString error;
    const QPixmap picture = load_display_picture(path, error);
    if (picture.isNull()) {
        print_diagnostic("load image", path.toStdString(), error.toStdString());
        platform_.show_error(root, QString::fromUtf8("エラー"),
                             QString::fromUtf8("画像の読み込みに失敗しました。\n") + error);
        return;
    }
    main_preview_image = picture;
    main_image_label->setPixmap(main_preview_image);
}

}  // namespace quorvane
