// The desktop as Qt offers it: QMessageBox, QFileDialog, QDesktopServices (or xdg-open), QFontDatabase.
#pragma once

#include "ui/platform.hpp"

namespace quorvane {

class QtPlatform final : public Platform {
public:
    void show_information(QWidget* parent, const QString& title, const QString& message) override;
    void show_warning(QWidget* parent, const QString& title, const QString& message) override;
    void show_error(QWidget* parent, const QString& title, const QString& message) override;
    std::optional<QString> choose_folder(QWidget* parent) override;
    std::optional<QString> choose_open_file(QWidget* parent, const QString& title,
                                            const std::vector<FileFilter>& filters) override;
    std::optional<QString> choose_save_file(QWidget* parent, const QString& title,
                                            const std::vector<FileFilter>& filters,
                                            const QString& default_suffix) override;
    // Where the desktop has a launcher program (xdg-open), runs and watches it, as only its exit
    // status tells whether the file opened; elsewhere QDesktopServices, whose answer is final.
    void open_with_associated_application(QWidget* parent, const QUrl& file_url,
                                          std::function<void(const QString& failure)> on_failure) override;
    // Through the file manager's D-Bus interface when one is there, else the folder opened.
    void show_in_folder(QWidget* parent, const QUrl& file_url,
                        std::function<void(const QString& failure)> on_failure) override;
    // QProcess::startDetached with the argument list.
    void start_program(QWidget* parent, const QString& program, const QStringList& arguments,
                       std::function<void(const QString& failure)> on_failure) override;
    // Runs `xdg-mime query default` (up to a few seconds) and reads the desktop entry it names.
    QString default_application_exec(const QString& mime_type) override;
    void copy_text(const QString& text) override;
    QStringList font_families() override;
};

// The name filter text of a Qt file dialog for `filters`: "name (p1 p2);;name (p)". Patterns
// separated by ";" become space-separated, and "*.*" (all files) becomes "*" so that names
// without a dot are shown too.
QString qt_name_filters(const std::vector<FileFilter>& filters);

}  // namespace quorvane
