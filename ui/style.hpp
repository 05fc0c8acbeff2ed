// The program's colours as one style sheet for the main window and everything inside it.
#pragma once

#include <QColor>
#include <QString>

namespace quorvane {

// Object names of the program's windows; the style sheet gives them the main background.
inline constexpr const char* MAIN_WINDOW_NAME = "main_window";
inline constexpr const char* SETTINGS_WINDOW_NAME = "settings_window";

struct StyleColors {
    QColor bg_main;    // windows and plain frames
    QColor bg_frame;   // group boxes, their captions, labels
    QColor bg_accent;  // the result table's headings
    QColor fg_text;    // text
};

// The style sheet of the main window, which Qt passes on to every widget inside it and to the
// windows and boxes that have it as parent: plain frames (exactly QFrame, not its subclasses) on
// the main background; group boxes and their captions on the frame background; labels on the
// frame background with the text colour; buttons with the text colour; the result table white
// with the text colour and its headings on the accent colour. The text colour is for enabled
// controls: disabled ones keep the theme's greyed text (a disabled heading on the theme's
// button colour). Entries, radio buttons, drop-downs and scroll bars keep the theme's colours.
QString style_sheet(const StyleColors& colors);

}  // namespace quorvane
