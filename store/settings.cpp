// The settings file and the conversions of its values.
#include "store/settings.hpp"

#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>

#include "base/diagnostics.hpp"
#include "base/unicode_text.hpp"
#include "store/data_folder.hpp"
#include "store/json_file.hpp"

namespace quorvane {

// Keeps the settings in one JSON object on disk, with no copy held in memory between calls. Each
// single-setting save goes through update_config, which loads the document, changes its keys and
// writes the whole of it back, so keys it does not touch survive. Start-up takes the opposite
// path: the document is turned into a typed structure, where a value of the wrong type or out of
// range gives way to a default.
std::string get_config_path() { return (std::filesystem::path(get_appdata_dir()) / "config.json").string(); }

nlohmann::ordered_json load_config() {
    try {
        const std::string path = get_config_path();
        std::error_code error;
        // With the error_code overload, a failed lookup does not throw; it counts as an absent
        // file.
        if (!std::filesystem::exists(path, error)) return nlohmann::ordered_json::object();
        nlohmann::ordered_json document = read_json_file(path);
        if (document.is_object()) return document;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // A settings file that cannot be used counts as an empty one, without a message.
    }
    return nlohmann::ordered_json::object();
}

void save_config(const nlohmann::ordered_json& document) {
    // Declared outside the try so that the diagnostic can name the file; it is still empty when
    // get_config_path itself failed.
    std::string path;
    try {
        path = get_config_path();
        write_json_file(path, document);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        print_diagnostic("save settings", path, e.what());
    }
}

void update_config(const std::function<void(nlohmann::ordered_json&)>& change) {
    // load_config gives an object in every case, so `change` can assign keys at once. When the
    // file could not be used, the document written back holds only what `change` sets.
    nlohmann::ordered_json document = load_config();
    change(document);
    save_config(document);
}

void save_folder_list(const std::array<std::string, FOLDER_COUNT>& folders) {
    update_config([&folders](nlohmann::ordered_json& document) {
        // Assigning a fresh array drops the old entries, so the pushes below do not add to the
        // previous list.
        document["folders"] = nlohmann::ordered_json::array();
        for (const std::string& folder : folders) document["folders"].push_back(folder);
    });
}

void save_image_path(const std::string& image_path) {
    update_config([&image_path](nlohmann::ordered_json& document) { document["image_path"] = image_path; });
}

void save_display_settings(const DisplaySettings& settings) {
    update_config([&settings](nlohmann::ordered_json& document) {
        document["display_text"] = settings.display_text;
        document["display_font_family"] = settings.display_font_family;
        document["display_font_size"] = settings.display_font_size;
        document["image_path"] = settings.image_path;
    });
}

// Builds the magnitude digit by digit and applies the sign at the end. "-12" gives -12 and "１２"
// gives 12, but "+ 5" and "1.5" give nothing, because the space and the dot are not digits.
std::optional<int> parse_whole_number(std::string_view text) {
    text = trim_whitespace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    long long magnitude = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t length = 0;
        const char32_t c = decode_utf8_at(text, pos, length);
        int digit = 0;
        if (c >= U'0' && c <= U'9') {
            digit = static_cast<int>(c - U'0');
        } else if (c >= U'\uFF10' && c <= U'\uFF19') {  // full-width digits
            digit = static_cast<int>(c - U'\uFF10');
        } else {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
        // The bound is one above the int maximum so that "-2147483648" gets through; "2147483648"
        // passes here too and is refused after the loop. Testing after each digit also keeps
        // `magnitude` far from overflowing, however long the text is.
        if (magnitude > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
        // Advances by the bytes decoded, since a full-width digit takes three.
        pos += length;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) return std::nullopt;
    return static_cast<int>(value);
}

// Each `break` leads to the default size at the end. Integers need two cases because nlohmann's
// parser stores non-negative ones as unsigned and negative ones as signed.
int display_font_size_from(const nlohmann::ordered_json& value) {
    constexpr auto lowest = static_cast<double>(std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<double>(std::numeric_limits<int>::max());
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            return value.get<bool>() ? 1 : 0;
        case nlohmann::json::value_t::number_integer: {
            const auto number = value.get<std::int64_t>();
            if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) break;
            return static_cast<int>(number);
        }
        case nlohmann::json::value_t::number_unsigned: {
            const auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) break;
            return static_cast<int>(number);
        }
        case nlohmann::json::value_t::number_float: {
            const double number = std::trunc(value.get<double>());
            // Written as a negated range test so that NaN, which fails every comparison, is
            // refused as well. The check must precede the cast, which is undefined for a double
            // outside int. Cutting first turns 10.9 into 10 and -2.7 into -2.
            if (!(number >= lowest && number <= highest)) break;
            return static_cast<int>(number);
        }
        case nlohmann::json::value_t::string:
            return parse_whole_number(value.get_ref<const std::string&>()).value_or(DEFAULT_DISPLAY_FONT_SIZE);
        default:
            break;
    }
    return DEFAULT_DISPLAY_FONT_SIZE;
}

namespace {

// The type is tested before get, which would throw for a value that is not a string.
std::string text_or(const nlohmann::ordered_json& document, const char* key, std::string_view fallback) {
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string()) return std::string(fallback);
    return found->get<std::string>();
}

}  // namespace

StartupSettings read_startup_settings(const nlohmann::ordered_json& document) {
    StartupSettings settings;
    if (!document.is_object()) return settings;
    if (const auto folders = document.find("folders"); folders != document.end() && folders->is_array()) {
        // Bounded by both lengths: a short list leaves the last rows empty and extra entries are
        // ignored. A non-text entry leaves its own row empty without shifting the others.
        for (std::size_t i = 0; i < settings.folders.size() && i < folders->size(); ++i) {
            const auto& entry = (*folders)[i];
            if (entry.is_string()) settings.folders[i] = entry.get<std::string>();
        }
    }
    settings.image_path = text_or(document, "image_path", "");
    settings.display_text = text_or(document, "display_text", "");
    settings.display_font_family = text_or(document, "display_font_family", DEFAULT_DISPLAY_FONT_FAMILY);
    if (const auto size = document.find("display_font_size"); size != document.end()) {
        settings.display_font_size = display_font_size_from(*size);
    }
    const auto flag = [&document](std::string_view key) {
        const auto value = document.find(std::string(key));
        return value != document.end() && value->is_boolean() && value->get<bool>();
    };
    // Filled by position, so the order must match the members of MatchingSettings; a swap of these
    // bools would still compile.
    settings.matching = {flag(IGNORE_CASE_KEY), flag(IGNORE_WIDTH_KEY), flag(IGNORE_KANA_KEY)};
    // `flag` would not do here: it gives false for a missing key, while the cache must stay on
    // unless a stored boolean says otherwise.
    if (const auto cache = document.find(std::string(CACHE_KEY)); cache != document.end() && cache->is_boolean())
        settings.cache = cache->get<bool>();
    if (const auto height = document.find(std::string(PREVIEW_HEIGHT_KEY));
        height != document.end() && height->is_number_integer()) {
        // An unsigned value too large for int64 turns negative here and so fails the lower bound.
        const auto value = height->get<std::int64_t>();
        if (value >= MIN_PREVIEW_HEIGHT && value <= MAX_PREVIEW_HEIGHT)
            settings.preview_height = static_cast<int>(value);
    }
    if (const auto shown = document.find(std::string(PREVIEW_SHOWN_KEY));
        shown != document.end() && shown->is_boolean()) {
        settings.preview_shown = shown->get<bool>();
    }
    if (const auto formats = document.find(std::string(FORMATS_KEY));
        formats != document.end() && formats->is_array()) {
        std::vector<std::string> names;
        for (const auto& entry : *formats) {
            // Leaves the whole function, which works because `formats` is read last; a key read
            // after this block would be skipped for such a document.
            if (!entry.is_string()) return settings;  // malformed: the default formats
            names.push_back(entry.get<std::string>());
        }
        // An empty array still sets the optional, to an empty list, which differs from the key
        // being absent.
        settings.formats = std::move(names);
    }
    return settings;
}

void save_preview_height(int height) {
    update_config([height](nlohmann::ordered_json& document) { document[std::string(PREVIEW_HEIGHT_KEY)] = height; });
}

void save_preview_shown(bool shown) {
    update_config([shown](nlohmann::ordered_json& document) { document[std::string(PREVIEW_SHOWN_KEY)] = shown; });
}

void save_matching_option(std::string_view key, bool on) {
    // Capturing the view is enough, as update_config runs the change before it returns.
    update_config([key, on](nlohmann::ordered_json& document) { document[std::string(key)] = on; });
}

void save_cache_setting(bool on) {
    update_config([on](nlohmann::ordered_json& document) { document[std::string(CACHE_KEY)] = on; });
}

void save_format_list(const std::vector<std::string>& extensions) {
    update_config([&extensions](nlohmann::ordered_json& document) {
        // Starting from array() stores an empty selection as [], where a default-constructed value
        // would be written as null and read back as not set.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const std::string& extension : extensions) list.push_back(extension);
        document[std::string(FORMATS_KEY)] = std::move(list);
    });
}

}  // namespace quorvane
