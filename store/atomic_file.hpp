// Writing a file so that readers see either the old content or the whole new one.
#pragma once

#include <string>
#include <string_view>

#include "base/file_access.hpp"

namespace quorvane {

// Writes into a temporary file in the target's folder; commit() renames it over the target.
// Until then the target is untouched; a writer destroyed without commit() removes its
// temporary file. Every failure throws std::runtime_error whose message names the cause.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Appends bytes to the temporary file. Throws on a failed write.
    void write(std::string_view bytes);
    // Flushes to disk and renames the temporary file over the target. Throws on failure.
    void commit();

private:
    std::string target_;
    std::string temporary_;
    FileDescriptor fd_;
    bool committed_ = false;
};

// Replaces the file at `path` with `content` as AtomicFileWriter does. Throws on failure.
void write_file_atomically(const std::string& path, std::string_view content);

}  // namespace quorvane
