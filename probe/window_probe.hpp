// The test probe: the window tests' and the poll benchmark's view of the panels' own state, what no control shows.
#pragma once

#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QString>
#include <atomic>
#include <memory>
#include <string>

#include "app/file_search_app.hpp"

namespace quorvane {

// What a test needs of the window beyond its controls, its public handlers and the platform
// double: the search panel's queue, flags and status line, the results panel's rows and last
// keyword text, the settings controller's display settings, pictures and settings window. The
// three panels name it as their friend: nothing else reads their private state. A probe refers to
// a window that outlives it. The poll benchmark (bench/poll_bench.cpp) takes the queue and the
// rows from it too; both link it as the CMake target quorvane_window_probe.
class WindowProbe {
public:
    explicit WindowProbe(FileSearchApp& app) : app_(app) {}

    // The run. The queue the worker's messages arrive in: a test pushes messages into it as a
    // worker does.
    const std::shared_ptr<MessageQueue>& queue() const { return app_.search_panel().result_queue; }
    // True while a run is active; a test sets it to stand for a run whose worker is still busy.
    bool& searching() { return app_.search_panel().is_searching; }
    const std::shared_ptr<std::atomic<bool>>& cancel_flag() const { return app_.search_panel().cancel_search_flag; }
    // The rows of the current or last run, as the table shows them.
    const ResultList& results() const { return app_.results_panel().results; }
    // The keyword text of the last run started, which heads the CSV export.
    std::string& last_keyword() { return app_.results_panel().last_keyword; }
    // The status line's text.
    TextVar& status() { return app_.search_panel().status_var; }

    // The display panel.
    const QString& display_text() const { return app_.settings_controller().display_text; }
    const QString& display_font_family() const { return app_.settings_controller().display_font_family; }
    int display_font_size() const { return app_.settings_controller().display_font_size; }
    // The font the text cell is drawn in (its size within the drawn bounds).
    const QFont& display_font() const { return app_.settings_controller().display_font; }
    const QString& image_path() const { return app_.settings_controller().image_path; }
    // The main window's picture cell.
    QLabel& main_picture_cell() const { return *app_.settings_controller().main_image_label; }
    // The picture the main cell shows, as scaled; null while it shows the placeholder.
    const QPixmap& main_picture() const { return app_.settings_controller().main_preview_image; }

    // The settings window, as the controller holds it: null while it is closed.
    SettingsWindow* settings_window() const { return app_.settings_controller().settings_window.data(); }
    // Its text field, as the controller holds it: null while the window is closed.
    QPlainTextEdit* settings_text_input() const { return app_.settings_controller().text_input.data(); }
    // The picture the settings window's cell shows, as scaled.
    const QPixmap& settings_picture() const { return app_.settings_controller().settings_preview_image; }
    // The values bound to the font family and size drop-downs.
    TextVar& font_family_field() { return app_.settings_controller().font_family_var; }
    TextVar& font_size_field() { return app_.settings_controller().font_size_var; }

private:
    FileSearchApp& app_;
};

}  // namespace quorvane
