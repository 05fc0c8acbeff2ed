// The keyword history file.
#include "store/history.hpp"

#include <exception>
#include <filesystem>

#include "base/diagnostics.hpp"
#include "base/unicode_text.hpp"
#include "store/data_folder.hpp"
#include "store/json_file.hpp"

namespace quorvane {

// Keeps the keyword history as one JSON array, newest first. Adding a text loads the array, builds
// a new one and writes it back whole. Loading and saving turn failures into diagnostics, so a
// search does not fail over its history.
std::string get_history_path() { return (std::filesystem::path(get_appdata_dir()) / "history.json").string(); }

nlohmann::ordered_json load_history() {
    // Declared outside the try so the handler can name it; still empty if finding the folder
    // failed.
    std::string path;
    try {
        path = get_history_path();
        std::error_code error;
        if (!std::filesystem::exists(path, error)) return nlohmann::ordered_json::array();
        nlohmann::ordered_json document = read_json_file(path);
        if (document.is_array()) return document;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it must be caught first to get out.
        throw;
    } catch (const std::exception& e) {
        print_diagnostic("load history", path, e.what());
    }
    return nlohmann::ordered_json::array();
}

void save_history(const nlohmann::ordered_json& entries) {
    std::string path;
    try {
        path = get_history_path();
        write_json_file(path, entries);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        print_diagnostic("save history", path, e.what());
    }
}

void add_history(std::string_view keyword_text) {
    const std::string text(trim_whitespace(keyword_text));
    if (text.empty()) return;
    const nlohmann::ordered_json old_entries = load_history();
    nlohmann::ordered_json entries = nlohmann::ordered_json::array({text});
    bool removed = false;
    for (const auto& entry : old_entries) {
        // The new text counts towards the limit: of 20 others, the first 19 stay.
        if (entries.size() == MAX_HISTORY_ENTRIES) break;
        // The type test comes first because get_ref throws on a non-string entry.
        if (!removed && entry.is_string() && entry.get_ref<const std::string&>() == text) {
            removed = true;  // only the first equal entry moves to the head
            continue;
        }
        entries.push_back(entry);
    }
    save_history(entries);
}

std::string history_entry_text(const nlohmann::ordered_json& entry) {
    if (entry.is_string()) return entry.get<std::string>();
    // `replace` substitutes invalid UTF-8, where the default handler would throw.
    return entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvane
