// Test support for the window tests: a recording desktop, a temporary data folder, a window and
// its controls.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/file_search_app.hpp"
#include "probe/window_probe.hpp"
#include "tests/support/store_temp_dir.hpp"
#include "ui/history_combo.hpp"
#include "ui/platform.hpp"
#include "ui/wrapping_label.hpp"

namespace quorvane::testing_support {

// One box the window showed.
struct ShownBox {
    std::string kind;  // "information", "warning" or "error"
    QString title;
    QString message;
    bool operator==(const ShownBox&) const = default;
};

inline void PrintTo(const ShownBox& box, std::ostream* out) {
    *out << box.kind << " \"" << box.title.toStdString() << "\": \"" << box.message.toStdString() << "\"";
}

// One file dialog the window opened.
struct FileDialogRequest {
    QWidget* parent;
    QString title;
    std::vector<FileFilter> filters;
    QString default_suffix;  // save dialogs only
};

// Answers every question from a script and records every box, so no test ever blocks.
class RecordingPlatform final : public Platform {
public:
    std::vector<ShownBox> boxes;
    std::vector<QWidget*> box_parents;  // the window each box stood over, in the same order
    // Runs when a box is shown, before the handler goes on (what the user sees at that moment).
    std::function<void(const ShownBox&)> on_box;
    // Answers of the folder chooser, in order; an empty text, or no answer left, is a cancel.
    std::deque<QString> folder_answers;
    int folder_requests = 0;
    std::deque<QString> open_file_answers;
    std::vector<FileDialogRequest> open_file_requests;
    std::deque<QString> save_file_answers;
    std::vector<FileDialogRequest> save_file_requests;
    // The URLs handed to the desktop's open action, with the window each was opened over, and
    // its answer (nothing: success). The failure is reported before the call returns, or, when
    // `open_fails_later`, from the event loop as a launcher that exits with an error reports it
    // (never once the parent has gone).
    std::vector<QUrl> opened_urls;
    std::vector<QWidget*> open_parents;
    std::optional<QString> open_failure;
    bool open_fails_later = false;
    QStringList families{QStringLiteral("Noto Sans CJK JP"), QStringLiteral("DejaVu Sans")};
    // The files whose folder was shown, the programs started (program first, then its
    // arguments), the MIME types whose default application was asked for with the Exec value
    // that answers them, and the texts put on the clipboard.
    std::vector<QUrl> shown_in_folder;
    std::vector<QStringList> started_programs;
    QStringList mime_queries;
    QString default_exec;
    QStringList copied_texts;

    void show_information(QWidget* parent, const QString& title, const QString& message) override {
        record(parent, {"information", title, message});
    }
    void show_warning(QWidget* parent, const QString& title, const QString& message) override {
        record(parent, {"warning", title, message});
    }
    void show_error(QWidget* parent, const QString& title, const QString& message) override {
        record(parent, {"error", title, message});
    }
    std::optional<QString> choose_folder(QWidget*) override {
        ++folder_requests;
        return next(folder_answers);
    }
    std::optional<QString> choose_open_file(QWidget* parent, const QString& title,
                                            const std::vector<FileFilter>& filters) override {
        open_file_requests.push_back({parent, title, filters, QString()});
        return next(open_file_answers);
    }
    std::optional<QString> choose_save_file(QWidget* parent, const QString& title,
                                            const std::vector<FileFilter>& filters,
                                            const QString& default_suffix) override {
        save_file_requests.push_back({parent, title, filters, default_suffix});
        return next(save_file_answers);
    }
    void open_with_associated_application(QWidget* parent, const QUrl& file_url,
                                          std::function<void(const QString&)> on_failure) override {
        opened_urls.push_back(file_url);
        open_parents.push_back(parent);
        if (!open_failure) return;
        if (!open_fails_later) {
            on_failure(*open_failure);
            return;
        }
        QTimer::singleShot(0, parent, [on_failure, failure = *open_failure] { on_failure(failure); });
    }
    void show_in_folder(QWidget*, const QUrl& file_url, std::function<void(const QString&)>) override {
        shown_in_folder.push_back(file_url);
    }
    void start_program(QWidget*, const QString& program, const QStringList& arguments,
                       std::function<void(const QString&)>) override {
        started_programs.push_back(QStringList{program} + arguments);
    }
    QString default_application_exec(const QString& mime_type) override {
        mime_queries << mime_type;
        return default_exec;
    }
    void copy_text(const QString& text) override { copied_texts << text; }
    QStringList font_families() override { return families; }

private:
    void record(QWidget* parent, ShownBox box) {
        boxes.push_back(box);
        box_parents.push_back(parent);
        if (on_box) on_box(box);
    }
    static std::optional<QString> next(std::deque<QString>& answers) {
        if (answers.empty()) return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        if (answer.isEmpty()) return std::nullopt;
        return std::make_optional(answer);
    }
};

inline QString u8(const char* text) { return QString::fromUtf8(text); }

// A window over a temporary data folder. The window goes before its root.
class WindowTest : public ::testing::Test {
protected:
    TempAppdata appdata;
    RecordingPlatform platform;
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    std::unique_ptr<FileSearchApp> app;

    void open_window() { app = std::make_unique<FileSearchApp>(*root, platform); }

    void TearDown() override {
        app.reset();
        root.reset();
    }

    // What no control of the window shows.
    WindowProbe probe() const { return WindowProbe(*app); }

    // The window's controls, found as the user finds them: a button by its text (the `nth` one
    // of that text, the folder rows' from the top), an entry by its group, the others as the only
    // one of their kind. A control that is not there fails the test.
    QPushButton& button(const char* text, int nth = 0) const {
        int seen = 0;
        for (QPushButton* candidate : root->findChildren<QPushButton*>()) {
            if (candidate->text() == u8(text) && seen++ == nth) return *candidate;
        }
        throw std::logic_error(std::string("no button ") + text + " number " + std::to_string(nth + 1));
    }
    // The folder entry of row `row` (from 0).
    QLineEdit& folder_entry(std::size_t row) const { return entry_in("検索対象フォルダ（最大5件）", row); }
    QLineEdit& keyword_entry() const { return entry_in("検索条件", 0); }
    QRadioButton& mode_button(const char* text) const {
        for (QRadioButton* candidate : root->findChildren<QRadioButton*>()) {
            if (candidate->text() == u8(text)) return *candidate;
        }
        throw std::logic_error(std::string("no radio button ") + text);
    }
    QTableView& result_table() const { return only<QTableView>(); }
    HistoryCombo& history_combo() const { return only<HistoryCombo>(); }
    // The display panel's text cell.
    WrappingLabel& display_text_cell() const { return only<WrappingLabel>(); }
    // The settings window while it is open; a closed one fails the test.
    SettingsWindow& settings() const {
        SettingsWindow* window = probe().settings_window();
        if (window == nullptr) throw std::logic_error("the settings window is closed");
        return *window;
    }

    // Runs the event loop until the run is over (or a generous deadline, which fails the test).
    void wait_for_run_end() {
        QElapsedTimer clock;
        clock.start();
        while ((probe().searching() || !probe().queue()->empty()) && clock.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        ASSERT_FALSE(probe().searching()) << "the run did not end";
    }

    // Writes a UTF-8 text file under the temporary folder, creating its folders; returns its path.
    std::string write_file(const std::string& relative, const std::string& content) const {
        const std::filesystem::path path = std::filesystem::path(appdata.root()) / "docs" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    std::string docs_folder(const std::string& relative) const {
        return (std::filesystem::path(appdata.root()) / "docs" / relative).string();
    }

private:
    template <typename Control>
    Control& only() const {
        const QList<Control*> found = root->findChildren<Control*>();
        if (found.size() != 1) {
            throw std::logic_error(std::string(Control::staticMetaObject.className()) + ": " +
                                   std::to_string(found.size()) + " in the window, not one");
        }
        return *found.front();
    }
    QLineEdit& entry_in(const char* group_title, std::size_t nth) const {
        for (QGroupBox* group : root->findChildren<QGroupBox*>()) {
            if (group->title() != u8(group_title)) continue;
            const QList<QLineEdit*> entries = group->findChildren<QLineEdit*>();
            if (nth < static_cast<std::size_t>(entries.size())) return *entries[static_cast<qsizetype>(nth)];
        }
        throw std::logic_error(std::string("no entry ") + std::to_string(nth + 1) + " in " + group_title);
    }
};

}  // namespace quorvane::testing_support
