// Test helpers shared by the engine's tests.
#include "tests/support/test_support.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace quorvane {

// GoogleTest finds PrintTo through the namespace of the printed type, so these overloads must stay
// in the same namespace as the records. Without them a failed comparison may show only raw bytes.
void PrintTo(const MatchRecord& record, std::ostream* out) {
    *out << "{\"" << record.location << "\", " << record.count << ", \"" << record.preview << "\"}";
}

void PrintTo(const FileMatches& matches, std::ostream* out) {
    *out << "{records: [";
    for (const MatchRecord& record : matches.records) {
        PrintTo(record, out);
        *out << " ";
    }
    *out << "], total: " << matches.total;
    // Printed only when a problem is set, with its kind as the number behind the enumerator.
    if (matches.problem)
        *out << ", problem: " << static_cast<int>(matches.problem->kind) << " \"" << matches.problem->detail << "\"";
    *out << "}";
}

void PrintTo(const ResultRow& row, std::ostream* out) {
    *out << "{" << row.no << ", " << row.filename << ", " << row.location << ", " << row.count_unit << ", "
         << row.count_file << ", \"" << row.preview << "\", " << row.path << "}";
}

void PrintTo(const StatusMessage& message, std::ostream* out) {
    *out << "status " << message.searched_files << "/" << message.total_files;
}

void PrintTo(const RowMessage& message, std::ostream* out) {
    *out << "row ";
    PrintTo(message.row, out);
}

void PrintTo(const DoneMessage& message, std::ostream* out) {
    *out << "done {" << message.total_files << ", " << message.matched_files << ", " << message.cancelled << "}";
}

// Takes the batch by value, so the row callback can move each row out of it. The two callbacks
// append to one vector, which merges rows and other messages in the order they are visited.
std::vector<WorkerMessage> in_arrival_order(TakenMessages taken) {
    std::vector<WorkerMessage> messages;
    for_each_in_arrival_order(
        taken, [&](ResultRow& row) { messages.emplace_back(RowMessage{std::move(row)}); },
        [&](WorkerMessage& message) { messages.push_back(std::move(message)); });
    return messages;
}

std::vector<WorkerMessage> in_arrival_order(TakenFiles taken) {
    std::vector<WorkerMessage> messages;
    // The rows arrive as const here, so each one is copied into its message, while the other
    // messages are still moved.
    for_each_in_arrival_order(
        taken, [&](const ResultRow& row) { messages.emplace_back(RowMessage{row}); },
        [&](WorkerMessage& message) { messages.push_back(std::move(message)); });
    return messages;
}

std::vector<WorkerMessage> take_all_messages(MessageQueue& queue) { return in_arrival_order(queue.take_all_grouped()); }

}  // namespace quorvane

namespace quorvane::testing {

TempDir::TempDir() {
    std::random_device device;
    for (;;) {
        path_ = std::filesystem::temp_directory_path() / ("quorvane-test-" + std::to_string(device()));
        // False means that the name is already taken, and the loop tries another number. Real
        // errors throw, so an unwritable temporary folder does not loop forever.
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    // The error_code overloads keep filesystem errors from being thrown out of the destructor.
    std::error_code ignored;
    // Make everything removable again (tests may have taken permissions away).
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, so the symlink check keeps the change away from folders
        // outside this one. Permissions are added before the iterator steps on, since that step
        // opens the folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, std::string_view bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_zip(const std::string& path, const std::vector<ZipEntry>& entries) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int error = 0;
    // ZIP_TRUNCATE discards an archive already at this path, so no old entries remain.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << "cannot create " << path;
    for (const ZipEntry& entry : entries) {
        // The last argument, 0, tells libzip not to free the bytes, which still belong to entries.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        ASSERT_NE(source, nullptr);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << zip_strerror(archive);
        if (entry.stored) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // The buffers must live until zip_close, which writes the archive.
    ASSERT_EQ(zip_close(archive), 0) << "cannot write " << path;
}

CommandResult run_command(const std::string& command) {
    CommandResult result;
    // A writable array, because mkstemp puts the real name in place of the X characters.
    char err_name[] = "/tmp/quorvane-test-stderr-XXXXXX";
    const int err_fd = mkstemp(err_name);
    // Only the file's existence is needed, as the shell opens it again by name.
    close(err_fd);
    // popen gives a single pipe, so standard error goes through a file. The redirection is added
    // at the end and covers only the last command of a list such as "a; b".
    FILE* pipe = popen((command + " 2>" + err_name).c_str(), "r");
    if (pipe == nullptr) return result;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) result.out.append(chunk, n);
    const int status = pclose(pipe);
    // A command ended by a signal has no exit code and gives -1, the same value as when popen
    // fails.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after pclose, when the shell has ended, and before the file is removed.
    result.err = read_file(err_name);
    unlink(err_name);
    return result;
}

}  // namespace quorvane::testing
