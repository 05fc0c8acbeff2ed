// Bounded reading of the JSON files, and their atomic writing.
#include "store/json_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/file_access.hpp"
#include "base/unicode_text.hpp"
#include "store/atomic_file.hpp"
#include "store/json_layout.hpp"

namespace quorvane {

namespace {

// Loads a JSON file in stages: the whole file is pulled into memory under a size cap, its raw
// bytes are checked, and only then does the parser see them, under a nesting cap. Saving turns the
// document into text first and then hands that text to the atomic writer.
std::string read_bounded(const std::string& path) {
    const FileDescriptor fd = open_regular_file(path);
    std::string bytes;
    char chunk[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("cannot read: ") + std::strerror(errno));
        }
        if (n == 0) return bytes;
        // Tested before appending, so `bytes` never outgrows the limit: exactly 8388608 bytes
        // pass, one more is refused.
        if (bytes.size() + static_cast<std::size_t>(n) > MAX_JSON_FILE_BYTES) {
            throw std::runtime_error("file too large");
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

nlohmann::ordered_json read_json_file(const std::string& path) {
    const std::string bytes = read_bounded(path);
    // nlohmann skips a byte-order mark silently; the files must not have one.
    if (bytes.starts_with("\xEF\xBB\xBF")) throw std::runtime_error("byte-order mark before the document");
    if (!is_valid_utf8(bytes)) throw std::runtime_error("not valid UTF-8");
    const nlohmann::ordered_json::parser_callback_t limit_depth = [](int depth, nlohmann::ordered_json::parse_event_t,
                                                                     nlohmann::ordered_json&) {
        // Runs while the parser is still building the document, so a deep one is abandoned
        // partway. The exception is not nlohmann's, so it passes the catch below unchanged.
        if (depth > MAX_JSON_DEPTH) throw std::runtime_error("JSON nested too deeply");
        return true;
    };
    try {
        return nlohmann::ordered_json::parse(bytes, limit_depth);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(e.what());
    }
}

void write_json_file(const std::string& path, const nlohmann::ordered_json& document) {
    write_file_atomically(path, format_json(document));
}

}  // namespace quorvane
