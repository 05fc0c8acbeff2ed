// Benchmark of the window's cost of taking 100 000 result rows: the time each poll blocks the GUI.
//
// Three measurements on the real main window, shown on Qt's offscreen platform:
//  - batches: 100 000 "row" messages wait in the window's queue in batches of 1 000, 10 000 and
//    100 000 rows per poll; each poll (the window's process_queue and the view's layout and
//    paint that follow) is timed;
//  - sort: 100 000 varied rows sorted by each heading and filtered key by key, each step timed
//    with the layout and paint after it; then polls into a table sorted and filtered meanwhile;
//  - live: a real search over files that give 100 000 rows; a 1 ms timer on the GUI loop
//    measures the longest time the loop was kept from running while the rows arrived.
// Prints one line per measurement and, last, a JSON object with the figures.
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/file_search_app.hpp"
#include "probe/window_probe.hpp"
#include "searchrun/result_row.hpp"
#include "ui/platform.hpp"

namespace {

using namespace quorvane;

constexpr int TOTAL_ROWS = 100000;

// Answers every question with a cancel and shows nothing, so that no box blocks the loop.
class SilentPlatform final : public Platform {
public:
    void show_information(QWidget*, const QString&, const QString&) override {}
    void show_warning(QWidget*, const QString&, const QString&) override {}
    void show_error(QWidget*, const QString&, const QString&) override {}
    std::optional<QString> choose_folder(QWidget*) override { return std::nullopt; }
    std::optional<QString> choose_open_file(QWidget*, const QString&, const std::vector<FileFilter>&) override {
        return std::nullopt;
    }
    std::optional<QString> choose_save_file(QWidget*, const QString&, const std::vector<FileFilter>&,
                                            const QString&) override {
        return std::nullopt;
    }
    void open_with_associated_application(QWidget*, const QUrl&, std::function<void(const QString&)>) override {}
    void show_in_folder(QWidget*, const QUrl&, std::function<void(const QString&)>) override {}
    void start_program(QWidget*, const QString&, const QStringList&, std::function<void(const QString&)>) override {}
    QString default_application_exec(const QString&) override { return {}; }
    void copy_text(const QString&) override {}
    QStringList font_families() override { return {QStringLiteral("Noto Sans CJK JP")}; }
};

// A row as a text search gives it: a Japanese file name and path, a line, a snippet.
ResultRow make_row(int n) {
    ResultRow row;
    row.no = n;
    row.filename = "月次報告書_" + std::to_string(n / 500) + ".txt";
    row.location = "行" + std::to_string(n % 500 + 1);
    row.count_unit = 1 + n % 3;
    row.count_file = 500;
    row.preview = "営業部の第3四半期の売上について報告します。会議では予算と進捗を確認し、次の計画を";
    row.path = "/home/user/共有/営業部/2024年度/月次報告書_" + std::to_string(n / 500) + ".txt";
    return row;
}

// A row whose texts differ from row to row, as a search over many files gives them: the sort
// and the filter then find no run of equal texts to spare them work.
ResultRow make_varied_row(int n) {
    ResultRow row = make_row(n);
    const std::string number = std::to_string((n * 7919) % TOTAL_ROWS);
    row.filename = "報告書_" + number + (n % 3 == 0 ? "_改訂.docx" : ".txt");
    row.path = "/home/user/共有/部署" + std::to_string(n % 37) + "/" + row.filename;
    row.preview = "第" + number + "期の売上について報告します。Budget " + number + " の進捗を確認し、次の計画を";
    row.count_unit = 1 + (n * 31) % 17;
    row.count_file = 1 + (n * 13) % 101;
    return row;
}

struct Figures {
    double max_ms = 0;
    double p99_ms = 0;
    double median_ms = 0;
    int polls = 0;
    double max_cpu_ms = 0;       // the GUI thread's most CPU time in one poll
    double max_take_cpu_ms = 0;  // of which, at most, in process_queue
    double max_draw_cpu_ms = 0;  // and, at most, in the layout and paint events after it
    int slowest_poll = 0;        // the number (from 1) of the longest poll
    double first_ms = 0;         // median of the first tenth of the polls, in arrival order
    double last_ms = 0;          // median of the last tenth: more than first_ms when a poll's cost grows with the table
};

// The median of times[begin, end).
double median_of(std::vector<double> times, std::size_t begin, std::size_t end) {
    std::vector<double> part(times.begin() + static_cast<std::ptrdiff_t>(begin),
                             times.begin() + static_cast<std::ptrdiff_t>(end));
    std::sort(part.begin(), part.end());
    return part.empty() ? 0 : part[part.size() / 2];
}

// The calling thread's CPU time in milliseconds: unlike the wall clock, it leaves out the time
// that other processes on a busy machine take.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The CPU time of all the process's threads in milliseconds: with the work of a step spread over
// threads, the GUI thread's CPU time leaves out what the other threads did meanwhile.
double process_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

Figures summarise(std::vector<double> times) {
    Figures figures;
    if (times.empty()) return figures;
    std::sort(times.begin(), times.end());
    figures.polls = static_cast<int>(times.size());
    figures.max_ms = times.back();
    figures.median_ms = times[times.size() / 2];
    figures.p99_ms = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    return figures;
}

// Lets every posted event (the view's delayed layout, the repaint) run now.
void flush_events() {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
}

// A fresh window shown at its usual size.
struct Window {
    SilentPlatform platform;
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    std::unique_ptr<FileSearchApp> app;

    Window() {
        app = std::make_unique<FileSearchApp>(*root, platform);
        root->show();
        flush_events();
    }
    ~Window() {
        app.reset();
        root.reset();
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The window's queue, its rows and its running flag (the window tests' view of them).
    WindowProbe probe() const { return WindowProbe(*app); }
    // Types `text` into the entry of the group titled `group_title`, as the user does.
    void type_into(const char* group_title, const QString& text) const {
        for (const QGroupBox* group : root->findChildren<QGroupBox*>()) {
            if (group->title() != QString::fromUtf8(group_title)) continue;
            if (auto* entry = group->findChild<QLineEdit*>()) {
                entry->setText(text);
                return;
            }
        }
        std::fprintf(stderr, "no entry in the group %s\n", group_title);
    }
};

// One poll as the GUI loop runs it: the window's process_queue, then the layout and paint events
// that it posted. Kept out of line so that a profiler can count this function alone
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*run_one_poll*').
// Returns the GUI thread's CPU time in process_queue and in the events after it.
[[gnu::noinline]] std::pair<double, double> run_one_poll(FileSearchApp& app) {
    const double start = thread_cpu_ms();
    app.process_queue();
    const double taken = thread_cpu_ms();
    flush_events();
    return {taken - start, thread_cpu_ms() - taken};
}

Figures time_batches(int per_poll) {
    Window window;
    std::vector<double> times;
    Figures figures;
    int sent = 0;
    while (sent < TOTAL_ROWS) {
        const int batch = std::min(per_poll, TOTAL_ROWS - sent);
        for (int i = 0; i < batch; ++i) window.probe().queue()->push(RowMessage{make_row(++sent)});
        QElapsedTimer clock;
        clock.start();
        const auto [take_cpu_ms, draw_cpu_ms] = run_one_poll(*window.app);
        const double wall_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (times.empty() || wall_ms > *std::max_element(times.begin(), times.end()))
            figures.slowest_poll = static_cast<int>(times.size()) + 1;
        times.push_back(wall_ms);
        figures.max_cpu_ms = std::max(figures.max_cpu_ms, take_cpu_ms + draw_cpu_ms);
        figures.max_take_cpu_ms = std::max(figures.max_take_cpu_ms, take_cpu_ms);
        figures.max_draw_cpu_ms = std::max(figures.max_draw_cpu_ms, draw_cpu_ms);
    }
    if (window.probe().results().size() != static_cast<std::size_t>(TOTAL_ROWS)) {
        std::fprintf(stderr, "the window took %zu rows, not %d\n", window.probe().results().size(), TOTAL_ROWS);
    }
    const std::size_t tenth = std::max<std::size_t>(1, times.size() / 10);
    const double first_ms = median_of(times, 0, tenth);
    const double last_ms = median_of(times, times.size() - tenth, times.size());
    Figures summary = summarise(std::move(times));
    summary.max_cpu_ms = figures.max_cpu_ms;
    summary.max_take_cpu_ms = figures.max_take_cpu_ms;
    summary.max_draw_cpu_ms = figures.max_draw_cpu_ms;
    summary.slowest_poll = figures.slowest_poll;
    summary.first_ms = first_ms;
    summary.last_ms = last_ms;
    return summary;
}

// The wall time, the GUI thread's CPU time and all threads' CPU time of one step, in milliseconds.
struct StepTime {
    double wall_ms = 0;
    double cpu_ms = 0;
    double all_cpu_ms = 0;
};

// Times `step` on a window holding TOTAL_ROWS varied rows: the window's handler and the layout
// and paint that follow it.
template <typename Step>
StepTime time_step(Window& window, Step step) {
    QElapsedTimer clock;
    clock.start();
    const double cpu_start = thread_cpu_ms();
    const double all_cpu_start = process_cpu_ms();
    step(*window.app);
    flush_events();
    return {static_cast<double>(clock.nsecsElapsed()) / 1e6, thread_cpu_ms() - cpu_start,
            process_cpu_ms() - all_cpu_start};
}

void fill_varied(Window& window, int per_poll) {
    for (int sent = 0; sent < TOTAL_ROWS;) {
        const int batch = std::min(per_poll, TOTAL_ROWS - sent);
        for (int i = 0; i < batch; ++i) window.probe().queue()->push(RowMessage{make_varied_row(++sent)});
        run_one_poll(*window.app);
    }
}

// Sorting by each heading and typing a filter into a table of TOTAL_ROWS rows; each line one step.
std::string time_sort_and_filter(double& worst_ms, double& worst_all_ms) {
    Window window;
    fill_varied(window, 10000);
    std::string lines;
    char line[256];
    const char* headings[] = {"No",         "ファイル名",  "該当位置", "位置内の個数", "ファイル内の個数",
                              "プレビュー", "ファイルパス"};
    for (const int column : {1, 1, 2, 3, 4, 5, 6, 1, 0}) {
        const StepTime took =
            time_step(window, [column](FileSearchApp& app) { app.results_panel().sort_by_column(column); });
        worst_ms = std::max(worst_ms, took.cpu_ms);
        worst_all_ms = std::max(worst_all_ms, took.all_cpu_ms);
        std::snprintf(line, sizeof line, "sort by %s: %.1f ms (CPU %.1f ms, all threads %.1f ms)", headings[column],
                      took.wall_ms, took.cpu_ms, took.all_cpu_ms);
        lines += std::string(line) + "\n";
    }
    // A filter typed key by key, then taken back, with the table sorted by file name.
    window.app->results_panel().sort_by_column(1);
    for (const char* text : {"b", "bu", "bud", "budget 4", "budget 42", "budget 4", "報", "報告書_1", "", "改訂"}) {
        const StepTime took = time_step(
            window, [text](FileSearchApp& app) { app.results_panel().set_result_filter(QString::fromUtf8(text)); });
        worst_ms = std::max(worst_ms, took.cpu_ms);
        worst_all_ms = std::max(worst_all_ms, took.all_cpu_ms);
        std::snprintf(line, sizeof line, "filter \"%s\": %.1f ms (CPU %.1f ms, all threads %.1f ms)", text,
                      took.wall_ms, took.cpu_ms, took.all_cpu_ms);
        lines += std::string(line) + "\n";
    }
    return lines;
}

// Polls while rows arrive into a table sorted by file name and filtered.
Figures time_arranged_polls(int per_poll) {
    Window window;
    window.app->results_panel().sort_by_column(1);
    window.app->results_panel().set_result_filter(QStringLiteral("budget"));
    std::vector<double> times;
    double max_cpu_ms = 0;
    for (int sent = 0; sent < TOTAL_ROWS;) {
        const int batch = std::min(per_poll, TOTAL_ROWS - sent);
        for (int i = 0; i < batch; ++i) window.probe().queue()->push(RowMessage{make_varied_row(++sent)});
        QElapsedTimer clock;
        clock.start();
        const auto [take_cpu_ms, draw_cpu_ms] = run_one_poll(*window.app);
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        max_cpu_ms = std::max(max_cpu_ms, take_cpu_ms + draw_cpu_ms);
    }
    Figures figures = summarise(std::move(times));
    figures.max_cpu_ms = max_cpu_ms;
    return figures;
}

// Files under `folder` that give TOTAL_ROWS rows for the keyword 報告: 200 files of 500 lines.
void write_live_corpus(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::string text;
    for (int line = 0; line < TOTAL_ROWS / 200; ++line)
        text += "営業部の第3四半期の売上について報告します。会議では予算と進捗を確認しました。\n";
    for (int file = 0; file < 200; ++file)
        std::ofstream(folder / ("報告書_" + std::to_string(file) + ".txt"), std::ios::binary) << text;
}

// The longest time the GUI loop was held up while a real search delivered its rows.
Figures time_live(const std::filesystem::path& folder, std::size_t& rows) {
    Window window;
    // The first folder entry and the keyword entry, the first entries of their groups.
    window.type_into("検索対象フォルダ（最大5件）", QString::fromStdString(folder.string()));
    window.type_into("検索条件", QStringLiteral("報告"));

    std::vector<double> gaps;
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gaps.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        clock.restart();
    });
    window.app->start_search();
    clock.start();
    ticker.start();
    QElapsedTimer deadline;
    deadline.start();
    while ((window.probe().searching() || !window.probe().queue()->empty()) && deadline.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticker.stop();
    rows = window.probe().results().size();
    return summarise(std::move(gaps));
}

}  // namespace

// Which measurements to run: all without arguments; otherwise those named ("1000", "10000",
// "100000" rows a poll, "sort" (sorting, filtering and polls into a sorted, filtered table),
// "live"), which lets a profiler look at one of them.
bool wanted(int argc, char** argv, const std::string& name) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
        if (name == argv[i]) return true;
    return false;
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir data;
    if (!data.isValid()) return 1;
    // The window reads and writes its settings and history under a data folder of its own.
    qputenv("APPDATA", data.path().toUtf8());
    int qt_argc = 1;
    QApplication application(qt_argc, argv);

    std::string json = "{\"rows\": " + std::to_string(TOTAL_ROWS) + ", \"scenarios\": [";
    std::string summary;
    double max_ms = 0;
    double p99_ms = 0;
    double max_cpu_ms = 0;
    bool first_scenario = true;
    for (const int per_poll : {1000, 10000, 100000}) {
        if (!wanted(argc, argv, std::to_string(per_poll))) continue;
        const Figures f = time_batches(per_poll);
        max_ms = std::max(max_ms, f.max_ms);
        p99_ms = std::max(p99_ms, f.p99_ms);
        max_cpu_ms = std::max(max_cpu_ms, f.max_cpu_ms);
        char line[512];
        std::snprintf(line, sizeof line,
                      "%6d rows a poll: %3d polls, median %.1f ms (first tenth %.1f, last tenth %.1f), "
                      "99th pct %.1f ms, max %.1f ms (poll %d); CPU max %.1f ms (taking %.1f, drawing %.1f)",
                      per_poll, f.polls, f.median_ms, f.first_ms, f.last_ms, f.p99_ms, f.max_ms, f.slowest_poll,
                      f.max_cpu_ms, f.max_take_cpu_ms, f.max_draw_cpu_ms);
        std::printf("%s\n", line);
        summary += std::string(line) + "\n";
        json += std::string(first_scenario ? "" : ", ") + "{\"per_poll\": " + std::to_string(per_poll) +
                ", \"polls\": " + std::to_string(f.polls) + ", \"median_ms\": " + std::to_string(f.median_ms) +
                ", \"p99_ms\": " + std::to_string(f.p99_ms) + ", \"max_ms\": " + std::to_string(f.max_ms) +
                ", \"max_cpu_ms\": " + std::to_string(f.max_cpu_ms) + "}";
        first_scenario = false;
    }
    json += "], \"max_poll_ms\": " + std::to_string(max_ms) + ", \"p99_poll_ms\": " + std::to_string(p99_ms) +
            ", \"max_poll_cpu_ms\": " + std::to_string(max_cpu_ms);
    if (wanted(argc, argv, "sort")) {
        double worst_ms = 0;
        double worst_all_ms = 0;
        const std::string lines = time_sort_and_filter(worst_ms, worst_all_ms);
        std::printf("%s", lines.c_str());
        std::printf("sort and filter, %d rows: slowest step CPU %.1f ms (all threads %.1f ms)\n", TOTAL_ROWS, worst_ms,
                    worst_all_ms);
        summary += "sort and filter: slowest step CPU " + std::to_string(worst_ms) + " ms\n";
        json += ", \"sort_filter_max_cpu_ms\": " + std::to_string(worst_ms) +
                ", \"sort_filter_max_all_threads_cpu_ms\": " + std::to_string(worst_all_ms);
        for (const int per_poll : {1000, 10000}) {
            const Figures f = time_arranged_polls(per_poll);
            char line[256];
            std::snprintf(line, sizeof line,
                          "%6d rows a poll into a sorted, filtered table: %d polls, median %.1f ms, max %.1f ms "
                          "(CPU max %.1f ms)",
                          per_poll, f.polls, f.median_ms, f.max_ms, f.max_cpu_ms);
            std::printf("%s\n", line);
            summary += std::string(line) + "\n";
            json += ", \"arranged_" + std::to_string(per_poll) + "_max_ms\": " + std::to_string(f.max_ms) +
                    ", \"arranged_" + std::to_string(per_poll) + "_max_cpu_ms\": " + std::to_string(f.max_cpu_ms);
        }
    }
    if (wanted(argc, argv, "live")) {
        const std::filesystem::path folder = std::filesystem::path(data.path().toStdString()) / "docs";
        write_live_corpus(folder);
        std::size_t live_rows = 0;
        const Figures live = time_live(folder, live_rows);
        char line[256];
        std::snprintf(line, sizeof line, "live search, %zu rows: longest hold-up of the GUI loop %.1f ms", live_rows,
                      live.max_ms);
        std::printf("%s\n", line);
        summary += line;
        json +=
            ", \"live_rows\": " + std::to_string(live_rows) + ", \"live_max_stall_ms\": " + std::to_string(live.max_ms);
    }
    for (char& c : summary)
        if (c == '\n') c = '|';
    json += ", \"summary\": \"" + summary + "\"}";
    std::printf("%s\n", json.c_str());
    return 0;
}
