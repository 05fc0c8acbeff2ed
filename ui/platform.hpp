// Everything the window asks of the desktop: message boxes, file choosers, opening files, fonts.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

class QUrl;
class QWidget;

namespace quorvane {

// One entry of a file dialog's type list: a name and its patterns, several separated by ";"
// (for example "画像ファイル" with "*.png;*.jpg").
struct FileFilter {
    QString name;
    QString patterns;
    bool operator==(const FileFilter&) const = default;
};

// The window reaches the desktop only through this interface, so that tests can answer every
// question without a modal box. Every box and dialog is modal to `parent`.
class Platform {
public:
    virtual ~Platform() = default;

    virtual void show_information(QWidget* parent, const QString& title, const QString& message) = 0;
    virtual void show_warning(QWidget* parent, const QString& title, const QString& message) = 0;
    virtual void show_error(QWidget* parent, const QString& title, const QString& message) = 0;

    // The folder the user picked, or nothing when the chooser was cancelled.
    virtual std::optional<QString> choose_folder(QWidget* parent) = 0;

    // The file the user picked to open, or nothing when the dialog was cancelled.
    virtual std::optional<QString> choose_open_file(QWidget* parent, const QString& title,
                                                    const std::vector<FileFilter>& filters) = 0;

    // The path the user named to save to, or nothing when the dialog was cancelled. A name typed
    // without an extension gets `default_suffix` (given without its dot, e.g. "csv").
    virtual std::optional<QString> choose_save_file(QWidget* parent, const QString& title,
                                                    const std::vector<FileFilter>& filters,
                                                    const QString& default_suffix) = 0;

    // Asks the desktop to open the local file that `file_url` names with its associated
    // application, without a shell, and returns at once, never waiting for the application.
    // When the open fails, `on_failure` is called once with the failure's own message: before
    // the call returns when the failure is known at once, else later from the event loop (a
    // launcher program that exits with an error). It is never called after `parent` has been
    // destroyed: whatever watches the open is a child object of `parent`, and stops with it
    // without stopping the open itself. `parent` must not be null.
    virtual void open_with_associated_application(QWidget* parent, const QUrl& file_url,
                                                  std::function<void(const QString& failure)> on_failure) = 0;

    // Shows the folder that holds the local file `file_url` names, with the file selected where
    // the file manager can (its org.freedesktop.FileManager1 interface), else the folder opened
    // as open_with_associated_application opens it; `on_failure` as there.
    virtual void show_in_folder(QWidget* parent, const QUrl& file_url,
                                std::function<void(const QString& failure)> on_failure) = 0;

    // Starts `program` with `arguments`, without a shell, and returns at once, never waiting for
    // it. `on_failure` is called before the call returns, with the reason, when it cannot start.
    virtual void start_program(QWidget* parent, const QString& program, const QStringList& arguments,
                               std::function<void(const QString& failure)> on_failure) = 0;

    // The Exec value of the desktop entry of the default application for `mime_type`
    // (xdg-mime's answer); empty when there is none or it cannot be told.
    virtual QString default_application_exec(const QString& mime_type) = 0;

    // Puts `text` on the clipboard.
    virtual void copy_text(const QString& text) = 0;

    // The families of the installed fonts.
    virtual QStringList font_families() = 0;
};

}  // namespace quorvane
