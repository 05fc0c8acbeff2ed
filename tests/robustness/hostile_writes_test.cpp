// Writes that fail: the settings, the history and the CSV export on a full disk (a file size
// limit in a child process, which binds root too), onto a folder, or without a data folder.
// The previous file stays whole and readable, and the program goes on as its rules say.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "export/csv_writer.hpp"
#include "store/history.hpp"
#include "store/settings.hpp"
#include "tests/support/hostile_support.hpp"
#include "tests/support/store_temp_dir.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;
using testing_support::TempAppdata;

// Runs `write` in a child whose files may not grow beyond `limit` bytes: a write past it fails
// with EFBIG, as on a full disk (SIGXFSZ is ignored so that the write returns the error).
hostile::ChildOutcome on_full_disk(rlim_t limit, const std::function<std::string()>& write) {
    return hostile::run_in_child(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit small{};
            ::getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = limit;
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return std::string("cannot set the limit");
            return write();
        },
        60);
}

std::vector<std::string> entries_of(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

const std::string FILE_TOO_LARGE = std::strerror(EFBIG);

// ---------------------------------------------------------------------------------------------
// Settings

const std::string OLD_CONFIG = "{\n  \"folders\": [\"/old\", \"\", \"\", \"\", \"\"],\n  \"hand_added\": 1\n}";

TEST(HostileWrites, SettingsOnAFullDiskKeepTheOldFileAndTheNextWriteWorks) {
    const TempAppdata appdata;
    appdata.put("config.json", OLD_CONFIG);
    const hostile::ChildOutcome child = on_full_disk(4096, [] {
        save_folder_list({std::string(65536, 'x'), "", "", "", ""});
        return std::string("returned");
    });
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.result, "returned");  // the failure is not the caller's business
    EXPECT_EQ(child.diagnostics.rfind("quorvane: save settings: " + appdata.file("config.json") + ": ", 0), 0u)
        << child.diagnostics;
    EXPECT_NE(child.diagnostics.find(FILE_TOO_LARGE), std::string::npos) << child.diagnostics;
    EXPECT_EQ(hostile::lines_of(child.diagnostics).size(), 1u);

    EXPECT_EQ(appdata.read("config.json"), OLD_CONFIG);
    EXPECT_EQ(entries_of(appdata.data_dir()), std::vector<std::string>{"config.json"}) << "a temporary file is left";
    EXPECT_EQ(read_startup_settings(load_config()).folders[0], "/old");

    save_folder_list({"/new", "", "", "", ""});
    EXPECT_EQ(read_startup_settings(load_config()).folders[0], "/new");
    EXPECT_EQ(load_config()["hand_added"], 1);
}

TEST(HostileWrites, SettingsFileThatIsAFolderIsLeftAloneWithADiagnostic) {
    const TempAppdata appdata;
    std::filesystem::create_directories(appdata.file("config.json"));
    write_file(appdata.file("config.json") + "/inside", "kept");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load_config(), nlohmann::ordered_json::object());  // silently empty
    save_folder_list({"/a", "", "", "", ""});
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(diagnostics.rfind("quorvane: save settings: " + appdata.file("config.json") + ": ", 0), 0u)
        << diagnostics;
    EXPECT_EQ(hostile::lines_of(diagnostics).size(), 1u) << diagnostics;
    EXPECT_EQ(read_file(appdata.file("config.json") + "/inside"), "kept");
    EXPECT_EQ(entries_of(appdata.data_dir()), std::vector<std::string>{"config.json"});
}

TEST(HostileWrites, NoDataFolderMeansDiagnosticsForWritesAndNothingElse) {
    const TempAppdata appdata;
    write_file(appdata.root() + "/Ostrivel", "a file where the data folder's parent should be");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load_config(), nlohmann::ordered_json::object());
    save_folder_list({"/a", "", "", "", ""});
    EXPECT_EQ(load_history(), nlohmann::ordered_json::array());
    add_history("鍵語");
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    // The settings read is silent; the history read reports, and every write reports.
    const std::vector<std::string> lines = hostile::lines_of(diagnostics);
    ASSERT_EQ(lines.size(), 4u) << diagnostics;
    EXPECT_EQ(lines[0].rfind("quorvane: save settings: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("quorvane: load history: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("quorvane: load history: ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("quorvane: save history: ", 0), 0u) << lines[3];
    EXPECT_EQ(read_file(appdata.root() + "/Ostrivel"), "a file where the data folder's parent should be");
}

// ---------------------------------------------------------------------------------------------
// History

const std::string OLD_HISTORY = "[\n  \"古い\",\n  \"old\"\n]";

TEST(HostileWrites, HistoryOnAFullDiskKeepsTheOldListForAdditionAndClearing) {
    const TempAppdata appdata;
    appdata.put("history.json", OLD_HISTORY);
    const hostile::ChildOutcome added = on_full_disk(4096, [] {
        add_history(std::string(65536, 'k'));
        return std::string("returned");
    });
    ASSERT_TRUE(added.finished);
    EXPECT_EQ(added.result, "returned");
    EXPECT_EQ(added.diagnostics.rfind("quorvane: save history: " + appdata.file("history.json") + ": ", 0), 0u)
        << added.diagnostics;
    EXPECT_EQ(hostile::lines_of(added.diagnostics).size(), 1u);
    EXPECT_EQ(appdata.read("history.json"), OLD_HISTORY);

    // Clearing writes "[]": a limit of 0 makes even that fail. The list read back afterwards is
    // the old one, as the drop-down shows it after a failed clearing.
    const hostile::ChildOutcome cleared = on_full_disk(0, [] {
        save_history(nlohmann::ordered_json::array());
        return load_history().dump();
    });
    ASSERT_TRUE(cleared.finished);
    EXPECT_EQ(cleared.result, R"(["古い","old"])");
    EXPECT_NE(cleared.diagnostics.find("quorvane: save history: "), std::string::npos) << cleared.diagnostics;
    EXPECT_EQ(appdata.read("history.json"), OLD_HISTORY);
    EXPECT_EQ(entries_of(appdata.data_dir()), std::vector<std::string>{"history.json"});

    add_history("新しい");
    EXPECT_EQ(load_history(), nlohmann::ordered_json::parse(R"(["新しい","古い","old"])"));
}

TEST(HostileWrites, HistoryFileThatIsAFolderGivesDiagnosticsAndAnEmptyList) {
    const TempAppdata appdata;
    std::filesystem::create_directories(appdata.file("history.json"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load_history(), nlohmann::ordered_json::array());
    add_history("鍵語");
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = hostile::lines_of(diagnostics);
    ASSERT_EQ(lines.size(), 3u) << diagnostics;
    EXPECT_EQ(lines[0].rfind("quorvane: load history: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("quorvane: load history: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("quorvane: save history: ", 0), 0u) << lines[2];
    EXPECT_TRUE(std::filesystem::is_directory(appdata.file("history.json")));
    EXPECT_EQ(entries_of(appdata.data_dir()), std::vector<std::string>{"history.json"});
}

// ---------------------------------------------------------------------------------------------
// CSV export

std::vector<ResultRow> many_rows(int count) {
    std::vector<ResultRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back(
            ResultRow{i, "報告書.docx", "行" + std::to_string(i), 1, count, "前 鍵語 後", "/data/報告書.docx"});
    return rows;
}

TEST(HostileWrites, CsvOnAFullDiskThrowsAndKeepsThePreviousExport) {
    TempDir dir;
    const std::string path = dir.file("export.csv");
    write_file(path, "previous export\r\n");
    const std::vector<ResultRow> rows = many_rows(20000);  // a few MB, written in chunks
    const hostile::ChildOutcome child = on_full_disk(64 * 1024, [&] {
        try {
            write_results_csv(path, "鍵語", "2025-01-01 00:00:00", rows);
        } catch (const std::runtime_error& e) {
            return std::string("threw: ") + e.what();
        }
        return std::string("no failure");
    });
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.result, "threw: " + path + ": " + FILE_TOO_LARGE);
    EXPECT_EQ(child.diagnostics, "");  // the window reports it, not the writer
    EXPECT_EQ(read_file(path), "previous export\r\n");
    EXPECT_EQ(entries_of(dir.path().string()), std::vector<std::string>{"export.csv"});

    // The user tries again with room on the disk: the export is whole.
    write_results_csv(path, "鍵語", "2025-01-01 00:00:00", rows);
    const std::string csv = read_file(path);
    EXPECT_TRUE(csv.ends_with(csv_result_row(rows.back())));
}

// Exporting onto a FIFO (a name the user picked in the dialog) neither blocks nor feeds the
// pipe: the export replaces the name with a regular file.
TEST(HostileWrites, CsvOntoAFifoDoesNotBlock) {
    TempDir dir;
    const std::string path = dir.file("pipe.csv");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const hostile::ChildOutcome child = hostile::run_in_child(
        [&] {
            write_results_csv(path, "鍵語", "2025-01-01 00:00:00", many_rows(3));
            return std::string("written");
        },
        60);
    ASSERT_TRUE(child.finished) << "the export blocked";
    EXPECT_EQ(child.result, "written");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_NE(read_file(path).find("\"3\",\"報告書.docx\",\"行3\""), std::string::npos);
}

}  // namespace
}  // namespace quorvane
