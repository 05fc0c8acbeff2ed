// Test helpers: temporary folders, writing files, and building ZIP archives in place.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/match/match_types.hpp"
#include "searchrun/message_queue.hpp"
#include "searchrun/result_row.hpp"

namespace quorvane {

// Readable failure messages for the engine's record types.
void PrintTo(const MatchRecord& record, std::ostream* out);
void PrintTo(const FileMatches& matches, std::ostream* out);
void PrintTo(const ResultRow& row, std::ostream* out);
void PrintTo(const StatusMessage& message, std::ostream* out);
void PrintTo(const RowMessage& message, std::ostream* out);
void PrintTo(const DoneMessage& message, std::ostream* out);

// Taken messages one by one in arrival order, each row as a RowMessage.
std::vector<WorkerMessage> in_arrival_order(TakenMessages taken);
std::vector<WorkerMessage> in_arrival_order(TakenFiles taken);

// Every message waiting in `queue`, taken without waiting, one by one in arrival order.
std::vector<WorkerMessage> take_all_messages(MessageQueue& queue);

}  // namespace quorvane

namespace quorvane::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of `relative` inside the folder, as text.
    std::string file(std::string_view relative) const { return (path_ / relative).string(); }

private:
    std::filesystem::path path_;
};

// Writes `bytes` to `path`, creating parent folders. Fails the test on error.
void write_file(const std::string& path, std::string_view bytes);

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string& path);

// One entry of an archive built by write_zip.
struct ZipEntry {
    std::string name;
    std::string bytes;
    bool stored = false;  // true: no compression
};

// Writes a ZIP archive with the entries in the given order (libzip, deflate by default).
void write_zip(const std::string& path, const std::vector<ZipEntry>& entries);

// Runs a command through /bin/sh and gives its exit status, standard output and standard error.
struct CommandResult {
    int exit_status = -1;
    std::string out;
    std::string err;
};
CommandResult run_command(const std::string& command);

}  // namespace quorvane::testing
