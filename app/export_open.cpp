// FileSearchApp's result actions: the CSV export and opening a row's file on a double-click.
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QTableView>
#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

#include "app/file_search_app.hpp"
#include "base/diagnostics.hpp"
#include "export/csv_writer.hpp"
#include "ui/file_url.hpp"
#include "ui/platform.hpp"
#include "ui/qt_text.hpp"
#include "ui/result_table_model.hpp"

namespace quorvane {

void FileSearchApp::export_csv() {
    if (results.empty()) {
        platform_.show_warning(root, utf8("警告"), utf8("出力する検索結果がありません。"));
        return;
    }
    export_to_chosen_csv(root, [this](const std::string& path) {
        // Written beside the target and renamed over it: a failure leaves any previous file whole.
        write_result_blocks_csv(path, last_keyword, format_timestamp(std::chrono::system_clock::now()),
                                results.blocks());
    });
}

void FileSearchApp::export_to_chosen_csv(QWidget* parent, const std::function<void(const std::string&)>& write) {
    const std::optional<QString> chosen = platform_.choose_save_file(
        parent, utf8("CSV出力先を指定"),
        {{utf8("CSVファイル"), QStringLiteral("*.csv")}, {utf8("すべてのファイル"), QStringLiteral("*.*")}},
        QStringLiteral("csv"));
    if (!chosen) return;
    const std::string path = QFile::encodeName(*chosen).toStdString();
    try {
        write(path);
    } catch (const std::exception& e) {
        print_diagnostic("csv export", path, e.what());
        platform_.show_error(parent, utf8("エラー"),
                             utf8("CSV出力に失敗しました。\n") + QString::fromStdString(e.what()));
        return;
    }
    platform_.show_information(parent, utf8("完了"), utf8("CSV出力が完了しました。"));
}

void FileSearchApp::on_tree_double_click(const QMouseEvent& event) {
    // Only the height matters: any column of a row opens that row's file.
    open_row_file(tree->rowAt(static_cast<int>(event.position().y())));
}

const ResultRow* FileSearchApp::shown_row(int row) const { return result_model_->source_row(row); }

std::optional<std::filesystem::path> FileSearchApp::existing_row_path(int row) {
    const ResultRow* shown = shown_row(row);
    if (shown == nullptr) return std::nullopt;
    // The path as the collection found it, byte for byte: the table shows a name that is not
    // valid UTF-8 with replacement characters, which would name another file.
    std::filesystem::path path(shown->path);
    std::error_code error;
    if (path.is_relative()) path = std::filesystem::absolute(path, error);
    if (error || !std::filesystem::exists(path, error)) {
        platform_.show_error(root, utf8("エラー"), utf8("ファイルが存在しません。"));
        return std::nullopt;
    }
    return path;
}

void FileSearchApp::open_row_file(int row) {
    const std::optional<std::filesystem::path> path = existing_row_path(row);
    if (!path) return;
    // The failure may come long after this handler, from the event loop: by then this object
    // may be gone although the window it was built in is still there.
    platform_.open_with_associated_application(
        root, file_url_from_raw_path(path->native()), [self = QPointer<FileSearchApp>(this)](const QString& failure) {
            if (self.isNull()) return;
            self->platform_.show_error(self->root, utf8("エラー"), utf8("ファイルを開けませんでした。\n") + failure);
        });
}

}  // namespace quorvane
