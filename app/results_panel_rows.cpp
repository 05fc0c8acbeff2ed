// ResultsPanel's rows: the two CSV exports, opening a row's file, folder or page, its path, the context menu, the keys.
#include <QApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/csv_export_dialog.hpp"
#include "app/results_panel.hpp"
#include "export/csv_writer.hpp"
#include "search/search_file.hpp"
#include "ui/file_url.hpp"
#include "ui/pdf_page_open.hpp"
#include "ui/platform.hpp"
#include "ui/qt_text.hpp"
#include "ui/result_table_model.hpp"

namespace quorvane {

namespace {

// A value on a line of tab-separated text: its tabs and line ends become spaces.
QString tab_field(QString value) {
    for (QChar& c : value) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    }
    return value;
}

}  // namespace

void ResultsPanel::export_csv() {
    if (results.empty()) {
        platform_.show_warning(root_, utf8("警告"), utf8("出力する検索結果がありません。"));
        return;
    }
    export_to_chosen_csv(platform_, root_, [this](const std::string& path) {
        // Written beside the target and renamed over it: a failure leaves any previous file whole.
        write_result_blocks_csv(path, last_keyword, format_timestamp(std::chrono::system_clock::now()),
                                results.blocks());
    });
}

void ResultsPanel::export_shown_csv() {
    if (result_model_->rowCount() == 0) {
        platform_.show_warning(root_, utf8("警告"), utf8("出力する検索結果がありません。"));
        return;
    }
    export_to_chosen_csv(platform_, root_, [this](const std::string& path) {
        write_results_csv(path, last_keyword, format_timestamp(std::chrono::system_clock::now()),
                          result_model_->shown_rows());
    });
}

void ResultsPanel::on_tree_double_click(const QMouseEvent& event) {
    // Only the height matters: any column of a row opens that row's file.
    open_row_file(tree->rowAt(static_cast<int>(event.position().y())));
}

const ResultRow* ResultsPanel::shown_row(int row) const { return result_model_->source_row(row); }

std::optional<std::filesystem::path> ResultsPanel::existing_row_path(int row) {
    const ResultRow* shown = shown_row(row);
    if (shown == nullptr) return std::nullopt;
    // The path as the collection found it, byte for byte: the table shows a name that is not
    // valid UTF-8 with replacement characters, which would name another file.
    std::filesystem::path path(shown->path);
    std::error_code error;
    if (path.is_relative()) path = std::filesystem::absolute(path, error);
    if (error || !std::filesystem::exists(path, error)) {
        platform_.show_error(root_, utf8("エラー"), utf8("ファイルが存在しません。"));
        return std::nullopt;
    }
    return path;
}

std::function<void(const QString&)> ResultsPanel::failure_box(const char* lead) {
    // The failure may come long after the handler, from the event loop: by then this object may
    // be gone although the window it was built in is still there.
    return [self = QPointer<ResultsPanel>(this), lead](const QString& failure) {
        if (self.isNull()) return;
        self->platform_.show_error(self->root_, utf8("エラー"), utf8(lead) + failure);
    };
}

void ResultsPanel::open_row_file(int row) {
    const std::optional<std::filesystem::path> path = existing_row_path(row);
    if (!path) return;
    platform_.open_with_associated_application(root_, file_url_from_raw_path(path->native()),
                                               failure_box("ファイルを開けませんでした。\n"));
}

void ResultsPanel::open_row_folder(int row) {
    const std::optional<std::filesystem::path> path = existing_row_path(row);
    if (!path) return;
    platform_.show_in_folder(root_, file_url_from_raw_path(path->native()),
                             failure_box("フォルダを開けませんでした。\n"));
}

void ResultsPanel::copy_row_path(int row) {
    if (const ResultRow* shown = shown_row(row)) platform_.copy_text(QString::fromStdString(shown->path));
}

void ResultsPanel::open_row_page(int row) {
    const ResultRow* shown = shown_row(row);
    if (shown == nullptr) return;
    const std::optional<int> page = pdf_page_of(QString::fromStdString(shown->location));
    const std::optional<std::filesystem::path> path = existing_row_path(row);
    if (!path) return;
    const QString exec = page ? platform_.default_application_exec(QStringLiteral("application/pdf")) : QString();
    const std::optional<ProgramCall> call =
        exec.isEmpty() ? std::nullopt : page_open_call(exec, QString::fromStdString(path->string()), *page);
    if (!call) {
        // A viewer that takes no page: the file as the double-click opens it.
        open_row_file(row);
        return;
    }
    platform_.start_program(root_, call->program, call->arguments, failure_box("ファイルを開けませんでした。\n"));
}

std::unique_ptr<QMenu> ResultsPanel::row_menu(int row) {
    const ResultRow* shown = shown_row(row);
    if (shown == nullptr) return nullptr;
    auto menu = std::make_unique<QMenu>(tree);
    connect(menu->addAction(utf8("ファイルを開く")), &QAction::triggered, this, [this, row] { open_row_file(row); });
    connect(menu->addAction(utf8("フォルダを開く")), &QAction::triggered, this, [this, row] { open_row_folder(row); });
    connect(menu->addAction(utf8("パスをコピー")), &QAction::triggered, this, [this, row] { copy_row_path(row); });
    if (file_kind(shown->path) == FileKind::pdf && pdf_page_of(QString::fromStdString(shown->location))) {
        connect(menu->addAction(utf8("このページを開く")), &QAction::triggered, this,
                [this, row] { open_row_page(row); });
    }
    return menu;
}

void ResultsPanel::open_current_row() {
    const QModelIndex current = tree->currentIndex();
    if (current.isValid()) open_row_file(current.row());
}

void ResultsPanel::copy_selected_rows() {
    QModelIndexList selected = tree->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : selected) {
        QStringList fields = result_model_->row_values(index.row());
        for (QString& field : fields) field = tab_field(field);
        lines << fields.join(QLatin1Char('\t'));
    }
    platform_.copy_text(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

}  // namespace quorvane
