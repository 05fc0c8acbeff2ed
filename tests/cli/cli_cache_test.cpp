// quorvane-cli with the extraction cache: the same bytes as without it, whatever happens to the
// cache (two processes at once, a kill while writing, a read-only folder, a full disk).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "cache/cache_place.hpp"
#include "cache/sqlite_db.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::run_command;
using testing::TempDir;
using testing::write_zip;

std::string cli(const std::string& arguments) { return std::string(QUORVANE_CLI_PATH) + " " + arguments; }

std::string without_time(const std::string& csv) {
    return std::regex_replace(csv, std::regex("出力日時：[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"),
                              "出力日時：T");
}

// Text that does not compress, different for each seed.
std::string noise(std::uint32_t seed, std::size_t length) {
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245 + 12345;
        text += static_cast<char>('a' + (seed >> 16) % 26);
        if (i % 50 == 49) text += ' ';
    }
    return text;
}

// `count` DOCX files under `folder`, each with "会議" and `text_bytes` of other text.
void write_documents(const std::string& folder, int count, std::size_t text_bytes) {
    for (int i = 0; i < count; ++i) {
        write_zip(
            folder + "/doc" + std::to_string(i) + ".docx",
            {{"word/document.xml",
              R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
              "<w:p><w:r><w:t>会議 " +
                  noise(static_cast<std::uint32_t>(i), text_bytes) + "</w:t></w:r></w:p></w:body></w:document>"}});
    }
}

// The lines of `err` that do not come from the cache, and the number of those that do.
std::pair<std::string, int> split_cache_lines(const std::string& err) {
    std::string others;
    int cache_lines = 0;
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = err.find('\n', start);
        const std::string line = err.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        if (line.rfind("quorvane: cache: ", 0) == 0)
            ++cache_lines;
        else
            others += line;
        start = end == std::string::npos ? err.size() : end + 1;
    }
    return {others, cache_lines};
}

// Several keywords and matching options over every format of the fixtures (password-protected,
// scanned and damaged files among them): the cached searches, filling and then replaying, give
// the bytes of a search without the cache on standard output, in the failures file and on
// standard error (one thread, so that the diagnostics keep their order).
TEST(CliCache, CachedSearchesGiveTheBytesOfASearchWithoutTheCache) {
    TempDir dir;
    const std::string base = "-q --formats +odt,ods,odp,xls,doc,ppt --cache-dir " + dir.file("cache") + " ";
    const char* searches[] = {"-k 会議", "-k '売上 合計' -m OR", "-k 'report ＡＢＣ' -m OR -i --ignore-width",
                              "-k てすと --ignore-kana", "-k の -j 1"};
    for (const char* search : searches) {
        SCOPED_TRACE(search);
        for (const char* threads : {"-j 1", ""}) {
            const std::string arguments = base + search + " " + threads + " --failures " + dir.file("f.csv") + " ";
            const auto read = run_command(cli(arguments + "--no-cache " + QUORVANE_FIXTURES));
            const std::string read_failures = testing::read_file(dir.file("f.csv"));
            for (int run = 0; run < 2; ++run) {
                const auto cached = run_command(cli(arguments + QUORVANE_FIXTURES));
                EXPECT_EQ(cached.exit_status, read.exit_status);
                EXPECT_EQ(without_time(cached.out), without_time(read.out));
                EXPECT_EQ(testing::read_file(dir.file("f.csv")), read_failures);
                if (std::string(threads) == "-j 1") {
                    EXPECT_EQ(cached.err, read.err);
                }
            }
        }
    }
    EXPECT_TRUE(std::filesystem::exists(cache_database_path(dir.file("cache"))));
}

// Without --cache-dir the cache lies in $XDG_CACHE_HOME/quorvane, which --help names; with
// --no-cache nothing is made.
TEST(CliCache, DefaultPlaceAndNoCache) {
    TempDir dir;
    write_documents(dir.file("docs"), 2, 100);
    const std::string env = "XDG_CACHE_HOME=" + dir.file("xdg") + " ";
    const auto help = run_command(env + cli("--help"));
    EXPECT_NE(help.out.find(dir.file("xdg") + "/quorvane"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--no-cache"), std::string::npos);

    run_command(env + cli("-q --no-cache -k 会議 " + dir.file("docs")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("xdg")));
    run_command(env + cli("-q -k 会議 " + dir.file("docs")));
    EXPECT_TRUE(std::filesystem::exists(cache_database_path(dir.file("xdg/quorvane"))));
    EXPECT_EQ(run_command(cli("-k x --cache-dir '' " + dir.file("docs"))).exit_status, 2);
}

// Two processes filling and using one cache at once both give the output of a search without it.
TEST(CliCache, TwoProcessesAtOnce) {
    TempDir dir;
    write_documents(dir.file("docs"), 120, 2000);
    const std::string arguments = "-q -k 会議 --cache-dir " + dir.file("cache") + " " + dir.file("docs");
    const auto read = run_command(cli("--no-cache " + arguments));
    for (int round = 0; round < 2; ++round) {
        run_command(cli(arguments) + " > " + dir.file("one.csv") + " 2> " + dir.file("one.err") + " & " +
                    cli(arguments) + " > " + dir.file("two.csv") + " 2> " + dir.file("two.err") + "; wait");
        for (const char* name : {"one", "two"}) {
            EXPECT_EQ(without_time(testing::read_file(dir.file(std::string(name) + ".csv"))), without_time(read.out));
            EXPECT_EQ(split_cache_lines(testing::read_file(dir.file(std::string(name) + ".err"))).first, read.err);
        }
    }
    const auto after = run_command(cli(arguments));
    EXPECT_EQ(without_time(after.out), without_time(read.out));
    EXPECT_EQ(after.err, read.err);
}

// A run killed (SIGKILL) while it writes the cache leaves a database that opens, is whole, and
// gives the right results.
TEST(CliCache, KillWhileWritingLeavesAWorkingDatabase) {
    TempDir dir;
    write_documents(dir.file("docs"), 300, 4000);
    const std::string database = cache_database_path(dir.file("cache"));
    const std::string arguments = "-q -j 2 -k 会議 --cache-dir " + dir.file("cache") + " " + dir.file("docs");
    // Killed once the write-ahead log holds something, i.e. in the middle of the writes.
    run_command(cli(arguments) + " > /dev/null 2>&1 & pid=$!; while [ ! -s " + database +
                "-wal ] && kill -0 $pid 2>/dev/null; do sleep 0.005; done; kill -9 $pid; wait $pid");
    {
        SqliteDb db(database, false);
        SqliteStatement check(db, "PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.column_blob(0), "ok");
    }
    const auto read = run_command(cli("--no-cache " + arguments));
    for (int run = 0; run < 2; ++run) {
        const auto cached = run_command(cli(arguments));
        EXPECT_EQ(without_time(cached.out), without_time(read.out));
        EXPECT_EQ(cached.err, read.err);
    }
}

// A cache folder that cannot be made (its parent read-only, the run as a user without rights
// there): one diagnostic line, the output of a search without the cache.
TEST(CliCache, ReadOnlyFolderGivesOneLineAndTheSameOutput) {
    TempDir dir;
    write_documents(dir.file("docs"), 3, 100);
    std::filesystem::create_directory(dir.file("locked"));
    ::chmod(dir.file("locked").c_str(), 0555);
    // Root writes anywhere: the run is then made as nobody, who may read the documents.
    std::string as_user;
    if (::geteuid() == 0) {
        as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        ::chmod(dir.path().c_str(), 0755);
    }
    const std::string arguments = "-q -k 会議 " + dir.file("docs");
    const auto read = run_command(as_user + cli("--no-cache " + arguments));
    ASSERT_EQ(read.exit_status, 0) << read.err;
    const auto cached = run_command(as_user + cli("--cache-dir " + dir.file("locked/cache") + " " + arguments));
    EXPECT_EQ(cached.exit_status, read.exit_status);
    EXPECT_EQ(without_time(cached.out), without_time(read.out));
    EXPECT_EQ(split_cache_lines(cached.err), std::make_pair(read.err, 1)) << cached.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("locked/cache")));
}

// A disk that fills up (a limit on the size of files the run may write): one diagnostic line,
// the output of a search without the cache; later runs work with what was kept.
TEST(CliCache, FullDiskGivesOneLineAndTheSameOutput) {
    TempDir dir;
    write_documents(dir.file("docs"), 40, 20000);
    const std::string arguments = "-q -k 会議 --cache-dir " + dir.file("cache") + " " + dir.file("docs");
    const auto read = run_command(cli("--no-cache " + arguments));
    // 200 blocks of 512 bytes at most per file; SIGXFSZ ignored, so writes past it fail.
    const auto full = run_command("trap '' XFSZ; ulimit -f 200; exec " + cli(arguments));
    EXPECT_EQ(without_time(full.out), without_time(read.out));
    EXPECT_EQ(split_cache_lines(full.err), std::make_pair(read.err, 1)) << full.err;
    const auto after = run_command(cli(arguments));
    EXPECT_EQ(without_time(after.out), without_time(read.out));
    EXPECT_EQ(after.err, read.err);
}

}  // namespace
}  // namespace quorvane
