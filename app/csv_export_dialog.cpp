// The CSV exports' dialog and boxes: the file asked for, the writer's failure or success shown.
#include "app/csv_export_dialog.hpp"

#include <QFile>
#include <exception>
#include <optional>

#include "base/diagnostics.hpp"
#include "ui/platform.hpp"
#include "ui/qt_text.hpp"

namespace quorvane {

// Runs one export from file choice to final box: the chosen name becomes a byte path, `write` does
// the work, and whether it returns or throws a std::exception decides which box ends it.
void export_to_chosen_csv(Platform& platform, QWidget* parent, const std::function<void(const std::string&)>& write) {
    const std::optional<QString> chosen = platform.choose_save_file(
        parent, utf8("CSV出力先を指定"),
        {{utf8("CSVファイル"), QStringLiteral("*.csv")}, {utf8("すべてのファイル"), QStringLiteral("*.*")}},
        QStringLiteral("csv"));
    if (!chosen) return;
    // The name in the byte encoding Qt uses for file names, so that a non-ASCII name reaches the
    // file system unchanged.
    const std::string path = QFile::encodeName(*chosen).toStdString();
    try {
        write(path);
    } catch (const std::exception& e) {
        print_diagnostic("csv export", path, e.what());
        platform.show_error(parent, utf8("エラー"),
                            utf8("CSV出力に失敗しました。\n") + QString::fromStdString(e.what()));
        // Without this return the completion box would follow the error box.
        return;
    }
    platform.show_information(parent, utf8("完了"), utf8("CSV出力が完了しました。"));
}

}  // namespace quorvane
