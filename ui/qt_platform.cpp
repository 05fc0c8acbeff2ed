// The Qt implementation of the desktop interface.
#include "ui/qt_platform.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <utility>

#include "ui/desktop_launcher.hpp"
#include "ui/pdf_page_open.hpp"

namespace quorvane {

// Carries out the window's desktop requests through Qt: message boxes, file dialogs, opening
// files, starting programs, clipboard and fonts. The choosers block until the user answers and
// turn a cancelled dialog into nullopt. show_in_folder() asks the file manager over D-Bus and
// falls back on open_with_associated_application(), either at once or when the call's answer is an
// error. Failures to open or start go to the on_failure callback, which may run after the method
// has returned.
void QtPlatform::show_information(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::information(parent, title, message);
}

void QtPlatform::show_warning(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::warning(parent, title, message);
}

void QtPlatform::show_error(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox::critical(parent, title, message);
}

std::optional<QString> QtPlatform::choose_folder(QWidget* parent) {
    const QString folder = QFileDialog::getExistingDirectory(parent);
    // A cancelled dialog returns an empty string.
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

std::optional<QString> QtPlatform::choose_open_file(QWidget* parent, const QString& title,
                                                    const std::vector<FileFilter>& filters) {
    const QString path = QFileDialog::getOpenFileName(parent, title, QString(), qt_name_filters(filters));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtPlatform::choose_save_file(QWidget* parent, const QString& title,
                                                    const std::vector<FileFilter>& filters,
                                                    const QString& default_suffix) {
    // A dialog object is used here because the static getSaveFileName() has no parameter for a
    // default suffix.
    QFileDialog dialog(parent, title, QString(), qt_name_filters(filters));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile accepts a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix is added only to a name typed without one: with "csv", "list" becomes "list.csv"
    // and "list.txt" stays.
    dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void QtPlatform::open_with_associated_application(QWidget* parent, const QUrl& file_url,
                                                  std::function<void(const QString& failure)> on_failure) {
    // On Linux, QDesktopServices only tells whether xdg-open started, not whether it found an
    // application: the launcher is run and watched here instead.
    if (const QString launcher = find_desktop_launcher(); !launcher.isEmpty() && parent != nullptr) {
        // The launcher takes the parent by reference, hence the null test above; without a parent
        // QDesktopServices is used. on_failure has been moved away here, so the method must
        // return.
        launch_and_watch(launcher, file_url, *parent, std::move(on_failure));
        return;
    }
    // Qt hands the encoded URL to the desktop as one argument, never to a shell.
    if (QDesktopServices::openUrl(file_url)) return;
    on_failure(QString::fromUtf8("関連付けられたアプリケーションを起動できませんでした: %1")
                   .arg(file_url.toDisplayString(QUrl::PreferLocalFile)));
}

void QtPlatform::show_in_folder(QWidget* parent, const QUrl& file_url,
                                std::function<void(const QString& failure)> on_failure) {
    // The folder is taken from the path's text: /a/b.pdf gives /a.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file_url.toLocalFile()).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // Only a service now running counts as registered; one the bus could start on demand does not,
    // and the folder is opened the plain way.
    if (!bus.isConnected() || bus.interface() == nullptr || !bus.interface()->isServiceRegistered(service)) {
        open_with_associated_application(parent, folder, std::move(on_failure));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, left empty here. An encoded URL is pure
    // ASCII, so Latin-1 loses nothing.
    call << QStringList{QString::fromLatin1(file_url.toEncoded())} << QString();
    // Answered later: a file manager that refuses leaves the folder opened the plain way.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), parent);
    // With `parent` as context the lambda does not run once that widget is destroyed. It holds a
    // plain `this`, so the platform object must outlive the pending call.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, parent,
                     [this, parent, folder, on_failure = std::move(on_failure)](QDBusPendingCallWatcher* done) {
                         // The watcher is still emitting its signal here, so it is deleted later
                         // from the event loop.
                         done->deleteLater();
                         if (done->isError()) open_with_associated_application(parent, folder, on_failure);
                     });
}

void QtPlatform::start_program(QWidget*, const QString& program, const QStringList& arguments,
                               std::function<void(const QString& failure)> on_failure) {
    // An argument list, never a command line: no shell sees the file's name.
    if (QProcess::startDetached(program, arguments)) return;
    // Only a failed start is reported; how a started program ends is not seen.
    on_failure(QString::fromUtf8("%1 を起動できませんでした。").arg(program));
}

QString QtPlatform::default_application_exec(const QString& mime_type) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime_type});
    // This blocks the calling thread for up to 3000 ms. A timeout, a crash and a nonzero exit code
    // all give an empty result.
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        return {};
    }
    const QString desktop_id = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    // An id with a slash is refused, which keeps the look-up to entries directly in the
    // applications folders.
    if (desktop_id.isEmpty() || desktop_id.contains(QLatin1Char('/'))) return {};
    const QString entry_path =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktop_id, QStandardPaths::LocateFile);
    QFile entry(entry_path);
    if (entry_path.isEmpty() || !entry.open(QIODevice::ReadOnly)) return {};
    // At most 1 MiB (1 << 20 bytes) of the entry is read.
    return desktop_entry_exec(QString::fromUtf8(entry.read(1 << 20)));
}

void QtPlatform::copy_text(const QString& text) { QGuiApplication::clipboard()->setText(text); }

QStringList QtPlatform::font_families() { return QFontDatabase::families(); }

// A filter named "Text" with "*.txt; *.csv;" gives "Text (*.txt *.csv)": the empty piece after the
// last ";" is skipped and the blanks are trimmed. No filters give an empty string.
QString qt_name_filters(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const FileFilter& filter : filters) {
        QStringList patterns = filter.patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        }
        // Both values are filled in by one arg() call, so a "%2" inside a filter's name is not
        // replaced.
        parts << QStringLiteral("%1 (%2)").arg(filter.name, patterns.join(QLatin1Char(' ')));
    }
    return parts.join(QStringLiteral(";;"));
}

}  // namespace quorvane
