// The Japanese wording of a problem's detail, as the list of files that could not be searched shows it.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// The lead put before a text that only a library gave (MuPDF's, libzip's or the system's own
// words), when nothing of the program's names it.
inline constexpr std::string_view LIBRARY_MESSAGE_LEAD = "読み取りエラー: ";

// The detail of a problem (ReadProblem::detail, in the words the readers and the diagnostic
// lines use) in Japanese: every cause the program names is said in Japanese, the places it
// names (a sheet, a page, a slide, a part of the package) kept with it, and texts of outside
// libraries (an error of the XML parser, of libzip, of MuPDF, of the system) kept as they
// are after a Japanese lead. An empty detail stays empty. Never throws but for running out of
// memory.
std::string problem_detail_text(std::string_view detail);

}  // namespace quorvane
