// quorvane-cli: runs the window's search from the command line and writes the CSV export.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/allocator_tuning.hpp"
#include "base/diagnostics.hpp"
#include "base/time_zone.hpp"
#include "base/unicode_text.hpp"
#include "cache/cache_place.hpp"
#include "cache/extraction_cache.hpp"
#include "export/csv_writer.hpp"
#include "search/file_formats.hpp"
#include "search/match/match_options.hpp"
#include "search/versions.hpp"
#include "searchrun/keywords.hpp"
#include "searchrun/run_plan.hpp"
#include "searchrun/run_texts.hpp"
#include "searchrun/search_worker.hpp"
#include "store/atomic_file.hpp"

namespace {

using namespace quorvane;

// run() settles between these in a fixed order: a failed output (3) outranks an interruption
// (130), which outranks the row count (0 or 1). --help and --version end with 0 as well, being
// successful runs. 130 follows the shell convention of 128 plus the signal number, here 2 for
// SIGINT; a SIGTERM ends with the same status.
constexpr int EXIT_ROWS = 0;
constexpr int EXIT_NO_ROWS = 1;
constexpr int EXIT_BAD_INPUT = 2;
constexpr int EXIT_OUTPUT_FAILED = 3;
constexpr int EXIT_INTERRUPTED = 130;

// The help text; the formats are listed as this build knows them.
std::string usage() {
    const std::string cache_folder = default_cache_folder();
    std::string defaults;
    std::string added;
    for (const FileFormat& format : known_formats()) {
        // Each extension joins one of the two lists, and a comma goes in front of it unless the
        // list is still empty, so the help text follows the format table without an edit here.
        std::string& list = format.collected_by_default ? defaults : added;
        list += list.empty() ? "" : ", ";
        list += format.extension;
    }
    return "usage: quorvane-cli -k|--keyword TEXT [-m|--mode AND|OR] [-i|--ignore-case] [--ignore-width]\n"
           "                    [--ignore-kana] [--formats LIST] [-o|--output FILE] [-q|--quiet] [-j N]\n"
           "                    [--failures FILE] [--no-cache] [--cache-dir DIR] FOLDER [FOLDER...]\n"
           "\n"
           "Searches the files of the chosen formats under the folders for the keywords and writes\n"
           "the hits as CSV, one row per place of a hit.\n"
           "\n"
           "  -k, --keyword TEXT  keywords separated by whitespace (several are combined by --mode)\n"
           "  -m, --mode MODE     AND (every keyword in the file, the default) or OR (any keyword),\n"
           "                      in any letter case\n"
           "  -i, --ignore-case   letter case does not matter (Unicode simple case folding: A and a,\n"
           "                      Σ and σ)\n"
           "      --ignore-width  full-width and half-width forms do not matter (Ａ and A, ｶﾞ and ガ)\n"
           "      --ignore-kana   hiragana and katakana do not matter (か and カ)\n"
           "      --formats LIST  search only the files of these formats, by extension, separated by\n"
           "                      commas (pdf,docx,odt); +LIST adds them to the default formats\n"
           "                      (+odt,ods). Default: " +
           defaults +
           ".\n"
           "                      Also known: " +
           added +
           ".\n"
           "  -o, --output FILE   write the CSV to FILE (replaced whole at the end) instead of stdout\n"
           "  -q, --quiet         no progress line on standard error\n"
           "  -j, --threads N     search N files at once (default: the number of cores, at least 2;\n"
           "                      also taken from the environment variable QUORVANE_THREADS)\n"
           "      --failures FILE write the files and folders that could not be searched, or not\n"
           "                      whole, to FILE as CSV (No, file name, reason, detail, path; the\n"
           "                      reason and the detail in Japanese, as the window shows them; the\n"
           "                      heading only when there are none), replaced whole at the end\n"
           "      --no-cache      read every file, and neither read nor write the cache of extracted\n"
           "                      text\n"
           "      --cache-dir DIR keep the cache of extracted text in DIR\n"
           "      --version       show the version of quorvane-cli and of the libraries that shape its\n"
           "                      results (MuPDF, libzip, expat)\n"
           "  -h, --help          show this help\n"
           "\n"
           "The CSV is UTF-8 with every field quoted and CR LF row ends: the keyword text and the\n"
           "time, the headings, then No, file name, location, count at the location, count in the\n"
           "file, snippet and path. The last line on standard error is the final status.\n"
           "\n"
           "The text extracted from PDF and Office files is kept in a cache, so that a search of\n"
           "unchanged files only matches: by default in $XDG_CACHE_HOME/quorvane, else\n"
           "~/.cache/quorvane (here: " +
           (cache_folder.empty() ? std::string("none, as neither is set") : cache_folder) +
           ").\n"
           "It holds at most 2 GiB, the least recently used texts removed past that. A changed\n"
           "file is read again; results are the same with or without the cache.\n"
           "\n"
           "Exit status: 0 rows were written; 1 no rows (or no target file); 2 bad input;\n"
           "3 the output (or the failures file) could not be written; 130 interrupted by Ctrl-C\n"
           "(rows so far are written).\n";
}

// What a run is asked to do. The initial values hold for whatever the command line leaves out. A
// repeated option overwrites its earlier value, while folders add up in the order given; the
// ignore switches, `quiet` and `cache` can only be flipped one way.
struct Options {
    std::string keyword_text;
    SearchMode mode = SearchMode::all_keywords;
    MatchOptions match{};
    std::optional<std::string> output;
    std::optional<std::string> failures;
    bool quiet = false;
    unsigned threads = 0;  // 0: the default
    FormatSet formats = target_exts();
    std::vector<std::string> folders;
    bool cache = true;
    std::optional<std::string> cache_folder;  // --cache-dir; else the default folder
};

// A thread count from 1 to 256, or nothing.
std::optional<unsigned> parse_threads(const std::string& text) {
    // The checks come before the conversion because std::stoul throws on text without digits and
    // accepts leading blanks and signs. With at most three digits the value cannot pass 999, so
    // neither it nor the cast overflows. "007" gives 7, while "0" and "257" pass here and are
    // refused by the range check.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const unsigned value = static_cast<unsigned>(std::stoul(text));
    if (value < 1 || value > 256) return std::nullopt;
    return value;
}

// The formats of a --formats value: a comma-separated list of extensions ("pdf,docx,odt"), or
// one led by "+" whose formats join the default ones. Nothing, after a message, when an item
// is empty or names no format this build knows.
std::optional<FormatSet> parse_formats(const std::string& option, std::string_view list) {
    // With "+odt,ods" the sign is cut off and the set starts from the default formats; without it
    // the set starts empty, so the list replaces the defaults.
    const bool added = !list.empty() && list.front() == '+';
    if (added) list.remove_prefix(1);
    FormatSet formats = added ? target_exts() : FormatSet{};
    while (true) {
        const std::size_t comma = list.find(',');
        // For the last item `comma` is npos and substr takes all that is left. "pdf,docx" gives
        // "pdf" with the comma at 3, drops 4 characters, then gives "docx" and ends. After a
        // trailing comma the loop runs once more with an empty item, so that item is looked up
        // too.
        const std::string_view item = list.substr(0, comma);
        std::string extension = known_format_extension(item);
        if (extension.empty()) {
            // Trimmed for the message alone: an item of nothing but whitespace is reported as
            // missing instead of being quoted as an unknown name.
            const std::string_view name = trim_whitespace(item);
            const std::string problem =
                name.empty() ? "a format is missing in the list" : "unknown format \"" + std::string(name) + "\"";
            std::fprintf(stderr, "quorvane-cli: %s: %s (the formats are %s)\n", option.c_str(), problem.c_str(),
                         known_formats_text().c_str());
            return std::nullopt;
        }
        formats.insert(std::move(extension));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return formats;
}

int missing_value(const std::string& option) {
    std::fprintf(stderr, "quorvane-cli: %s needs a value\n%s", option.c_str(), usage().c_str());
    return EXIT_BAD_INPUT;
}

// Parses the arguments; returns the exit status to end with when they are not a run.
std::optional<int> parse_arguments(int argc, char** argv, Options& options) {
    // Set by "--"; from then on each argument is a folder, even one that begins with a dash.
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Gives the value of the option in `arg`, where `name` is its long name without dashes.
        // "--keyword=a" gives what follows the "=", possibly nothing at all. Otherwise the next
        // argument is taken and `i` moves past it, so that the loop does not read it again as an
        // option; it is taken whatever it looks like, so "-k -x" searches for "-x". No value comes
        // back only when the option is the last argument. A joined short form such as "-j4"
        // matches no branch and ends as an unknown option.
        const auto value = [&](const std::string& name) -> std::optional<std::string> {
            const std::string long_prefix = "--" + name + "=";
            if (arg.rfind(long_prefix, 0) == 0) return arg.substr(long_prefix.size());
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        // An empty argument and a lone "-" count as folders and go to check_run_input() with the
        // others.
        if (options_ended || arg.empty() || arg[0] != '-' || arg == "-") {
            options.folders.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "-h" || arg == "--help") {
            // Acts as soon as it is reached: arguments after it are not looked at, but a bad one
            // before it has already ended the parse with status 2.
            std::fputs(usage().c_str(), stdout);
            return EXIT_ROWS;
        } else if (arg == "--version") {
            const std::string text =
                "quorvane-cli " + std::string(program_version()) + "\n" + version_lines(engine_library_versions());
            std::fputs(text.c_str(), stdout);
            return EXIT_ROWS;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "-i" || arg == "--ignore-case") {
            options.match.ignore_case = true;
        } else if (arg == "--ignore-width") {
            options.match.ignore_width = true;
        } else if (arg == "--ignore-kana") {
            options.match.ignore_kana = true;
        } else if (arg == "-k" || arg == "--keyword" || arg.rfind("--keyword=", 0) == 0) {
            const auto v = value("keyword");
            if (!v) return missing_value(arg);
            options.keyword_text = *v;
        } else if (arg == "-m" || arg == "--mode" || arg.rfind("--mode=", 0) == 0) {
            const auto v = value("mode");
            if (!v) return missing_value(arg);
            const std::optional<SearchMode> mode = parse_search_mode(*v);
            if (!mode) {
                std::fprintf(stderr, "quorvane-cli: %s needs AND or OR (in any letter case), not \"%s\"\n", arg.c_str(),
                             v->c_str());
                return EXIT_BAD_INPUT;
            }
            options.mode = *mode;
        } else if (arg == "-j" || arg == "--threads" || arg.rfind("--threads=", 0) == 0) {
            const auto v = value("threads");
            if (!v) return missing_value(arg);
            const auto threads = parse_threads(*v);
            if (!threads) {
                std::fprintf(stderr, "quorvane-cli: %s needs a number from 1 to 256\n%s", arg.c_str(), usage().c_str());
                return EXIT_BAD_INPUT;
            }
            options.threads = *threads;
        } else if (arg == "--formats" || arg.rfind("--formats=", 0) == 0) {
            const auto v = value("formats");
            if (!v) return missing_value(arg);
            std::optional<FormatSet> formats = parse_formats(arg, *v);
            // parse_formats() has printed the reason, so only the status is left to return.
            if (!formats) return EXIT_BAD_INPUT;
            options.formats = std::move(*formats);
        } else if (arg == "--failures" || arg.rfind("--failures=", 0) == 0) {
            const auto v = value("failures");
            if (!v) return missing_value(arg);
            options.failures = *v;
        } else if (arg == "--no-cache") {
            options.cache = false;
        } else if (arg == "--cache-dir" || arg.rfind("--cache-dir=", 0) == 0) {
            const auto v = value("cache-dir");
            if (!v) return missing_value(arg);
            if (v->empty()) {
                std::fprintf(stderr, "quorvane-cli: %s needs a folder\n%s", arg.c_str(), usage().c_str());
                return EXIT_BAD_INPUT;
            }
            options.cache_folder = *v;
        } else if (arg == "-o" || arg == "--output" || arg.rfind("--output=", 0) == 0) {
            const auto v = value("output");
            if (!v) return missing_value(arg);
            options.output = *v;
        } else {
            std::fprintf(stderr, "quorvane-cli: unknown option %s\n%s", arg.c_str(), usage().c_str());
            return EXIT_BAD_INPUT;
        }
    }
    return std::nullopt;
}

// Where the CSV goes: standard output, or a file replaced whole at the end of the run.
class CsvSink {
public:
    // Without a path `file_` stays empty, and that alone selects standard output in the other
    // methods. Opening the file may throw, which is why run() builds the sink inside a try block.
    explicit CsvSink(const std::optional<std::string>& path) {
        if (path) file_.emplace(*path);
    }
    // Standard output is flushed on every call, so that an error such as a full disk or a closed
    // pipe shows up here as an exception and not unnoticed at exit, and so that a reader of the
    // pipe gets the rows batch by batch.
    void write(const std::string& bytes) {
        if (file_) {
            file_->write(bytes);
        } else if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            throw std::runtime_error("cannot write to standard output");
        }
    }
    // To be called once, after the last write that succeeded; a file that is not committed does
    // not take the place of the old one. Standard output needs nothing more, as each write has
    // been flushed.
    void finish() {
        if (file_) file_->commit();
    }

private:
    std::optional<AtomicFileWriter> file_;
};

void print_line(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

// Writes the list of problems when --failures asks for it; false (after a diagnostic) when the
// file cannot be written.
bool write_failures(const Options& options, const std::vector<ProblemRow>& problems) {
    // Not having asked for the file counts as success, so callers can turn false straight into
    // EXIT_OUTPUT_FAILED.
    if (!options.failures) return true;
    try {
        write_problems_csv(*options.failures, problems);
        return true;
    } catch (const std::exception& e) {
        print_diagnostic("write CSV", *options.failures, e.what());
        return false;
    }
}

int run(const Options& options, const sigset_t& interrupt_signals) {
    // Arguments can hold any bytes, but the keyword text goes into a UTF-8 CSV, so invalid
    // sequences are replaced first. The folders are passed on byte for byte, since a path on Linux
    // need not be valid UTF-8 and a changed one would name another folder.
    RunInput input = check_run_input(replace_invalid_utf8(options.keyword_text), options.folders);
    if (!input.problem.empty()) {
        print_line(input.problem);
        return EXIT_BAD_INPUT;
    }
    const std::string& keyword_text = input.keyword_text;

    // Each row is written out as it is made and none is kept.
    PlannedRun planned = plan_run(input, RunChoices{options.mode, options.match, options.formats, options.cache,
                                                    options.cache_folder, options.threads, HandOver::file_results});
    // A reference, not a copy: the problems the worker reports later are appended behind the
    // folder problems of the plan, and write_failures() writes them as one list.
    std::vector<ProblemRow>& problems = planned.folder_problems;
    SearchJob& job = planned.job;
    // Only a folder named on the command line gets a diagnostic of its own. Problems with other
    // paths, such as a subfolder, appear only in the failures file.
    for (const ProblemRow& problem : problems)
        if (std::find(input.folders.begin(), input.folders.end(), problem.path) != input.folders.end())
            print_diagnostic("list folder", problem.path, problem.detail);
    // Returns before the sink exists, so an earlier output file is left as it is and standard
    // output gets not even the headings. The failures file is still written, as it may tell why no
    // file was found.
    if (job.file_list.empty()) {
        const bool failures_written = write_failures(options, problems);
        print_line(NO_TARGET_FILES_TEXT);
        return failures_written ? EXIT_NO_ROWS : EXIT_OUTPUT_FAILED;
    }

    // The progress line rewrites itself with a carriage return and an escape sequence, which would
    // only litter a log, so it is shown on a terminal alone.
    const bool show_progress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    std::optional<CsvSink> sink;
    // The sink is opened and the header written before the worker starts, so a failure here can
    // simply return: there is no thread to cancel and join yet.
    try {
        sink.emplace(options.output);
        sink->write(csv_header_rows(keyword_text, format_timestamp(std::chrono::system_clock::now())));
    } catch (const std::exception& e) {
        print_diagnostic("write CSV", options.output.value_or("standard output"), e.what());
        return EXIT_OUTPUT_FAILED;
    }

    std::atomic<bool> cancel{false};
    MessageQueue queue;
    // The worker holds `job`, `cancel` and `queue` by reference, so they must outlive it. Until
    // the join() below, an exception leaving this function would destroy a joinable thread, which
    // ends the process through std::terminate; that is why write errors in the loop are caught and
    // kept as a flag.
    std::thread worker([&] { run_search_worker(job, cancel, queue); });

    std::int64_t rows = 0;
    bool output_failed = false;
    bool interrupted = false;
    std::optional<DoneMessage> done;
    // Rows are written in batches of about BATCH_BYTES: one system call per batch, not per row,
    // and the same memory for every batch.
    constexpr std::size_t BATCH_BYTES = 64u << 10;
    // A batch is written once it reaches 64 KiB, so before each row it holds less than that. The
    // 128 KiB reserved leave at least 64 KiB for the next row, whose longest possible form
    // append_csv_result_row() makes room for before cutting it to size. clear() keeps the
    // capacity, so only a larger row makes the string grow.
    std::string batch;
    batch.reserve(2 * BATCH_BYTES);
    // After the first failure nothing more is written and no second diagnostic is printed, but the
    // batch is still emptied: the loop goes on taking rows until the worker has ended, and they
    // must not pile up.
    const auto write_batch = [&] {
        if (!batch.empty() && !output_failed) {
            try {
                sink->write(batch);
            } catch (const std::exception& e) {
                print_diagnostic("write CSV", options.output.value_or("standard output"), e.what());
                output_failed = true;
                cancel.store(true);
            }
        }
        batch.clear();
    };
    // Only a DoneMessage ends the loop. A cancel, by signal or by a failed write, merely asks the
    // worker to stop; the messages it still sends are handled as usual, and its last one carries
    // the final status.
    while (!done) {
        const timespec no_wait{0, 0};
        // A zero timeout makes this a poll: it takes one pending signal if there is one and
        // returns its number, else -1 at once. A second Ctrl-C only sets the same two flags again.
        if (sigtimedwait(&interrupt_signals, nullptr, &no_wait) > 0) {
            interrupted = true;
            cancel.store(true);
        }
        TakenFiles taken = queue.wait_batch_take_files(std::chrono::milliseconds(100));
        for_each_in_arrival_order(
            taken,
            [&](const ResultRow& row) {
                append_csv_result_row(batch, row);
                ++rows;
                // Checked after each row, as one pass may bring far more rows than a batch should
                // hold.
                if (batch.size() >= BATCH_BYTES) write_batch();
            },
            [&](WorkerMessage& message) {
                if (auto* status = std::get_if<StatusMessage>(&message)) {
                    // The carriage return goes back to the start of the line and the escape
                    // sequence clears what follows the new text, so a shorter text leaves no rest
                    // of a longer one.
                    if (show_progress) std::fprintf(stderr, "\r%s\x1b[K", progress_text(*status).c_str());
                } else if (auto* problem = std::get_if<ProblemMessage>(&message)) {
                    problems.push_back(std::move(problem->problem));
                } else if (auto* end = std::get_if<DoneMessage>(&message)) {
                    done = *end;
                }
            });
        // Writes what is left even when it is small, so that rows that come slowly do not wait for
        // 64 KiB to fill up.
        write_batch();
    }
    // The worker may still be returning after it has sent its last message, and it must be gone
    // before the locals it refers to are destroyed.
    worker.join();
    // After a failed write the file is not committed, so no partial export replaces the old one.
    // An interrupted run does commit: its rows so far are wanted.
    if (!output_failed) {
        try {
            sink->finish();
        } catch (const std::exception& e) {
            print_diagnostic("write CSV", options.output.value_or("standard output"), e.what());
            output_failed = true;
        }
    }
    // Written even when the CSV has failed, since the two files are independent; a failure of
    // either gives status 3.
    if (!write_failures(options, problems)) output_failed = true;
    if (show_progress) std::fputs("\r\x1b[K", stderr);
    print_line(final_status_text(*done));
    // Ctrl-C after 12 rows gives 130, not 0, and gives 3 when the output failed too.
    if (output_failed) return EXIT_OUTPUT_FAILED;
    if (interrupted) return EXIT_INTERRUPTED;
    return rows > 0 ? EXIT_ROWS : EXIT_NO_ROWS;
}

}  // namespace

int main(int argc, char** argv) {
    quorvane::keep_freed_memory_for_reuse();
    quorvane::settle_local_time_zone();
    // Ctrl-C is taken as a cancel request: blocked here (and so in the worker), and picked up
    // by the reporting loop, which cancels the run as the window's cancel button does.
    sigset_t interrupt_signals;
    sigemptyset(&interrupt_signals);
    sigaddset(&interrupt_signals, SIGINT);
    // SIGTERM takes the same path as Ctrl-C, so a run stopped by it still writes the rows it has.
    sigaddset(&interrupt_signals, SIGTERM);
    // Must come before any thread is started, as a new thread inherits the mask of its creator. A
    // signal that arrives before the reporting loop stays pending and is taken in the loop's first
    // pass.
    pthread_sigmask(SIG_BLOCK, &interrupt_signals, nullptr);
    // With SIGPIPE ignored, writing to a pipe whose reader has gone fails with an error instead of
    // killing the process, so CsvSink::write() can throw and the run ends with status 3.
    signal(SIGPIPE, SIG_IGN);

    Options options;
    // Read before the arguments, so that -j overrides it. A value that is no number from 1 to 256
    // falls back to 0, the default, without a message, whereas -j refuses it.
    if (const char* threads = std::getenv("QUORVANE_THREADS")) options.threads = parse_threads(threads).value_or(0);
    if (const auto exit_status = parse_arguments(argc, argv, options)) return *exit_status;
    return run(options, interrupt_signals);
}
