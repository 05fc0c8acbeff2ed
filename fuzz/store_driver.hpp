// One fuzz input as the settings file and as the history file, read, written back and read again.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.hpp"
#include "store/data_folder.hpp"
#include "store/history.hpp"
#include "store/json_layout.hpp"
#include "store/settings.hpp"

namespace quorvane::fuzzing {

// Expects APPDATA to point at a scratch folder. The input becomes both "config.json" and
// "history.json"; every loader must give its documented shape, a document written back must
// read as the same document, and the history rules must hold after one more keyword.
inline void run_store_input(std::span<const std::uint8_t> data) {
    const std::string text(as_text(data));
    write_bytes(get_config_path(), text);
    write_bytes(get_history_path(), text);

    const nlohmann::ordered_json config = load_config();
    check(config.is_object(), "load_config gave something other than an object");
    const StartupSettings settings = read_startup_settings(config);
    for (const std::string& folder : settings.folders) check(is_valid_utf8(folder), "a folder that is not UTF-8");
    for (const auto& [key, value] : config.items()) (void)display_font_size_from(value);
    (void)parse_whole_number(text);

    const std::string formatted = format_json(config);
    check(nlohmann::ordered_json::parse(formatted) == config, "the written settings do not read back the same");
    save_config(config);
    check(load_config() == config, "saved settings do not load back the same");

    const nlohmann::ordered_json history = load_history();
    check(history.is_array(), "load_history gave something other than an array");
    for (const auto& entry : history) check(is_valid_utf8(history_entry_text(entry)), "a history entry not UTF-8");

    const std::string keyword(trim_whitespace(keyword_from(text, static_cast<std::uint32_t>(text.size()))));
    if (keyword.empty()) return;
    add_history(keyword);
    const nlohmann::ordered_json updated = load_history();
    check(updated.is_array() && !updated.empty() && updated.front() == keyword, "the new keyword is not first");
    check(updated.size() <= MAX_HISTORY_ENTRIES, "the history grew past its limit");
}

}  // namespace quorvane::fuzzing
