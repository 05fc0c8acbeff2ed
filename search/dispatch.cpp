// The dispatch by extension and the one-keyword search entry points.
#include <algorithm>

#include "search/reader.hpp"

namespace quorvane {

const std::set<std::string>& target_exts() {
    // Built on the first call; later calls return the same set, so callers may keep the reference.
    static const std::set<std::string> exts = [] {
        std::set<std::string> set = {".pdf", ".docx", ".xlsx", ".csv", ".txt", ".md", ".html", ".htm", ".xml"};
        if (HAS_PPTX) set.insert(".pptx");
        return set;
    }();
    return exts;
}

// The folder part is cut off first, so a dot in a folder name does not count: "/a.b/README" gives
// "", "/a.b/Report.PDF" gives ".pdf". A name with only dots before its last dot, such as ".bashrc"
// or "..txt", has no extension, while "x." gives ".".
std::string file_extension(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view before = name.substr(0, dot);
    if (std::all_of(before.begin(), before.end(), [](char c) { return c == '.'; })) return {};
    std::string ext(name.substr(dot));
    // Lowers ASCII letters only, leaving the bytes of multi-byte characters as they are.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool is_plain_text_path(std::string_view path) {
    const std::string ext = file_extension(path);
    return ext == ".csv" || ext == ".txt" || ext == ".md" || ext == ".html" || ext == ".htm" || ext == ".xml";
}

// The result tells whether the extension belongs to a document reader, not whether reading found
// text. A ".pptx" file returns true even when HAS_PPTX is off, with nothing added to `out`.
bool extract_document(const std::string& path, ReaderContext& context, UnitSink& out) {
    const std::string ext = file_extension(path);
    if (ext == ".pdf") {
        extract_pdf(path, context, out);
    } else if (ext == ".docx") {
        extract_docx(path, out);
    } else if (ext == ".xlsx") {
        extract_xlsx(path, out);
    } else if (ext == ".pptx") {
        if (HAS_PPTX) extract_pptx(path, out);
    } else {
        return false;
    }
    return true;
}

ExtractedText extract_file(const std::string& path, ReaderContext& context) {
    ExtractedText text;
    // A true result ends the search for a reader even when `text` is empty, so a document is not
    // read again as plain text.
    if (extract_document(path, context, text)) return text;
    if (is_plain_text_path(path)) return extract_text_based(path);
    return {};
}

FileMatches search_in_file(const std::string& path, std::string_view keyword) {
    // The context lives for this one call, so nothing in it is shared between files.
    ReaderContext context;
    return extract_file(path, context).match(keyword);
}

// Does not look at the extension: whatever the path names is read as plain text.
FileMatches search_in_text_based(const std::string& path, std::string_view keyword) {
    return extract_text_based(path).match(keyword);
}

FileMatches search_in_pdf(const std::string& path, std::string_view keyword) {
    ReaderContext context;
    return extract_pdf(path, context).match(keyword);
}

FileMatches search_in_docx(const std::string& path, std::string_view keyword) {
    return extract_docx(path).match(keyword);
}

FileMatches search_in_xlsx(const std::string& path, std::string_view keyword) {
    return extract_xlsx(path).match(keyword);
}

FileMatches search_in_pptx(const std::string& path, std::string_view keyword) {
    if (!HAS_PPTX) return {};
    return extract_pptx(path).match(keyword);
}

}  // namespace quorvane
