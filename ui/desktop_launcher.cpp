// The desktop's launcher program, started with posix_spawn and watched with waitpid on a timer.
#include "ui/desktop_launcher.hpp"

#include <QBasicTimer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QStandardPaths>
#include <QTimerEvent>
#include <QUrl>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "base/file_access.hpp"

extern char** environ;
#endif

namespace quorvane {

QString find_desktop_launcher() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    return QStandardPaths::findExecutable(QString::fromLatin1(DESKTOP_LAUNCHER_NAME));
#else
    return {};
#endif
}

#if defined(Q_OS_UNIX)

namespace {

// The first polls come quickly, as a launcher that fails usually does so at once; later ones
// thin out, as one that succeeded may wait as long as the opened application runs.
constexpr int FIRST_POLL_MS = 10;
constexpr int LAST_POLL_MS = 500;

QString system_reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A descriptor numbered above the three standard ones, so that handing it to the launcher as its
// standard error can never overwrite its standard input or output; close-on-exec.
FileDescriptor above_standard_descriptors(FileDescriptor fd) {
    if (fd.get() < 0 || fd.get() > STDERR_FILENO) return fd;
    return FileDescriptor(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

// An empty file without a name in the temporary folder, open for reading and writing and
// close-on-exec; an invalid descriptor when none can be made.
FileDescriptor anonymous_temporary_file() {
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
#if defined(O_TMPFILE)
    // Some file systems have no nameless files: a named one, removed at once, does as well.
    FileDescriptor fd(::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd.get() >= 0) return above_standard_descriptors(std::move(fd));
#endif
    QByteArray name = folder + "/quorvane-launcher-XXXXXX";
    FileDescriptor named(::mkostemp(name.data(), O_CLOEXEC));
    if (named.get() >= 0) ::unlink(name.constData());
    return above_standard_descriptors(std::move(named));
}

// Up to LAUNCHER_MESSAGE_LIMIT bytes from the start of `fd`, decoded and trimmed.
QString read_message(const FileDescriptor& fd) {
    if (fd.get() < 0) return {};
    QByteArray bytes(LAUNCHER_MESSAGE_LIMIT, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const long got = read_some_at(fd, bytes.data() + filled, static_cast<std::size_t>(bytes.size() - filled),
                                      static_cast<std::uint64_t>(filled));
        if (got <= 0) break;
        filled += got;
    }
    bytes.truncate(filled);
    return QString::fromLocal8Bit(bytes).trimmed();
}

// The failure that the wait status `status` of `program` stands for; nothing for a zero exit.
std::optional<QString> failure_of(int status, const QString& program, const FileDescriptor& message_file) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    if (QString message = read_message(message_file); !message.isEmpty()) return message;
    const QString name = QFileInfo(program).fileName();
    if (WIFSIGNALED(status)) {
        return QString::fromUtf8("%1 がシグナル %2 で終了しました。").arg(name).arg(WTERMSIG(status));
    }
    return QString::fromUtf8("%1 が終了コード %2 で終了しました。").arg(name).arg(WEXITSTATUS(status));
}

// posix_spawn's attribute and file-action objects, destroyed with their owner.
class SpawnSetup {
public:
    SpawnSetup() {
        attributes_ok_ = ::posix_spawnattr_init(&attributes_) == 0;
        actions_ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
    }
    ~SpawnSetup() {
        if (attributes_ok_) ::posix_spawnattr_destroy(&attributes_);
        if (actions_ok_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Prepares what the launcher gets; returns 0, else the error number of the step that failed.
    int prepare(int stderr_fd) {
        if (!attributes_ok_ || !actions_ok_) return ENOMEM;
        // Signals this program blocks or ignores (SIGPIPE, typically) must not stay so for the
        // launcher and the application it starts.
        sigset_t none;
        sigemptyset(&none);
        sigset_t reset;
        sigemptyset(&reset);
        sigaddset(&reset, SIGPIPE);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP;
        int error = ::posix_spawnattr_setsigmask(&attributes_, &none);
        if (error == 0) error = ::posix_spawnattr_setsigdefault(&attributes_, &reset);
        if (error == 0) error = ::posix_spawnattr_setpgroup(&attributes_, 0);
        if (error == 0) error = ::posix_spawnattr_setflags(&attributes_, flags);
        if (error == 0) error = ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (error == 0) error = ::posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (error == 0) {
            error = stderr_fd >= 0
                        ? ::posix_spawn_file_actions_adddup2(&actions_, stderr_fd, STDERR_FILENO)
                        : ::posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        // Nor does it get what another thread opened without close-on-exec (a search reading
        // its files, say).
        if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
#endif
        return error;
    }

    const posix_spawnattr_t* attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attributes_{};
    posix_spawn_file_actions_t actions_{};
    bool attributes_ok_ = false;
    bool actions_ok_ = false;
};

// Polls one launcher's state until it ends, then hands its failure, if any, to the owner's
// event loop. Lives as a child of the owner and deletes itself once the launcher has ended.
class LauncherWatch final : public QObject {
public:
    LauncherWatch(QObject& owner, pid_t pid, QString program, FileDescriptor message_file,
                  std::function<void(const QString&)> on_failure)
        : QObject(&owner),
          pid_(pid),
          program_(std::move(program)),
          message_file_(std::move(message_file)),
          on_failure_(std::move(on_failure)) {
        timer_.start(interval_ms_, this);
    }
    ~LauncherWatch() override {
        // A launcher still running is left alone (and stays uncollected once it ends, until this
        // program ends, which it does with its window); one that has just ended is collected.
        if (pid_ > 0) ::waitpid(pid_, nullptr, WNOHANG);
    }
    LauncherWatch(const LauncherWatch&) = delete;
    LauncherWatch& operator=(const LauncherWatch&) = delete;

protected:
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != timer_.timerId()) {
            QObject::timerEvent(event);
            return;
        }
        int status = 0;
        pid_t ended = 0;
        do {
            ended = ::waitpid(pid_, &status, WNOHANG);
        } while (ended < 0 && errno == EINTR);
        if (ended == 0) {
            interval_ms_ = std::min(interval_ms_ * 2, LAST_POLL_MS);
            timer_.start(interval_ms_, this);
            return;
        }
        timer_.stop();
        // ended < 0: someone else took the status (SIGCHLD ignored, say); there is nothing to tell.
        const std::optional<QString> failure =
            ended == pid_ ? failure_of(status, program_, message_file_) : std::nullopt;
        pid_ = -1;
        if (failure) {
            // Called from the owner's own queue, not from here: the callback may show a modal box
            // whose event loop could destroy the owner, and this object with it, while it runs.
            QMetaObject::invokeMethod(
                parent(), [callback = std::move(on_failure_), message = *failure] { callback(message); },
                Qt::QueuedConnection);
        }
        deleteLater();
    }

private:
    pid_t pid_;
    QString program_;
    FileDescriptor message_file_;
    std::function<void(const QString&)> on_failure_;
    QBasicTimer timer_;
    int interval_ms_ = FIRST_POLL_MS;
};

}  // namespace

void launch_and_watch(const QString& program, const QUrl& file_url, QObject& owner,
                      std::function<void(const QString& failure)> on_failure) {
    const QString name = QFileInfo(program).fileName();
    const auto cannot_start = [&](int error) {
        on_failure(QString::fromUtf8("%1 を起動できませんでした: %2").arg(name, system_reason(error)));
    };
    // Without a file for its messages the launcher still runs; a failure then gets the short text.
    FileDescriptor message_file = anonymous_temporary_file();
    SpawnSetup setup;
    if (const int error = setup.prepare(message_file.get()); error != 0) {
        cannot_start(error);
        return;
    }
    QByteArray path = QFile::encodeName(program);
    QByteArray argument = file_url.toEncoded();
    char* argv[] = {path.data(), argument.data(), nullptr};
    pid_t pid = -1;
    if (const int error = ::posix_spawn(&pid, path.constData(), setup.actions(), setup.attributes(), argv, environ);
        error != 0) {
        cannot_start(error);
        return;
    }
    new LauncherWatch(owner, pid, program, std::move(message_file), std::move(on_failure));  // owned by `owner`
}

#else

void launch_and_watch(const QString& program, const QUrl&, QObject&,
                      std::function<void(const QString& failure)> on_failure) {
    on_failure(
        QString::fromUtf8("%1 を起動できませんでした: この環境では使えません").arg(QFileInfo(program).fileName()));
}

#endif

}  // namespace quorvane
