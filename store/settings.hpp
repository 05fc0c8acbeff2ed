// The settings file "config.json": reading, writing, and the values the window takes from it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvane {

inline constexpr int FOLDER_COUNT = 5;
inline constexpr int DEFAULT_DISPLAY_FONT_SIZE = 10;
inline constexpr std::string_view DEFAULT_DISPLAY_FONT_FAMILY = "Meiryo";

// The data folder joined with "config.json" (creates the data folder). Throws
// std::runtime_error when the data folder cannot be made.
std::string get_config_path();

// The settings document: the file's JSON object, or an empty object when the file is absent,
// unreadable, not UTF-8, begins with a byte-order mark, is not JSON or holds something other
// than an object. Silent: no diagnostic. Never throws (short of running out of memory).
nlohmann::ordered_json load_config();

// Writes `document` whole to the settings file, atomically. A failure prints a diagnostic and
// is otherwise ignored. Never throws (short of running out of memory).
void save_config(const nlohmann::ordered_json& document);

// One change of the settings: reads the document, lets `change` set its keys, writes it back.
void update_config(const std::function<void(nlohmann::ordered_json&)>& change);

// Sets `folders` to the five texts given, in row order.
void save_folder_list(const std::array<std::string, FOLDER_COUNT>& folders);

// Sets `image_path` (a picture chosen in the settings window is stored at once).
void save_image_path(const std::string& image_path);

// What the settings window stores when it closes.
struct DisplaySettings {
    std::string display_text;
    std::string display_font_family;
    int display_font_size = DEFAULT_DISPLAY_FONT_SIZE;
    std::string image_path;
};

// Sets `display_text`, `display_font_family`, `display_font_size` and `image_path`, in this
// order (keys new to the file are added in it).
void save_display_settings(const DisplaySettings& settings);

// A decimal whole number written as text: whitespace at both ends and one leading "+" or "-"
// allowed, ASCII or full-width digits. Returns nothing for any other text or for a number
// outside the range of int.
std::optional<int> parse_whole_number(std::string_view text);

// The display font size stored as `value`: an integer as stored, a fraction cut toward zero,
// true 1, false 0, a whole-number text converted; anything else (and a number outside the
// range of int) gives DEFAULT_DISPLAY_FONT_SIZE.
int display_font_size_from(const nlohmann::ordered_json& value);

// The three matching options of the window's check boxes, each off unless the document holds
// true for its key ("ignore_case", "ignore_width", "ignore_kana"; a missing key or a value of
// another type is off).
struct MatchingSettings {
    bool ignore_case = false;
    bool ignore_width = false;
    bool ignore_kana = false;

    bool operator==(const MatchingSettings&) const = default;
};

// The settings key of each matching option.
inline constexpr std::string_view IGNORE_CASE_KEY = "ignore_case";
inline constexpr std::string_view IGNORE_WIDTH_KEY = "ignore_width";
inline constexpr std::string_view IGNORE_KANA_KEY = "ignore_kana";

// Sets one matching option's key (one of the three above) to `on`. Only a change of its check
// box writes it: a user who never touches the options keeps a file without these keys.
void save_matching_option(std::string_view key, bool on);

// The settings key of the formats the window collects: a list of extensions without dots.
inline constexpr std::string_view FORMATS_KEY = "formats";

// Sets `formats` to the extensions given (without dots, in the order given). Only a change of
// a format's check box writes it: a user who never touches them keeps a file without the key.
void save_format_list(const std::vector<std::string>& extensions);

// The settings key of the extraction cache's check box: true or false; the cache is used unless
// it holds false.
inline constexpr std::string_view CACHE_KEY = "cache";

// Sets `cache` to `on`. Only a change of the check box writes it.
void save_cache_setting(bool on);

// The text pane (本文表示) under the result table: its height in pixels ("preview_height", a
// whole number from MIN_PREVIEW_HEIGHT to MAX_PREVIEW_HEIGHT; anything else counts as not set,
// and the pane then takes a third of the result area) and whether it is open ("preview_shown",
// closed unless the document holds true). Each is written only when the user moves the splitter
// or closes or opens the pane.
inline constexpr std::string_view PREVIEW_HEIGHT_KEY = "preview_height";
inline constexpr std::string_view PREVIEW_SHOWN_KEY = "preview_shown";
inline constexpr int MIN_PREVIEW_HEIGHT = 1;
inline constexpr int MAX_PREVIEW_HEIGHT = 10000;
void save_preview_height(int height);
void save_preview_shown(bool shown);

// What the window takes from the settings document at start-up.
struct StartupSettings {
    std::array<std::string, FOLDER_COUNT> folders;  // "" for a missing or non-text entry
    std::string image_path;
    std::string display_text;
    std::string display_font_family{DEFAULT_DISPLAY_FONT_FAMILY};
    int display_font_size = DEFAULT_DISPLAY_FONT_SIZE;
    MatchingSettings matching;
    // The texts stored under `formats` when it is a list of texts; nothing when the key is
    // missing or holds anything else (the window then collects the default formats).
    std::optional<std::vector<std::string>> formats;
    // Whether documents' text is kept in the extraction cache: off only when `cache` holds false.
    bool cache = true;
    std::optional<int> preview_height;  // nothing until the user sets it with the splitter
    bool preview_shown = false;
};

// Takes the five keys and the matching options from `document`, with their defaults for absent
// keys and for values of the wrong type (a `folders` that is not an array leaves every folder
// empty).
StartupSettings read_startup_settings(const nlohmann::ordered_json& document);

}  // namespace quorvane
