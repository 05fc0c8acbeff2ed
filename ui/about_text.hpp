// The text of the box "Quorvane について": the versions of the program and its libraries, the licence.
#pragma once

#include <QString>

namespace quorvane {

// "Quorvane VERSION", a blank line, one line per library that shapes the results ("MuPDF
// 1.21.1"...; Qt's as loaded at run time last), a blank line and the licence.
QString about_text();

}  // namespace quorvane
