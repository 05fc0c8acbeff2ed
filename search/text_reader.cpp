// The plain-text reader: UTF-8, or CP932 when the bytes are not valid UTF-8.
#include "search/cp932.hpp"
#include "search/file_access.hpp"
#include "search/reader.hpp"
#include "search/text_rules.hpp"

namespace quorvane {

ExtractedText extract_text_based(const std::string& path) {
    std::string bytes;
    try {
        bytes = read_regular_file(path);
    } catch (const std::exception&) {
        // A file that cannot be opened or read gives no hits and no diagnostic.
        return ExtractedText::from_lines({});
    }
    // The file is read once: the CP932 fallback decodes the same bytes instead of reading the
    // file a second time.
    const std::string_view text(bytes);
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    const std::string_view body = text.substr(0, 3) == bom ? text.substr(3) : text;
    if (is_valid_utf8(body)) {
        if (body.size() != bytes.size()) bytes.erase(0, bom.size());
        return ExtractedText::from_lines(std::move(bytes));
    }
    return ExtractedText::from_lines(decode_cp932(text));
}

}  // namespace quorvane
