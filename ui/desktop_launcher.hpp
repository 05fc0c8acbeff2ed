// Opening a file with the desktop's launcher program (xdg-open), watched from the event loop.
#pragma once

#include <functional>

#include <QString>

class QObject;
class QUrl;

namespace quorvane {

// The launcher program of freedesktop.org desktops.
inline constexpr const char* DESKTOP_LAUNCHER_NAME = "xdg-open";

// At most this many bytes of the launcher's standard error make the failure's message.
inline constexpr int LAUNCHER_MESSAGE_LIMIT = 4096;

// The path of the desktop's launcher program found on PATH, on Unix systems other than macOS.
// Returns an empty text where there is none, and on Windows and macOS, whose own open action
// reports its failures itself.
QString find_desktop_launcher();

// Starts `program` with the encoded `file_url` as its only argument, never through a shell, and
// returns at once, never waiting for it: the launcher may run as long as the application it
// opens. The launcher reads from /dev/null, writes its output to /dev/null and its standard
// error to an anonymous temporary file (never a pipe, which the opened application would
// inherit and later break), gets no other descriptor of this process, and runs in a process
// group of its own, so that a Ctrl+C meant for this program spares it.
//
// `on_failure` is called at most once, with the failure's message:
//  - before this call returns, when `program` cannot be started (the message names it and the
//    system's reason);
//  - later, from the event loop, when it exits with a non-zero status or is killed by a signal:
//    the message is its standard error, trimmed and cut at LAUNCHER_MESSAGE_LIMIT bytes, or when
//    that is empty a short text naming the program and its status.
// A zero exit status gives no call. The watching is a child object of `owner`: when `owner` is
// destroyed first, the watching stops, `on_failure` is never called, and the launcher keeps
// running.
void launch_and_watch(const QString& program, const QUrl& file_url, QObject& owner,
                      std::function<void(const QString& failure)> on_failure);

}  // namespace quorvane
