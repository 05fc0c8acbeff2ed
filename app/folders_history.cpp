// FileSearchApp's folder rows (browse, clear) and keyword history (refresh, pick, clear).
#include <QStringList>

#include "app/file_search_app.hpp"
#include "base/unicode_text.hpp"
#include "store/history.hpp"
#include "ui/history_combo.hpp"
#include "ui/platform.hpp"

namespace quorvane {

// Keeps the folder rows, the keyword history and the matching options in step with the stored
// settings. A folder change goes into its row's variable first, and _save_folders then stores all
// the rows from those variables. The history works the other way round: the store is changed first
// and refresh_history rebuilds the combo box from it.
void FileSearchApp::browse_folder(int idx) {
    if (idx < 0 || idx >= FOLDER_COUNT) return;
    const std::optional<QString> folder = platform_.choose_folder(root);
    if (!folder) return;
    folder_vars[static_cast<std::size_t>(idx)].set(*folder);
    _save_folders(false);
}

void FileSearchApp::clear_single_folder(int idx) {
    if (idx < 0 || idx >= FOLDER_COUNT) return;
    folder_vars[static_cast<std::size_t>(idx)].set(QString());
    _save_folders(false);
}

// Stores one entry per row, empty ones included, so a folder keeps its row. With `trimmed`, " /a "
// is stored as "/a"; the row itself still shows what was typed.
void FileSearchApp::_save_folders(bool trimmed) {
    std::array<std::string, FOLDER_COUNT> folders;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::string text = folder_vars[i].get_utf8();
        folders[i] = trimmed ? std::string(trim_whitespace(text)) : text;
    }
    save_folder_list(folders);
}

void FileSearchApp::refresh_history() {
    QStringList entries;
    for (const auto& entry : load_history()) entries << QString::fromStdString(history_entry_text(entry));
    history_combo->set_entries(entries);
}

void FileSearchApp::on_history_selected() {
    const QString picked = history_combo->shown_text();
    if (!picked.isEmpty()) keyword_var.set(picked);
}

void FileSearchApp::clear_history() {
    // Emptied before the refresh, which reads the stored history again.
    save_history(nlohmann::ordered_json::array());
    refresh_history();
    keyword_var.set(QString());
    platform_.show_information(root, QString::fromUtf8("履歴クリア"), QString::fromUtf8("検索履歴をクリアしました。"));
}

void FileSearchApp::set_matching_option(std::string_view key, bool on) {
    if (key == IGNORE_CASE_KEY) {
        matching_settings_.ignore_case = on;
    } else if (key == IGNORE_WIDTH_KEY) {
        matching_settings_.ignore_width = on;
    } else if (key == IGNORE_KANA_KEY) {
        matching_settings_.ignore_kana = on;
    } else {
        // An unknown key leaves before the save, so nothing is stored under it.
        return;
    }
    save_matching_option(key, on);
}

}  // namespace quorvane
