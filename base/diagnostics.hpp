// The program's only diagnostics: one line on standard error per failure.
#pragma once

#include <string_view>

namespace quorvane {

// Writes "quorvane: {operation}: {path}: {cause}" as one line to standard error, in a single
// write so that lines from several threads never interleave. Control characters in the
// parts are shown as "?" so that one diagnostic always stays one line.
void print_diagnostic(std::string_view operation, std::string_view path, std::string_view cause);

}  // namespace quorvane
