// The desktop's launcher run and watched: its argument and descriptors, the failures it reports
// from the event loop, and a launcher that outlives the window that started it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <optional>
#include <sstream>

#include "base/file_access.hpp"
#include "tests/support/store_temp_dir.hpp"
#include "ui/desktop_launcher.hpp"
#include "ui/file_url.hpp"
#include "ui/qt_platform.hpp"
#include "window_fixture.hpp"

namespace quorvane::testing_support {
namespace {

// Runs the event loop (and the deletions it leaves) until `done` or a generous deadline; returns
// whether `done` came true.
bool run_events_until(const std::function<bool()>& done, int deadline_ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > deadline_ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(5);
    }
    return true;
}

std::optional<std::string> read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A URL whose characters a shell or a split at spaces would take apart.
const QUrl FILE_URL = file_url_from_raw_path("/tmp/報告 書;$(touch x)&.txt");

class DesktopLauncher : public ::testing::Test {
protected:
    TempAppdata folder;
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    std::vector<QString> failures;

    std::string path(const std::string& name) const { return folder.root() + "/" + name; }

    // Writes an executable shell script named xdg-open into a folder of its own; returns its path.
    QString launcher(const std::string& body, const std::string& subfolder = "bin") const {
        std::filesystem::create_directories(path(subfolder));
        const std::string script = path(subfolder + "/xdg-open");
        std::ofstream(script, std::ios::binary) << "#!/bin/sh\n" << body << "\n";
        ::chmod(script.c_str(), 0755);
        return QString::fromStdString(script);
    }
    void launch(const QString& program) {
        launch_and_watch(program, FILE_URL, *owner, [this](const QString& failure) { failures.push_back(failure); });
    }
    // True once the launcher has ended and its watching is over.
    bool watching_over() const { return owner->children().isEmpty(); }
};

TEST_F(DesktopLauncher, AFailureBringsTheLaunchersMessageFromTheEventLoop) {
    const QString program = launcher("printf '%s\\n' \"$#\" \"$1\" > '" + path("arguments") +
                                     "'\nprintf '  xdg-open: no method available for opening it\\n\\n' >&2\nexit 3");
    launch(program);
    EXPECT_TRUE(failures.empty()) << "reported before the launcher could have ended";
    ASSERT_TRUE(run_events_until([&] { return !failures.empty() && watching_over(); }));
    EXPECT_EQ(failures, std::vector<QString>{u8("xdg-open: no method available for opening it")});
    // The URL, encoded, as the only argument: no shell took it apart.
    EXPECT_EQ(read_text(path("arguments")), "1\n" + FILE_URL.toEncoded().toStdString() + "\n");
    EXPECT_FALSE(std::filesystem::exists(path("bin/x")));
}

TEST_F(DesktopLauncher, TheLauncherGetsNothingButWhatItNeeds) {
    // A descriptor of this process without close-on-exec, as another thread might hold one.
    constexpr int STRAY = 77;
    FileDescriptor stray(::dup2(FileDescriptor(::open("/dev/null", O_RDONLY)).get(), STRAY));
    ASSERT_EQ(stray.get(), STRAY);
    const QString program = launcher(
        "fd() { readlink /proc/$$/fd/$1; }\n"
        "if [ -e /proc/$$/fd/77 ]; then stray=open; else stray=closed; fi\n"
        "printf '%s\\n' \"$(fd 0)\" \"$(fd 1)\" \"$(fd 2)\" \"$stray\" \"$(cut -d' ' -f5 /proc/$$/stat)\" $$ > '" +
        path("report") + "'\nexit 0");
    launch(program);
    ASSERT_TRUE(run_events_until([&] { return watching_over(); }));
    EXPECT_TRUE(failures.empty());
    const std::optional<std::string> report = read_text(path("report"));
    ASSERT_TRUE(report.has_value());
    std::istringstream lines(*report);
    std::string input, output, error, stray_state, group, pid;
    std::getline(lines, input);
    std::getline(lines, output);
    std::getline(lines, error);
    std::getline(lines, stray_state);
    std::getline(lines, group);
    std::getline(lines, pid);
    EXPECT_EQ(input, "/dev/null");
    EXPECT_EQ(output, "/dev/null");
    // Standard error is a file without a name in the temporary folder, not a pipe.
    EXPECT_EQ(error.rfind(QDir::tempPath().toStdString() + "/", 0), 0u) << error;
    EXPECT_TRUE(error.ends_with(" (deleted)")) << error;
    EXPECT_EQ(stray_state, "closed");
    EXPECT_EQ(group, pid) << "a process group of its own";
}

// How a launcher ends, and the failure the window is told about (nothing: none).
struct EndCase {
    const char* name;
    const char* script;
    std::optional<std::string> failure;
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class LauncherEnds : public DesktopLauncher, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LauncherEnds, ReportTheirFailureOnce) {
    launch(launcher(GetParam().script));
    ASSERT_TRUE(run_events_until([&] { return watching_over(); }));
    QApplication::processEvents();  // a failure is delivered through the owner's queue
    if (GetParam().failure) {
        EXPECT_EQ(failures, std::vector<QString>{QString::fromStdString(*GetParam().failure)});
    } else {
        EXPECT_TRUE(failures.empty()) << failures.front().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherEnds,
    ::testing::Values(EndCase{"success_with_chatter", "echo 'opening...' >&2\nexit 0", std::nullopt},
                      EndCase{"silent_failure", "exit 4", "xdg-open が終了コード 4 で終了しました。"},
                      EndCase{"blank_message", "printf ' \\n\\t\\n' >&2\nexit 3",
                              "xdg-open が終了コード 3 で終了しました。"},
                      EndCase{"killed", "kill -KILL $$", "xdg-open がシグナル 9 で終了しました。"},
                      EndCase{"endless_message", "head -c 100000 /dev/zero | tr '\\0' x >&2\nexit 3",
                              std::string(LAUNCHER_MESSAGE_LIMIT, 'x')},
                      EndCase{"japanese_message", "echo '関連付けられたアプリケーションがありません' >&2\nexit 3",
                              "関連付けられたアプリケーションがありません"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StartFailureCase {
    const char* name;
    bool exists;  // else a file that is not executable
};

class LaunchersThatCannotStart : public DesktopLauncher, public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(LaunchersThatCannotStart, AreAFailureNamingThem) {
    QString program = QString::fromStdString(path("no-such/xdg-open"));
    if (GetParam().exists) {
        program = launcher("exit 0");
        ::chmod(program.toLocal8Bit().constData(), 0644);
    }
    launch(program);
    run_events_until([&] { return !failures.empty(); }, 2000);
    ASSERT_EQ(failures.size(), 1u);
    const QString prefix = u8("xdg-open を起動できませんでした: ");
    EXPECT_TRUE(failures[0].startsWith(prefix)) << failures[0].toStdString();
    EXPECT_GT(failures[0].size(), prefix.size());  // the system's reason follows
    EXPECT_TRUE(watching_over());
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchersThatCannotStart,
                         ::testing::Values(StartFailureCase{"missing", false},
                                           StartFailureCase{"not_executable", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// xdg-open in its generic mode waits for the application it opened.
TEST_F(DesktopLauncher, ALongRunningLauncherNeitherBlocksNorStopsWithItsOwner) {
    const QString program = launcher("echo $$ > '" + path("pid") + "'\nsleep 1\necho done > '" + path("finished") +
                                     "'\necho late >&2\nexit 3");
    QElapsedTimer clock;
    clock.start();
    launch(program);
    EXPECT_LT(clock.elapsed(), 500);
    ASSERT_TRUE(run_events_until([&] { return std::filesystem::exists(path("pid")); }));
    owner.reset();  // the window goes while the launcher runs
    ASSERT_TRUE(run_events_until([&] { return std::filesystem::exists(path("finished")); }))
        << "the launcher was stopped";
    const pid_t pid = std::stoi(read_text(path("pid")).value_or("0"));
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);  // nobody collected it: the watching had stopped
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    QApplication::processEvents();
    EXPECT_TRUE(failures.empty());
}

// The desktop's own open action goes through the xdg-open found on PATH.
TEST_F(DesktopLauncher, TheQtDesktopRunsTheLauncherOnThePath) {
    const QString program = launcher("echo \"no application for $1\" >&2\nexit 3", "path");
    const QByteArray old_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(QFileInfo(program).path()) + ":" + old_path);
    QWidget window;
    QtPlatform platform;
    platform.open_with_associated_application(&window, FILE_URL,
                                              [this](const QString& failure) { failures.push_back(failure); });
    qputenv("PATH", old_path);
    EXPECT_TRUE(failures.empty());
    ASSERT_TRUE(run_events_until([&] { return !failures.empty(); }));
    EXPECT_EQ(failures, std::vector<QString>{u8("no application for ") + QString::fromLatin1(FILE_URL.toEncoded())});
}

}  // namespace
}  // namespace quorvane::testing_support
