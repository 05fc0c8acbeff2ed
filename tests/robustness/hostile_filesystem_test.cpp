// Hostile file systems: FIFOs, sockets and devices named like documents, folder loops, files
// that change between collection and search, and names that no shell or CSV reader expects.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "export/csv_writer.hpp"
#include "searchrun/collect_files.hpp"
#include "tests/support/hostile_support.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr std::string_view KEYWORD = "鍵語";

// Binds a listening UNIX socket at `path` (its descriptor stays open until the test ends).
class SocketFile {
public:
    explicit SocketFile(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
        EXPECT_EQ(::listen(fd_, 1), 0);
    }
    ~SocketFile() { ::close(fd_); }
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;

private:
    int fd_;
};

std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The diagnostic prefix that a failing open gives for `path`, by its reader ("" for the silent
// plain-text reader).
std::string open_failure_prefix(const std::string& path) {
    const std::string ext = file_extension(path);
    if (ext == ".pdf") return "quorvane: open PDF: " + path + ": ";
    if (ext == ".docx") return "quorvane: read DOCX: " + path + ": ";
    if (ext == ".xlsx") return "quorvane: read XLSX: " + path + ": ";
    if (ext == ".pptx") return HAS_PPTX ? "quorvane: read PPTX: " + path + ": " : "";
    return "";
}

// Searches `files` in a child process (a blocking open would hang it, not the tests): the run
// ends, only `good` has rows, and each failing file gives its reader's one diagnostic.
void expect_only_good_file_found(const std::vector<std::string>& files, const std::string& good,
                                 const std::vector<std::string>& failing) {
    const hostile::ChildOutcome child =
        hostile::run_in_child([&] { return hostile::run_summary(files, {std::string(KEYWORD)}, 2); }, 60);
    ASSERT_TRUE(child.finished) << "the search blocked";
    ASSERT_EQ(child.exit_code, 0) << child.result;
    const std::string good_name = good.substr(good.find_last_of('/') + 1);
    EXPECT_EQ(child.result, "done " + std::to_string(files.size()) + " 1 " + good_name + "@行1x1");
    std::vector<std::string> expected;
    for (const std::string& path : failing)
        if (const std::string prefix = open_failure_prefix(path); !prefix.empty()) expected.push_back(prefix);
    std::vector<std::string> lines = sorted(hostile::lines_of(child.diagnostics));
    ASSERT_EQ(lines.size(), expected.size()) << child.diagnostics;
    expected = sorted(expected);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
}

TEST(HostileFileSystem, FifosSocketsAndDevicesNamedLikeDocumentsAreNeverRead) {
    TempDir dir;
    const std::string folder = dir.file("docs");
    std::filesystem::create_directories(folder);
    std::vector<std::string> failing;
    for (const char* name : {"pipe.txt", "pipe.pdf", "pipe.docx", "pipe.xlsx", "pipe.pptx"}) {
        failing.push_back(folder + "/" + name);
        ASSERT_EQ(::mkfifo(failing.back().c_str(), 0600), 0);
    }
    failing.push_back(folder + "/sock.xlsx");
    const SocketFile socket_file(failing.back());
    failing.push_back(folder + "/sock.md");
    const SocketFile second_socket(failing.back());
    const std::pair<const char*, const char*> devices[] = {
        {"zero.txt", "/dev/zero"},       {"zero.pdf", "/dev/zero"},  {"zero.docx", "/dev/zero"},
        {"urandom.csv", "/dev/urandom"}, {"null.pptx", "/dev/null"}, {"tty.html", "/dev/tty"},
    };
    for (const auto& [name, target] : devices) {
        failing.push_back(folder + "/" + name);
        std::filesystem::create_symlink(target, failing.back());
    }
    const std::string good = folder + "/good.txt";
    write_file(good, std::string(KEYWORD) + "\n");

    const std::vector<std::string> files = collect_files({folder});
    std::vector<std::string> expected = failing;
    expected.push_back(good);
    if (!HAS_PPTX) std::erase_if(expected, [](const std::string& path) { return path.ends_with(".pptx"); });
    ASSERT_EQ(sorted(files), sorted(expected)) << "every entry named like a document is collected";
    std::erase_if(failing,
                  [&](const std::string& path) { return std::find(files.begin(), files.end(), path) == files.end(); });
    expect_only_good_file_found(files, good, failing);
}

// Files of /proc and /sys look regular but are no documents: /proc/kmsg blocks until the
// kernel logs something (and reading it takes the messages away), /proc/self/status has text
// though it claims a size of 0. Links to them named like documents are refused unread.
TEST(HostileFileSystem, KernelInterfaceFilesNamedLikeDocumentsAreNeverRead) {
    TempDir dir;
    const std::string folder = dir.file("docs");
    std::filesystem::create_directories(folder);
    std::vector<std::pair<std::string, std::string>> links = {
        {"status.txt", "/proc/self/status"}, {"status.docx", "/proc/self/status"}, {"mounts.pdf", "/proc/self/mounts"}};
    for (const char* target :
         {"/proc/kmsg", "/sys/kernel/mm/transparent_hugepage/enabled", "/sys/devices/system/cpu/online"})
        if (::access(target, F_OK) == 0)
            for (const char* extension : {".txt", ".pdf", ".xlsx"})
                links.emplace_back(std::filesystem::path(target).filename().string() + extension, target);
    std::vector<std::string> failing;
    for (const auto& [name, target] : links) {
        failing.push_back(folder + "/" + name);
        std::filesystem::create_symlink(target, failing.back());
    }
    const std::string good = folder + "/good.txt";
    write_file(good, std::string(KEYWORD) + "\n");
    const std::vector<std::string> files = collect_files({folder});
    ASSERT_EQ(files.size(), failing.size() + 1);
    expect_only_good_file_found(files, good, failing);

    const hostile::ChildOutcome child =
        hostile::run_in_child([&] { return hostile::run_summary({folder + "/status.txt"}, {"Name:"}); }, 60);
    EXPECT_EQ(child.result, "done 1 0");
    EXPECT_EQ(child.diagnostics, "");
}

TEST(HostileFileSystem, FolderLoopsThroughLinksAreNotFollowed) {
    TempDir dir;
    const std::string root = dir.file("root");
    write_file(root + "/a.txt", "鍵語\n");
    write_file(root + "/sub/b.txt", "鍵語\n");
    std::filesystem::create_directory_symlink("..", root + "/sub/up");
    std::filesystem::create_directory_symlink(".", root + "/sub/here");
    std::filesystem::create_directories(root + "/sub/deeper");
    std::filesystem::create_directory_symlink(root, root + "/sub/deeper/root_again");
    std::filesystem::create_symlink("loop_b", root + "/loop_a.txt");  // links to each other
    std::filesystem::create_symlink("loop_a.txt", root + "/loop_b");
    std::filesystem::create_directory_symlink("self", dir.file("self"));  // a folder field naming a loop

    const std::vector<std::string> files = collect_files({root, dir.file("self"), root + "/sub/up"});
    // The root's tree once (the link loop named .txt is a file entry that cannot be opened), the
    // looping folder field nothing, and a link given as a folder field is walked like a folder.
    EXPECT_EQ(sorted(files), sorted({root + "/a.txt", root + "/loop_a.txt", root + "/sub/b.txt", root + "/sub/up/a.txt",
                                     root + "/sub/up/loop_a.txt", root + "/sub/up/sub/b.txt"}));
    const hostile::RunOutcome run = hostile::run_worker(files, {std::string(KEYWORD)}, 2);
    EXPECT_EQ(run.done, (DoneMessage{6, 4, false}));
    EXPECT_EQ(run.diagnostics, "");
}

TEST(HostileFileSystem, FilesThatChangeBetweenCollectionAndSearch) {
    TempDir dir;
    const std::string folder = dir.file("docs");
    // Every kind of document, each holding the keyword when collected.
    write_file(folder + "/deleted.txt", "鍵語\n");
    write_file(folder + "/folder.pdf", "%PDF-1.4\n");
    write_file(folder + "/fifo.docx", hostile::raw_zip(hostile::docx_package(KEYWORD)));
    write_file(folder + "/device.xlsx", hostile::raw_zip(hostile::xlsx_package(KEYWORD)));
    write_file(folder + "/dangling.pptx", hostile::raw_zip(hostile::pptx_package(KEYWORD)));
    write_file(folder + "/emptied.docx", hostile::raw_zip(hostile::docx_package(KEYWORD)));
    write_file(folder + "/fifo.txt", "鍵語\n");
    write_file(folder + "/zz_good.txt", "鍵語\n");
    const std::vector<std::string> files = collect_files({folder});

    std::filesystem::remove(folder + "/deleted.txt");
    std::filesystem::remove(folder + "/folder.pdf");
    std::filesystem::create_directory(folder + "/folder.pdf");
    std::filesystem::remove(folder + "/fifo.docx");
    ASSERT_EQ(::mkfifo((folder + "/fifo.docx").c_str(), 0600), 0);
    std::filesystem::remove(folder + "/fifo.txt");
    ASSERT_EQ(::mkfifo((folder + "/fifo.txt").c_str(), 0600), 0);
    std::filesystem::remove(folder + "/device.xlsx");
    std::filesystem::create_symlink("/dev/zero", folder + "/device.xlsx");
    std::filesystem::remove(folder + "/dangling.pptx");
    std::filesystem::create_symlink(folder + "/nothing-here", folder + "/dangling.pptx");
    std::filesystem::resize_file(folder + "/emptied.docx", 0);

    std::vector<std::string> failing = files;
    std::erase(failing, folder + "/zz_good.txt");
    expect_only_good_file_found(files, folder + "/zz_good.txt", failing);
}

// A name with a line feed, a carriage return, quotes, a command substitution, a tab and bytes
// that are not UTF-8. The engine keeps paths as raw bytes: collection, rows, CSV and the
// command-line tool give them back unchanged; a diagnostic shows the control characters as "?".
TEST(HostileFileSystem, NamesWithControlCharactersQuotesAndInvalidUtf8) {
    TempDir dir;
    // A shell that ran a name would create PWNED in the folder the tool runs in.
    const std::string marker = dir.file("PWNED");
    const std::string odd = "line\none\r\"q\" 'single' $(touch PWNED) `touch PWNED`;touch PWNED\t\xFF\xFE\x80";
    const std::string folder = dir.file("d\n$(touch PWNED)");
    const std::string text = folder + "/" + odd + ".txt";
    const std::string docx = folder + "/" + odd + ".docx";
    const std::string broken = folder + "/" + odd + ".pdf";
    write_file(text, "前 鍵語 後\n");
    write_file(docx, hostile::raw_zip(hostile::docx_package(KEYWORD)));
    write_file(broken, "not a PDF");

    const std::vector<std::string> files = collect_files({folder});
    ASSERT_EQ(sorted(files), sorted({text, docx, broken}));
    const hostile::RunOutcome run = hostile::run_worker(files, {std::string(KEYWORD)}, 2);
    EXPECT_EQ(run.done, (DoneMessage{3, 2, false}));
    ASSERT_EQ(run.rows.size(), 2u);
    for (const ResultRow& row : run.rows) {
        EXPECT_TRUE(row.path == text || row.path == docx) << row.path;
        EXPECT_EQ(row.filename, row.path.substr(folder.size() + 1));
    }
    // One diagnostic line, control characters shown as "?", other bytes as they are.
    std::string shown = broken;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    EXPECT_EQ(run.diagnostics.rfind("quorvane: open PDF: " + shown + ": ", 0), 0u) << run.diagnostics;
    EXPECT_EQ(std::count(run.diagnostics.begin(), run.diagnostics.end(), '\n'), 1);

    // The CSV holds every byte of the names; a double quote is doubled inside its quoted field.
    const auto quoted = [](const std::string& field) {
        std::string out = "\"";
        for (const char c : field) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        return out + "\"";
    };
    const std::string csv_path = dir.file("out.csv");
    write_results_csv(csv_path, "鍵語", "2025-01-01 00:00:00", run.rows);
    const std::string csv = read_file(csv_path);
    for (const ResultRow& row : run.rows) {
        const std::string expected_row = quoted(std::to_string(row.no)) + "," + quoted(row.filename) + "," +
                                         quoted(row.location) + "," + quoted(std::to_string(row.count_unit)) + "," +
                                         quoted(std::to_string(row.count_file)) + "," + quoted(row.preview) + "," +
                                         quoted(row.path) + "\r\n";
        EXPECT_NE(csv.find(expected_row), std::string::npos) << csv;
    }

    // The command-line tool, end to end, on the same folder: the same path bytes, no shell.
    const std::string command =
        "cd " + dir.path().string() + " && " + std::string(QUORVANE_CLI_PATH) + " -q -j 1 -k 鍵語 \"$HOSTILE_FOLDER\"";
    ASSERT_EQ(::setenv("HOSTILE_FOLDER", folder.c_str(), 1), 0);
    const testing::CommandResult result = testing::run_command(command);
    ::unsetenv("HOSTILE_FOLDER");
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.out.find("," + quoted(text) + "\r\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("," + quoted(docx) + "\r\n"), std::string::npos) << result.out;
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a name was run as a command";
}

}  // namespace
}  // namespace quorvane
