// The plain-text reader: UTF-8, or CP932 when the bytes are not valid UTF-8.
#include "search/cp932.hpp"
#include "search/file_access.hpp"
#include "search/reader.hpp"
#include "search/text_rules.hpp"

namespace quorvane {

namespace {

// Files up to this size are decoded from the bytes already read; larger CP932 files are read a
// second time, piece by piece, so that their bytes and their decoded text are never held
// together (Japanese text grows by half in UTF-8).
constexpr std::size_t DECODE_IN_MEMORY_MAX = std::size_t{32} << 20;

// The UTF-8 text of the CP932 file at `path`, decoded as it is read again.
std::string decode_cp932_file(const std::string& path, std::size_t size_hint) {
    std::string text;
    text.reserve(size_hint + size_hint / 2);
    Cp932Decoder decoder;
    read_regular_file_in_pieces(path, [&](std::string_view piece) { decoder.decode(piece, text); });
    decoder.finish();
    return text;
}

}  // namespace

ExtractedText extract_text_based(const std::string& path) {
    std::string bytes;
    try {
        bytes = read_regular_file(path);
    } catch (const std::exception&) {
        // A file that cannot be opened or read gives no hits and no diagnostic.
        return ExtractedText::from_lines({});
    }
    const std::string_view text(bytes);
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    const std::string_view body = text.substr(0, 3) == bom ? text.substr(3) : text;
    if (is_valid_utf8(body)) {
        if (body.size() != bytes.size()) bytes.erase(0, bom.size());
        return ExtractedText::from_lines(std::move(bytes));
    }
    // A small file is decoded from the same bytes instead of being read a second time.
    if (bytes.size() <= DECODE_IN_MEMORY_MAX) return ExtractedText::from_lines(decode_cp932(text));
    const std::size_t size = bytes.size();
    std::string().swap(bytes);
    try {
        return ExtractedText::from_lines(decode_cp932_file(path, size));
    } catch (const std::exception&) {
        return ExtractedText::from_lines({});  // gone or unreadable since the first read
    }
}

}  // namespace quorvane
