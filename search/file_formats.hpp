// The formats a search can collect: every extension this build reads, and the default choice.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// A set of formats as the file collection compares them: extensions in lower case with their
// dot (".pdf"), the form `file_extension` gives.
using FormatSet = std::set<std::string>;

// A format that can be chosen: its extension without the dot ("pdf"), and whether the default
// choice collects it (the formats added later, such as OpenDocument, are left out of it).
struct FileFormat {
    std::string_view extension;
    bool collected_by_default;
};

// Every format this build reads, one per extension in the order of the format table
// (search/format_table), in which they are shown and listed ("pptx" only when presentation
// support is built in).
const std::vector<FileFormat>& known_formats();

// The extensions that the file collection keeps unless another choice is made: the formats
// collected by default, lower case with their dot.
const FormatSet& target_exts();

// The known formats' extensions without dots, joined by ", " in their order ("pdf, docx, ...").
std::string known_formats_text();

// The known format named by `name` ("odt", ".ODT" and " odt " all name odt): its extension
// with the dot, or "" when `name` names none.
std::string known_format_extension(std::string_view name);

// The formats named in `names` (as known_format_extension reads them); names of no known format
// are passed over. A list that names no known format gives the default choice, target_exts().
FormatSet format_set_from_names(const std::vector<std::string>& names);

// The extensions of `formats` without dots, in the order of known_formats().
std::vector<std::string> format_names(const FormatSet& formats);

// The extension of a path's last component: from the name's last dot, lower-cased; empty
// when the name has no dot or only dots before its last dot.
std::string file_extension(std::string_view path);

}  // namespace quorvane
