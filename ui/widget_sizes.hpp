// Widths given in characters, as entries and drop-downs are sized.
#pragma once

#include <QSize>

class QComboBox;
class QLineEdit;
class QWidget;

namespace quorvane {

// The size of `characters` characters in `widget`'s font, the digit "0" being the unit of width.
QSize text_size_in_characters(const QWidget& widget, int characters);

// Fixes `edit`'s width to `characters` characters plus its frame.
void set_width_in_characters(QLineEdit& edit, int characters);

// Fixes `combo`'s width to `characters` characters plus its frame and arrow.
void set_width_in_characters(QComboBox& combo, int characters);

}  // namespace quorvane
