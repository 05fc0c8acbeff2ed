// Loading a picture for the display panel: decoded, then scaled down into a fixed box.
#pragma once

#include <QPixmap>
#include <QString>

namespace quorvane {

// Every displayed picture fits into a box of this many pixels square.
inline constexpr int DISPLAY_PICTURE_BOX = 180;

// The picture at `path`, scaled down smoothly in true colour to fit DISPLAY_PICTURE_BOX square
// with its aspect ratio and its colours kept, whatever its format (palette, grey, 16 bits per
// channel, alpha); a picture that fits already keeps its size. On failure returns a null pixmap
// and puts the cause into `error`.
QPixmap load_display_picture(const QString& path, QString& error);

}  // namespace quorvane
