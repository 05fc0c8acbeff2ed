// The formats a search can collect, as the format table lists them, and the conversions between names and sets.
#include "search/file_formats.hpp"

#include <algorithm>

#include "base/unicode_text.hpp"
#include "search/format_table.hpp"

namespace quorvane {

namespace {

// Only the bytes A to Z change, whatever the locale, so the bytes of a multi-byte UTF-8 character
// pass through untouched.
std::string lower_ascii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

const std::vector<FileFormat>& known_formats() {
    // Built on the first call and kept for the rest of the program, so callers may hold the
    // reference. A row with several extensions gives one entry for each, all with the row's
    // default flag.
    static const std::vector<FileFormat> formats = [] {
        std::vector<FileFormat> list;
        for (const FormatRow& row : format_table())
            for (const std::string_view extension : row.extensions)
                list.push_back({extension, row.collected_by_default});
        return list;
    }();
    return formats;
}

const FormatSet& target_exts() {
    static const FormatSet exts = [] {
        // The dot is put in front here because the table keeps extensions without it, while
        // file_extension returns them with it.
        FormatSet set;
        for (const FileFormat& format : known_formats())
            if (format.collected_by_default) set.insert("." + std::string(format.extension));
        return set;
    }();
    return exts;
}

std::string known_formats_text() {
    std::string text;
    for (const FileFormat& format : known_formats()) {
        if (!text.empty()) text += ", ";
        text += format.extension;
    }
    return text;
}

std::string known_format_extension(std::string_view name) {
    name = trim_whitespace(name);
    // Only one leading dot is dropped: " .ODT " becomes "odt" and is found, while "..odt" becomes
    // ".odt" and matches nothing.
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    const std::string lower = lower_ascii(name);
    for (const FileFormat& format : known_formats())
        if (format.extension == lower) return "." + lower;
    return {};
}

FormatSet format_set_from_names(const std::vector<std::string>& names) {
    FormatSet formats;
    for (const std::string& name : names)
        if (std::string extension = known_format_extension(name); !extension.empty())
            formats.insert(std::move(extension));
    // An empty list ends here too, so a caller can't ask for "no formats" this way. Unknown names
    // beside a known one don't bring the default back: {"pdf", "zzz"} gives just ".pdf".
    if (formats.empty()) return target_exts();
    return formats;
}

std::vector<std::string> format_names(const FormatSet& formats) {
    std::vector<std::string> names;
    // Walking the known formats rather than the set gives the table's order instead of the set's
    // alphabetical one, and drops entries of the set that are no known format.
    for (const FileFormat& format : known_formats()) {
        const std::string extension(format.extension);
        if (formats.count("." + extension) != 0) names.push_back(extension);
    }
    return names;
}

std::string file_extension(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view before = name.substr(0, dot);
    // all_of is true for an empty range, so a hidden file such as ".pdf" has no extension, nor has
    // "..pdf". "a.tar.gz" gives ".gz", and "name." gives a lone ".".
    if (std::all_of(before.begin(), before.end(), [](char c) { return c == '.'; })) return {};
    return lower_ascii(name.substr(dot));
}

}  // namespace quorvane
