// SearchPanel's list of files that could not be searched: its button, its window, its export.
#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <system_error>

#include "app/csv_export_dialog.hpp"
#include "app/search_panel.hpp"
#include "export/csv_writer.hpp"
#include "searchrun/run_texts.hpp"
#include "ui/file_url.hpp"
#include "ui/platform.hpp"
#include "ui/problem_list_window.hpp"
#include "ui/qt_text.hpp"

namespace quorvane {

QWidget* SearchPanel::problem_box_parent() const {
    return problem_window_ ? static_cast<QWidget*>(problem_window_.data()) : root_;
}

void SearchPanel::add_problems(std::vector<ProblemRow>&& problems) {
    if (problems.empty()) return;
    problem_model_->append(std::move(problems));
    problems_button_->setText(utf8(problem_count_text(problem_model_->problems().size())));
    problems_button_->show();
}

void SearchPanel::clear_problems() {
    problem_model_->clear();
    problems_button_->hide();
}

void SearchPanel::open_problem_list() {
    if (problem_window_) {
        problem_window_->raise();
        problem_window_->activateWindow();
        return;
    }
    // A window of the main window's: it goes with it, and follows the list as entries come.
    problem_window_ = new ProblemListWindow(root_, *problem_model_);
    problem_window_->setAttribute(Qt::WA_DeleteOnClose);
    connect(problem_window_, &ProblemListWindow::export_requested, this, [this] { export_problem_list(); });
    connect(problem_window_, &ProblemListWindow::open_folder_requested, this,
            [this](std::size_t entry) { open_problem_folder(entry); });
    problem_window_->show();
}

void SearchPanel::export_problem_list() {
    QWidget* const parent = problem_box_parent();
    export_to_chosen_csv(platform_, parent,
                         [this](const std::string& path) { write_problems_csv(path, problem_model_->problems()); });
}

void SearchPanel::open_problem_folder(std::size_t entry) {
    const std::vector<ProblemRow>& problems = problem_model_->problems();
    if (entry >= problems.size()) return;
    QWidget* const parent = problem_box_parent();
    // The folder that holds the entry (a file, or a folder that could not be listed), from the
    // path's exact bytes.
    std::filesystem::path path(problems[entry].path);
    std::error_code error;
    if (path.is_relative()) path = std::filesystem::absolute(path, error);
    while (!error && path.has_filename() == false && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();  // "/a/b/" names "b"
    const std::filesystem::path folder = path.parent_path();
    if (error || folder.empty() || !std::filesystem::is_directory(folder, error)) {
        platform_.show_error(parent, utf8("エラー"), utf8("フォルダが存在しません。"));
        return;
    }
    platform_.open_with_associated_application(
        parent, file_url_from_raw_path(folder.native()), [self = QPointer<SearchPanel>(this)](const QString& failure) {
            if (self.isNull()) return;
            self->platform_.show_error(self->problem_box_parent(), utf8("エラー"),
                                       utf8("フォルダを開けませんでした。\n") + failure);
        });
}

}  // namespace quorvane
