// The Qt implementation of the desktop interface.
#include "ui/qt_platform.hpp"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>
#include <QUrl>
#include <utility>

#include "ui/desktop_launcher.hpp"

namespace quorvane {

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
    QFileDialog dialog(parent, title, QString(), qt_name_filters(filters));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(default_suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void QtPlatform::open_with_associated_application(QWidget* parent, const QUrl& file_url,
                                                  std::function<void(const QString& failure)> on_failure) {
    // On Linux, QDesktopServices only tells whether xdg-open started, not whether it found an
    // application: the launcher is run and watched here instead.
    if (const QString launcher = find_desktop_launcher(); !launcher.isEmpty() && parent != nullptr) {
        launch_and_watch(launcher, file_url, *parent, std::move(on_failure));
        return;
    }
    // Qt hands the encoded URL to the desktop as one argument, never to a shell.
    if (QDesktopServices::openUrl(file_url)) return;
    on_failure(QString::fromUtf8("関連付けられたアプリケーションを起動できませんでした: %1")
                   .arg(file_url.toDisplayString(QUrl::PreferLocalFile)));
}

QStringList QtPlatform::font_families() { return QFontDatabase::families(); }

QString qt_name_filters(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const FileFilter& filter : filters) {
        QStringList patterns = filter.patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        }
        parts << QStringLiteral("%1 (%2)").arg(filter.name, patterns.join(QLatin1Char(' ')));
    }
    return parts.join(QStringLiteral(";;"));
}

}  // namespace quorvane
