// Hostile plain-text files: a 2 GiB single line (memory measured in a child process), a file
// half UTF-8 and half binary, millions of line ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/hostile_support.hpp"
#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::TempDir;
using testing::write_file;

constexpr std::uint64_t MIB = 1u << 20;

// The resident memory of this process now, in KiB.
std::int64_t current_rss_kib() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t pages = 0;
    std::int64_t resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Makes a file of `size` zero bytes without writing them (a sparse file), then writes each
// (offset, bytes) pair into it.
void make_sparse_file(const std::string& path, std::uint64_t size,
                      const std::vector<std::pair<std::uint64_t, std::string>>& writes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    for (const auto& [offset, bytes] : writes)
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
                  static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::close(fd), 0);
}

struct Measured {
    std::string summary;
    std::int64_t extra_kib = 0;  // the child's peak above what it started with
};

// Searches `path` for `keyword` in a child process and measures the child's peak memory.
Measured search_measured(const std::string& path, std::string_view keyword) {
    const std::int64_t start_kib = current_rss_kib();
    const hostile::ChildOutcome child =
        hostile::run_in_child([&] { return hostile::run_summary({path}, {std::string(keyword)}); }, 300);
    EXPECT_TRUE(child.finished) << "the search hung";
    EXPECT_EQ(child.exit_code, 0) << child.result;
    EXPECT_EQ(child.diagnostics, "");  // the plain-text reader is silent
    return {child.result, child.peak_rss_kib - start_kib};
}

// One line of 2 GiB and a few bytes (past every 32-bit length), searched for a keyword it holds
// twice and for one it lacks. Built sparse, so it costs no disk space and little time to make.
// Named "Large" so that a quick run can leave it out: ctest -E Large.
TEST(HostileTextLarge, TwoGibibyteSingleLineStaysWithinTheMemoryTarget) {
    TempDir dir;
    constexpr std::uint64_t SIZE = (2048 * MIB) + 5;
    if (hostile::free_bytes_at(dir.path().string()) < SIZE + 256 * MIB)
        GTEST_SKIP() << "not enough free space for a 2 GiB file";
    const std::string keyword = "鍵語";
    const std::string path = dir.file("line.txt");
    make_sparse_file(path, SIZE, {{1024 * MIB, keyword}, {SIZE - keyword.size(), keyword}});

    const Measured hits = search_measured(path, keyword);
    EXPECT_EQ(hits.summary, "done 1 1 line.txt@行1x2");
    EXPECT_LE(hits.extra_kib, hostile::memory_target_kib(SIZE));
    const Measured none = search_measured(path, "不在");
    EXPECT_EQ(none.summary, "done 1 0");
    EXPECT_LE(none.extra_kib, hostile::memory_target_kib(SIZE));
    std::cout << "[ measured ] 2 GiB UTF-8 line: peak " << hits.extra_kib / 1024 << " MiB with the keyword, "
              << none.extra_kib / 1024 << " MiB without it (target " << hostile::memory_target_kib(SIZE) / 1024
              << " MiB)\n";
    RecordProperty("peak_mib_with", std::to_string(hits.extra_kib / 1024));
    RecordProperty("peak_mib_without", std::to_string(none.extra_kib / 1024));
}

// A large file that is not UTF-8 is decoded as CP932 while it is read a second time: its bytes
// and its decoded text are never held together, so double-byte Japanese, which grows by half
// in UTF-8, stays within the target like single-byte text.
TEST(HostileTextLarge, Cp932FileStaysWithinTheMemoryTarget) {
    TempDir dir;
    constexpr std::uint64_t SIZE = 256 * MIB;
    if (hostile::free_bytes_at(dir.path().string()) < SIZE + 256 * MIB)
        GTEST_SKIP() << "not enough free space for a 256 MiB file";
    // "\x8C\xAE\x8C\xEA" is 鍵語 in CP932; the lone 0x82 before it makes the file invalid UTF-8.
    const std::string path = dir.file("cp932.txt");
    make_sparse_file(path, SIZE, {{SIZE / 2, "\x82 \x8C\xAE\x8C\xEA"}});
    const Measured ascii = search_measured(path, "鍵語");
    EXPECT_EQ(ascii.summary, "done 1 1 cp932.txt@行1x1");
    EXPECT_LE(ascii.extra_kib, hostile::memory_target_kib(SIZE));

    // Japanese text throughout: 3 bytes of UTF-8 for every 2 bytes of CP932.
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        std::string block;
        for (int i = 0; i < (1 << 19); ++i) block += "\x82\xA0";  // あ
        for (std::uint64_t written = 0; written < SIZE; written += block.size()) out << block;
        out << "\x8C\xAE\x8C\xEA";
    }
    const Measured japanese = search_measured(path, "鍵語");
    EXPECT_EQ(japanese.summary, "done 1 1 cp932.txt@行1x1");
    EXPECT_LE(japanese.extra_kib, hostile::memory_target_kib(SIZE));
    std::cout << "[ measured ] 256 MiB CP932 line: peak " << ascii.extra_kib / 1024 << " MiB for ASCII, "
              << japanese.extra_kib / 1024 << " MiB for Japanese (target " << hostile::memory_target_kib(SIZE) / 1024
              << " MiB)\n";
    RecordProperty("cp932_ascii_peak_mib", std::to_string(ascii.extra_kib / 1024));
    RecordProperty("cp932_japanese_peak_mib", std::to_string(japanese.extra_kib / 1024));
}

// Half UTF-8 text, half binary noise: the whole file is not UTF-8, so it is decoded as CP932,
// undefined sequences dropped, silently. ASCII in the text half keeps its line; the UTF-8
// spelling of a Japanese keyword does not survive the CP932 reading.
TEST(HostileText, HalfUtf8HalfBinaryIsReadAsCp932Silently) {
    TempDir dir;
    std::string bytes = "最初の行 needle\n二行目 needle needle 鍵語\n";
    while (bytes.size() < 64 * 1024) bytes += "日本語のテキストの行です。\n";
    std::mt19937 noise(20240610);
    for (int i = 0; i < 64 * 1024; ++i) bytes += static_cast<char>(noise() & 0xFF);
    const std::string path = dir.file("half.txt");
    write_file(path, bytes);
    const std::string good = dir.file("good.txt");
    write_file(good, "needle\n");

    const hostile::RunOutcome run = hostile::run_worker({path, good}, {"needle"}, 2);
    EXPECT_EQ(run.diagnostics, "");
    EXPECT_EQ(run.done, (DoneMessage{2, 2, false}));
    ASSERT_GE(run.rows.size(), 3u);
    EXPECT_EQ(run.rows[0].location, "行1");
    EXPECT_EQ(run.rows[1].location, "行2");
    EXPECT_EQ(run.rows[1].count_unit, 2);
    EXPECT_EQ(run.rows.back().path, good);
    EXPECT_EQ(hostile::run_worker({path}, {"鍵語"}).done, (DoneMessage{1, 0, false}));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool ADDRESS_SPACE_LIMIT_WORKS = false;  // the sanitizers reserve terabytes of it
#else
constexpr bool ADDRESS_SPACE_LIMIT_WORKS = true;
#endif

// The address space this process has mapped now, in bytes.
std::uint64_t mapped_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Three million hit lines in a 21 MB file: their records need over 200 MB. With less memory
// than that the file fails alone (a diagnostic, no rows) and the run goes on to the next file.
TEST(HostileText, AFileWhoseHitsDoNotFitInMemoryFailsAlone) {
    if (!ADDRESS_SPACE_LIMIT_WORKS) GTEST_SKIP() << "an address space limit does not work under sanitizers";
    TempDir dir;
    std::string lines;
    for (int i = 0; i < 3'000'000; ++i) lines += "鍵語\n";
    const std::string path = dir.file("hits.txt");
    write_file(path, lines);
    lines = std::string();
    const std::string good = dir.file("good.txt");
    write_file(good, "鍵語\n");
    const auto with_little_memory = [](const std::function<std::string()>& body) {
        return hostile::run_in_child([&] {
            rlimit limit{};
            ::getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = mapped_bytes() + 160 * MIB;
            if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("cannot set the limit");
            return body();
        });
    };
    // The text itself fits: it is the hits that do not.
    const hostile::ChildOutcome read =
        with_little_memory([&] { return std::to_string(extract_text_based(path).lines_text().size()); });
    EXPECT_EQ(read.result, std::to_string(3'000'000 * 7));
    const hostile::ChildOutcome child = with_little_memory([&] {
        return hostile::run_summary({path, good}, {"鍵語"});
    });
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.exit_code, 0) << child.result;
    EXPECT_EQ(child.result, "done 2 1 good.txt@行1x1");
    EXPECT_EQ(child.diagnostics, "quorvane: search: " + path + ": std::bad_alloc\n");
}

// Ten million line ends (every form) before the keyword: the line number is exact.
TEST(HostileText, MillionsOfLineEndsBeforeTheKeyword) {
    TempDir dir;
    std::string bytes;
    bytes.reserve(25'000'000);
    for (int i = 0; i < 2'500'000; ++i) bytes += "\r\n\n\r\r";  // CR LF, LF, CR, CR: four line ends
    bytes += "鍵語";
    const std::string path = dir.file("lines.txt");
    write_file(path, bytes);
    const hostile::RunOutcome run = hostile::run_worker({path}, {"鍵語"});
    ASSERT_EQ(run.rows.size(), 1u);
    EXPECT_EQ(run.rows[0].location, "行10000001");
    EXPECT_EQ(run.rows[0].preview, "鍵語");
}

// Bytes that are neither UTF-8 nor CP932 throughout (every lead byte without a trail byte,
// NULs, a lone lead at the end) give no hits and no diagnostic.
TEST(HostileText, UndecodableBytesAreDroppedSilently) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += std::string("\x81\x0A\xFD\xFE\xFF\x00\xA0", 7);
    bytes += "\x81";
    const std::string path = dir.file("noise.csv");
    write_file(path, bytes);
    const hostile::RunOutcome run = hostile::run_worker({path}, {"鍵語"});
    EXPECT_EQ(run.done, (DoneMessage{1, 0, false}));
    EXPECT_EQ(run.diagnostics, "");
}

}  // namespace
}  // namespace quorvane
