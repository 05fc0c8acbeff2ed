// Decoding and scaling the display picture.
#include "ui/display_picture.hpp"

#include <QImage>
#include <QImageReader>

namespace quorvane {

QPixmap load_display_picture(const QString& path, QString& error) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // QImageReader refuses pictures beyond its allocation limit, which bounds the memory used.
    QImage image = reader.read();
    if (image.isNull()) {
        error = reader.errorString();
        return {};
    }
    if (image.width() > DISPLAY_PICTURE_BOX || image.height() > DISPLAY_PICTURE_BOX) {
        // Smooth scaling in the picture's own format goes wrong for some of PNG's formats: a
        // 1-bit palette loses its colours (black, or black-and-white noise), 16 bits per channel
        // with alpha gets its channels mixed up. In 8-bit true colour every format keeps them.
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        image = image.scaled(DISPLAY_PICTURE_BOX, DISPLAY_PICTURE_BOX, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QPixmap picture = QPixmap::fromImage(image);
    if (picture.isNull()) error = QStringLiteral("cannot convert the picture for display");
    return picture;
}

}  // namespace quorvane
