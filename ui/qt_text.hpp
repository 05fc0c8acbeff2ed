// Text from the engine (UTF-8) and from string literals into Qt's strings.
#pragma once

#include <QString>
#include <string>

namespace quorvane {

// A UTF-8 literal, such as a window text written in Japanese, as a QString.
inline QString utf8(const char* text) { return QString::fromUtf8(text); }

// A UTF-8 string from the engine as a QString.
inline QString utf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace quorvane
