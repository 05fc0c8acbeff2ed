// One-line diagnostics on standard error.
#include "base/diagnostics.hpp"

#include <unistd.h>

#include <string>

namespace quorvane {

namespace {

// The cast matters where char is signed: byte 0xE3 of a UTF-8 character would be -29, below 0x20,
// and turn into a question mark. As 227 it is kept.
void append_sanitised(std::string& line, std::string_view part) {
    for (const char c : part) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
}

}  // namespace

void print_diagnostic(std::string_view operation, std::string_view path, std::string_view cause) {
    std::string line = "quorvane: ";
    append_sanitised(line, operation);
    line += ": ";
    append_sanitised(line, path);
    line += ": ";
    append_sanitised(line, cause);
    // Added after the parts are sanitised, so it is the line's only newline.
    line += '\n';
    std::size_t written = 0;
    // Normally one pass; a short write continues from the first unwritten byte.
    while (written < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        // On failure the rest of the line is dropped, and the caller is not told.
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out.append(text);
    out += '"';
    return out;
}

}  // namespace quorvane
