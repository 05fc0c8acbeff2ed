// The program's entry: the main window, the GUI loop, and a prompt end even while a search runs.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "app/file_search_app.hpp"
#include "base/allocator_tuning.hpp"
#include "base/diagnostics.hpp"
#include "base/time_zone.hpp"
#include "ui/qt_platform.hpp"
#include "ui/qt_translation.hpp"

namespace {

// Standard error carries the program's diagnostics only: Qt's own debug output and warnings are
// dropped, its critical and fatal messages become diagnostics.
void route_qt_messages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        quorvane::print_diagnostic("qt", context.file != nullptr ? context.file : "", message.toStdString());
    }
}

}  // namespace

int main(int argc, char** argv) {
    quorvane::keep_freed_memory_for_reuse();
    quorvane::settle_local_time_zone();
    qInstallMessageHandler(route_qt_messages);
    QApplication application(argc, argv);
#ifdef QUORVANE_APP_ID
    // The desktop entry's name (without ".desktop"), by which Wayland desktops match the window
    // to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORVANE_APP_ID));
#endif
    // Qt's own buttons and dialogs speak Japanese like the window; without the translation
    // installed they stay English.
    const auto qt_translation = quorvane::install_japanese_qt_translation();
    quorvane::QtPlatform platform;
    QWidget root;
    quorvane::FileSearchApp app(root, platform);
    root.show();
    const int status = QApplication::exec();
    if (app.worker_may_be_running()) {
        // The window is gone; a worker may still be reading a file. It owns what it uses, but
        // static destructors run by a normal exit could race it, so leave at once.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
