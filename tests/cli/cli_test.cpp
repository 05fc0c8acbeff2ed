// quorvane-cli end to end: its standard output bytes, standard error lines and exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <expat.h>
#include <mupdf/fitz/version.h>
#include <zipconf.h>

#include <filesystem>
#include <regex>

#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

using testing::read_file;
using testing::run_command;
using testing::TempDir;
using testing::write_file;

// The formats the build knows, as quorvane-cli lists them.
#ifdef QUORVANE_HAS_PPTX
constexpr const char* KNOWN_FORMATS =
    "pdf, docx, xlsx, pptx, csv, txt, md, html, htm, xml, odt, ods, odp, xls, doc, ppt";
#else
constexpr const char* KNOWN_FORMATS = "pdf, docx, xlsx, csv, txt, md, html, htm, xml, odt, ods, odp, xls, doc, ppt";
#endif

std::string cli(const std::string& arguments) { return std::string(QUORVANE_CLI_PATH) + " " + arguments; }

const std::string HEADINGS =
    "\"No\",\"ファイル名\",\"該当位置\",\"位置内の個数\",\"ファイル内の個数\",\"プレビュー\",\"ファイルパス\"\r\n";

// Removes the time from row 1 so that outputs can be compared whole.
std::string without_time(const std::string& csv) {
    return std::regex_replace(csv, std::regex("出力日時：[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"),
                              "出力日時：T");
}

TEST(Cli, WritesTheExportCsvAndTheFinalStatus) {
    TempDir dir;
    write_file(dir.file("docs/a.txt"), "報告 会議\n会議\n");
    write_file(dir.file("docs/b.md"), "報告のみ\n");
    const auto result = run_command("cd " + dir.path().string() + " && " + cli("-k ' 報告　会議 ' -m AND docs/"));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(without_time(result.out), "\"検索キーワード：報告　会議\",\"出力日時：T\"\r\n" + HEADINGS +
                                            "\"1\",\"a.txt\",\"行1\",\"2\",\"3\",\"報告 会議 \",\"docs/a.txt\"\r\n"
                                            "\"2\",\"a.txt\",\"行2\",\"1\",\"3\",\"会議 \",\"docs/a.txt\"\r\n");
    EXPECT_EQ(result.err, "検索完了: 2 ファイル中 1 ファイルにヒット\n");

    // The mode in any letter case; anything else is bad input, named in one line.
    for (const char* mode : {"OR", "or", "Or"}) {
        const auto or_mode = run_command("cd " + dir.path().string() + " && " +
                                         cli("--keyword=報告 --mode " + std::string(mode) + " -q docs"));
        EXPECT_EQ(or_mode.exit_status, 0) << mode;
        EXPECT_NE(or_mode.out.find("\"docs/b.md\""), std::string::npos) << mode;
    }
    const auto and_mode = run_command("cd " + dir.path().string() + " && " + cli("-k '報告 会議' -m and -q docs"));
    EXPECT_EQ(and_mode.exit_status, 0);
    EXPECT_EQ(and_mode.out.find("\"docs/b.md\""), std::string::npos);
    for (const char* mode : {"foo", "''", "ANY", "--mode=", "-m AN"}) {
        const std::string option = std::string(mode).rfind("-", 0) == 0 ? mode : "-m " + std::string(mode);
        const auto bad = run_command("cd " + dir.path().string() + " && " + cli("-k 報告 " + option + " docs"));
        EXPECT_EQ(bad.exit_status, 2) << mode;
        EXPECT_TRUE(bad.out.empty()) << mode;
        EXPECT_EQ(bad.err.rfind("quorvane-cli: ", 0), 0u) << mode;
        EXPECT_NE(bad.err.find("needs AND or OR"), std::string::npos) << mode;
    }
}

TEST(Cli, ExitStatusesForNoRowsAndBadInput) {
    TempDir dir;
    write_file(dir.file("d/a.txt"), "abc\n");
    write_file(dir.file("empty/readme"), "abc\n");
    struct Case {
        std::string arguments;
        int exit_status;
        std::string last_error_line;
        bool has_output;
    };
    const Case cases[] = {
        {"-k zzz " + dir.file("d"), 1, "検索完了: 1 ファイル中 0 ファイルにヒット", true},
        {"-k abc " + dir.file("empty"), 1, "対象ファイルが見つかりませんでした。", false},
        {"-k '　 ' " + dir.file("d"), 2, "検索キーワードを入力してください。", false},
        {"-k '' ' '", 2, "検索キーワードを入力してください。", false},
        {"-k abc ' ' ''", 2, "少なくとも1つの検索対象フォルダを指定してください。", false},
    };
    for (const Case& c : cases) {
        const auto result = run_command(cli(c.arguments));
        EXPECT_EQ(result.exit_status, c.exit_status) << c.arguments;
        EXPECT_EQ(result.err, c.last_error_line + "\n") << c.arguments;
        EXPECT_EQ(!result.out.empty(), c.has_output) << c.arguments;
    }
    const auto no_rows = run_command(cli("-k zzz " + dir.file("d")));
    EXPECT_EQ(no_rows.out.substr(no_rows.out.find("\r\n") + 2), HEADINGS);
}

TEST(Cli, OutputFileIsWrittenWholeAndHelpExplainsUsage) {
    TempDir dir;
    write_file(dir.file("d/a.csv"), "x,abc\n");
    write_file(dir.file("out.csv"), "old");
    const auto result = run_command(cli("-q -k abc -o " + dir.file("out.csv") + " " + dir.file("d")));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(read_file(dir.file("out.csv")).find("\"x,abc \""), std::string::npos);

    const auto failed = run_command(cli("-k abc -o " + dir.file("missing/out.csv") + " " + dir.file("d")));
    EXPECT_EQ(failed.exit_status, 3);

    const auto help = run_command(cli("--help"));
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("usage: quorvane-cli"), std::string::npos);
    const auto unknown = run_command(cli("--frobnicate x"));
    EXPECT_EQ(unknown.exit_status, 2);
}

// --version: the project's version and the versions of the libraries as their headers give
// them (the same Debian packages provide the headers built against and the libraries loaded).
TEST(Cli, VersionNamesTheProgramAndTheLibrariesThatShapeItsResults) {
    const std::string expat = std::to_string(XML_MAJOR_VERSION) + "." + std::to_string(XML_MINOR_VERSION) + "." +
                              std::to_string(XML_MICRO_VERSION);
    for (const char* arguments : {"--version", "--version -k abc /nonexistent", "-q --version"}) {
        const auto result = run_command(cli(arguments));
        EXPECT_EQ(result.exit_status, 0) << arguments;
        EXPECT_EQ(result.out, std::string("quorvane-cli ") + QUORVANE_PROJECT_VERSION +
                                  "\nMuPDF " FZ_VERSION "\nlibzip " LIBZIP_VERSION "\nexpat " + expat + "\n")
            << arguments;
        EXPECT_EQ(result.err, "") << arguments;
    }
    const auto help = run_command(cli("--help"));
    EXPECT_NE(help.out.find("      --version       show the version of quorvane-cli"), std::string::npos);
}

// --formats chooses the files collected: a list replaces the default formats, "+" adds to
// them; anything unknown is bad input naming the known formats. Without it nothing changes.
TEST(Cli, FormatsChooseTheFilesCollected) {
    TempDir dir;
    write_file(dir.file("d/a.txt"), "abc\n");
    write_file(dir.file("d/b.md"), "abc\n");
    write_file(dir.file("d/c.odt"), "not an OpenDocument file\n");
    write_file(dir.file("d/sub/e.CSV"), "abc\n");
    struct Case {
        std::string formats;
        int exit_status;
        std::string status;  // the last line on standard error
    };
    const Case cases[] = {
        {"", 0, "検索完了: 3 ファイル中 3 ファイルにヒット"},
        {"--formats txt", 0, "検索完了: 1 ファイル中 1 ファイルにヒット"},
        {"--formats=' .MD , csv'", 0, "検索完了: 2 ファイル中 2 ファイルにヒット"},
        {"--formats +odt", 0, "検索完了: 4 ファイル中 3 ファイルにヒット"},
        {"--formats odt", 1, "検索完了: 1 ファイル中 0 ファイルにヒット"},
        {"--formats pdf", 1, "対象ファイルが見つかりませんでした。"},
        {"--formats txt,rtf", 2,
         "quorvane-cli: --formats: unknown format \"rtf\" (the formats are " + std::string(KNOWN_FORMATS) + ")"},
        {"--formats txt,", 2,
         "quorvane-cli: --formats: a format is missing in the list (the formats are " + std::string(KNOWN_FORMATS) +
             ")"},
        {"--formats +", 2,
         "quorvane-cli: --formats: a format is missing in the list (the formats are " + std::string(KNOWN_FORMATS) +
             ")"},
    };
    for (const Case& c : cases) {
        const auto result = run_command(cli(c.formats + " -q -k abc " + dir.file("d")));
        EXPECT_EQ(result.exit_status, c.exit_status) << c.formats;
        // c.odt is no OpenDocument file: its reader may say so on a line before the status.
        const std::string status_line = result.err.substr(result.err.rfind('\n', result.err.size() - 2) + 1);
        EXPECT_EQ(status_line, c.status + "\n") << c.formats;
    }
    const auto missing = run_command(cli("-k abc " + dir.file("d") + " --formats"));
    EXPECT_EQ(missing.exit_status, 2);
    EXPECT_EQ(missing.err.rfind("quorvane-cli: --formats needs a value\n", 0), 0u);
    const auto help = run_command(cli("--help"));
    EXPECT_NE(help.out.find("Also known: odt, ods, odp, xls, doc, ppt."), std::string::npos);
}

// The matching options: each flag alone and together change the rows as their folds say, the
// snippets show the file's own text, and row 1, the headings and the exit statuses stay.
TEST(Cli, MatchingOptionFlags) {
    TempDir dir;
    write_file(dir.file("d/a.txt"), "Report ﾚﾎﾟｰﾄ\nREPORT れぽーと\nｒｅｐｏｒｔ\n");
    struct Case {
        const char* flags;
        const char* keywords;
        const char* mode;
        int exit_status;
        std::string rows;
    };
    const Case cases[] = {
        {"", "report", "AND", 1, ""},
        {"-i", "report", "AND", 0,
         "\"1\",\"a.txt\",\"行1\",\"1\",\"2\",\"Report ﾚﾎﾟｰﾄ \",\"d/a.txt\"\r\n"
         "\"2\",\"a.txt\",\"行2\",\"1\",\"2\",\"REPORT れぽーと \",\"d/a.txt\"\r\n"},
        {"--ignore-case", "report", "AND", 0,
         "\"1\",\"a.txt\",\"行1\",\"1\",\"2\",\"Report ﾚﾎﾟｰﾄ \",\"d/a.txt\"\r\n"
         "\"2\",\"a.txt\",\"行2\",\"1\",\"2\",\"REPORT れぽーと \",\"d/a.txt\"\r\n"},
        {"--ignore-width", "レポート", "AND", 0,
         "\"1\",\"a.txt\",\"行1\",\"1\",\"1\",\"Report ﾚﾎﾟｰﾄ \",\"d/a.txt\"\r\n"},
        {"--ignore-kana", "レポート", "AND", 0,
         "\"1\",\"a.txt\",\"行2\",\"1\",\"1\",\"REPORT れぽーと \",\"d/a.txt\"\r\n"},
        {"-i --ignore-width --ignore-kana", "report レポート", "AND", 0,
         "\"1\",\"a.txt\",\"行1\",\"2\",\"5\",\"Report ﾚﾎﾟｰﾄ \",\"d/a.txt\"\r\n"
         "\"2\",\"a.txt\",\"行2\",\"2\",\"5\",\"REPORT れぽーと \",\"d/a.txt\"\r\n"
         "\"3\",\"a.txt\",\"行3\",\"1\",\"5\",\"ｒｅｐｏｒｔ \",\"d/a.txt\"\r\n"},
        {"--ignore-width -i", "report レポート", "AND", 0,
         "\"1\",\"a.txt\",\"行1\",\"2\",\"4\",\"Report ﾚﾎﾟｰﾄ \",\"d/a.txt\"\r\n"
         "\"2\",\"a.txt\",\"行2\",\"1\",\"4\",\"REPORT れぽーと \",\"d/a.txt\"\r\n"
         "\"3\",\"a.txt\",\"行3\",\"1\",\"4\",\"ｒｅｐｏｒｔ \",\"d/a.txt\"\r\n"},
        {"--ignore-kana", "report レポート", "AND", 1, ""},
        {"--ignore-kana", "report レポート", "OR", 0,
         "\"1\",\"a.txt\",\"行2\",\"1\",\"1\",\"REPORT れぽーと \",\"d/a.txt\"\r\n"},
    };
    for (const Case& c : cases) {
        for (const char* threads : {"-j 1", "-j 3"}) {
            const std::string arguments =
                std::string(c.flags) + " " + threads + " -m " + c.mode + " -k '" + c.keywords + "' d";
            const auto result = run_command("cd " + dir.path().string() + " && " + cli(arguments));
            EXPECT_EQ(result.exit_status, c.exit_status) << arguments;
            const std::string keyword_row = "\"検索キーワード：" + std::string(c.keywords) + "\",\"出力日時：T\"\r\n";
            EXPECT_EQ(without_time(result.out), keyword_row + HEADINGS + c.rows) << arguments;
            EXPECT_EQ(result.err,
                      std::string("検索完了: 1 ファイル中 ") + (c.rows.empty() ? "0" : "1") + " ファイルにヒット\n")
                << arguments;
        }
    }

    // The flags take no value: what follows is the next argument.
    const auto before_folder = run_command("cd " + dir.path().string() + " && " + cli("-k report -i d"));
    EXPECT_EQ(before_folder.exit_status, 0);
    const auto with_value = run_command("cd " + dir.path().string() + " && " + cli("-k report --ignore-case=yes d"));
    EXPECT_EQ(with_value.exit_status, 2);

    // Row 1 is the keyword text as given, whatever the options.
    const auto row =
        run_command("cd " + dir.path().string() + " && " + cli("-i --ignore-kana -k ' report　レポート ' d"));
    const std::string first_rows = without_time(row.out);
    EXPECT_EQ(first_rows.substr(0, first_rows.find("\r\n") + 2),
              "\"検索キーワード：report　レポート\",\"出力日時：T\"\r\n");

    const auto help = run_command(cli("--help"));
    EXPECT_EQ(help.exit_status, 0);
    for (const char* flag : {"-i, --ignore-case", "--ignore-width", "--ignore-kana"})
        EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
    EXPECT_NE(help.out.find("[-i|--ignore-case] [--ignore-width]"), std::string::npos);
}

// True once the process `pid` has SIGINT blocked: quorvane-cli blocks it first thing, so a
// SIGINT sent from then on is taken as a cancel request instead of ending the process.
bool blocks_interrupt(pid_t pid) {
    // Before the exec, the forked test process may have signals blocked for a moment.
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error || program != std::filesystem::canonical(QUORVANE_CLI_PATH)) return false;
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("SigBlk:");
    if (at == std::string::npos) return false;
    const unsigned long long blocked = std::stoull(status.substr(at + 7), nullptr, 16);
    return (blocked & (1ull << (SIGINT - 1))) != 0;
}

TEST(Cli, InterruptCancelsLikeTheCancelButton) {
    TempDir dir;
    for (int i = 0; i < 3000; ++i) write_file(dir.file("d/f" + std::to_string(i) + ".txt"), "abc\n");
    const std::string out = dir.file("out.csv");
    const std::string err = dir.file("err.txt");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        freopen(out.c_str(), "w", stdout);
        freopen(err.c_str(), "w", stderr);
        execl(QUORVANE_CLI_PATH, QUORVANE_CLI_PATH, "-k", "abc", dir.file("d").c_str(), nullptr);
        _exit(127);
    }
    // The interrupt waits, blocked, until the reporting loop's first look, which comes as soon
    // as the worker has started: far sooner than 3000 files can be read.
    // Sent to the main thread: a sanitizer's own thread, started before main, would take a
    // signal sent to the process and end it.
    for (int i = 0; i < 1000 && !blocks_interrupt(child); ++i) usleep(1000);
    syscall(SYS_tgkill, child, child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string errors = read_file(err);
    EXPECT_EQ(errors.rfind("検索中止: 3000 ファイル中 ", 0), 0u) << errors;
    EXPECT_NE(errors.find("ファイルにヒット（中断時点）\n"), std::string::npos);
    // The rows written stop at the file being read when the run was cancelled.
    EXPECT_EQ(read_file(out).find("\"3000\","), std::string::npos);
}

const std::string PROBLEM_HEADINGS = "\"No\",\"ファイル名\",\"理由\",\"詳細\",\"ファイルパス\"\r\n";

// --failures: the files and folders that could not be searched, as CSV, beside an unchanged
// export, exit status and last line.
TEST(Cli, WritesTheFilesThatCouldNotBeSearched) {
    TempDir dir;
    write_file(dir.file("docs/a.txt"), "報告\n");
    write_file(dir.file("docs/b.docx"), "not a package");
    write_file(dir.file("text/a.txt"), "報告\n");
    std::filesystem::create_directories(dir.file("more"));
    std::filesystem::copy_file(std::string(QUORVANE_FIXTURES) + "/problems/encrypted.xlsx", dir.file("more/c.xlsx"));
    const std::string in_dir = "cd " + dir.path().string() + " && ";

    const auto plain = run_command(in_dir + cli("-k 報告 -j 1 docs missing more"));
    const auto listed = run_command(in_dir + cli("-k 報告 -j 1 --failures failures.csv docs missing more"));
    EXPECT_EQ(listed.exit_status, 0);
    EXPECT_EQ(listed.exit_status, plain.exit_status);
    EXPECT_EQ(without_time(listed.out), without_time(plain.out));
    EXPECT_EQ(listed.err, plain.err);
    // The diagnostics stay, a named folder that cannot be listed has one too, and the final
    // status is still the last line. (One search thread: the readers print as they read.)
    EXPECT_EQ(listed.err,
              "quorvane: list folder: missing: the folder does not exist\n"
              "quorvane: read DOCX: docs/b.docx: not a ZIP archive: Not a zip archive\n"
              "quorvane: read XLSX: more/c.xlsx: not a ZIP archive: Not a zip archive\n"
              "検索完了: 3 ファイル中 1 ファイルにヒット\n");
    EXPECT_EQ(read_file(dir.file("failures.csv")),
              PROBLEM_HEADINGS +
                  "\"1\",\"missing\",\"読み取り不可\",\"フォルダがありません\",\"missing\"\r\n"
                  "\"2\",\"b.docx\",\"破損\",\"ZIP 形式ではありません: Not a zip archive\",\"docs/b.docx\"\r\n"
                  "\"3\",\"c.xlsx\",\"パスワード保護\",\"暗号化されたパッケージです: パスワードで保護されています\","
                  "\"more/c.xlsx\"\r\n");

    // No problem: the heading only. No target file: the folders' entries, and exit status 1.
    const auto clean = run_command(in_dir + cli("-k 報告 -q --failures=clean.csv docs/a.txt text"));
    EXPECT_EQ(clean.exit_status, 0);
    EXPECT_EQ(read_file(dir.file("clean.csv")),
              PROBLEM_HEADINGS + "\"1\",\"a.txt\",\"読み取り不可\",\"フォルダではありません\",\"docs/a.txt\"\r\n");
    const auto nothing = run_command(in_dir + cli("-k 報告 --failures none.csv missing"));
    EXPECT_EQ(nothing.exit_status, 1);
    EXPECT_EQ(nothing.err,
              "quorvane: list folder: missing: the folder does not exist\n対象ファイルが見つかりませんでした。\n");
    EXPECT_EQ(read_file(dir.file("none.csv")),
              PROBLEM_HEADINGS + "\"1\",\"missing\",\"読み取り不可\",\"フォルダがありません\",\"missing\"\r\n");
    write_file(dir.file("empty/x.txt"), "nothing here\n");
    const auto empty = run_command(in_dir + cli("-k 報告 --failures empty.csv empty"));
    EXPECT_EQ(empty.exit_status, 1);
    EXPECT_EQ(read_file(dir.file("empty.csv")), PROBLEM_HEADINGS);

    // A list that cannot be written is an output failure; the export is still whole.
    const auto unwritable = run_command(in_dir + cli("-k 報告 --failures no/such/folder/f.csv -o out.csv docs"));
    EXPECT_EQ(unwritable.exit_status, 3);
    EXPECT_NE(unwritable.err.find("quorvane: write CSV: no/such/folder/f.csv: "), std::string::npos);
    EXPECT_NE(read_file(dir.file("out.csv")).find("\"docs/a.txt\""), std::string::npos);
    const auto missing_value = run_command(in_dir + cli("-k 報告 docs --failures"));
    EXPECT_EQ(missing_value.exit_status, 2);
}

}  // namespace
}  // namespace quorvane
