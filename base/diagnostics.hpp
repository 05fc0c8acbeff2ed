// The program's only diagnostics: one line on standard error per failure.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// Writes "quorvane: {operation}: {path}: {cause}" as one line to standard error, in a single
// write so that lines from several threads never interleave. Control characters in the
// parts are shown as "?" so that one diagnostic always stays one line.
void print_diagnostic(std::string_view operation, std::string_view path, std::string_view cause);

// `text` between double quotes, for naming a value inside a diagnostic's cause.
std::string quoted(std::string_view text);

}  // namespace quorvane
