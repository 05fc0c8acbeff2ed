// The plain-text reader: UTF-16 after its byte-order mark, else UTF-8, else CP932.
#include <algorithm>

#include "base/file_access.hpp"
#include "base/unicode_text.hpp"
#include "search/reader.hpp"
#include "search/text/cp932.hpp"
#include "search/text/text_reader.hpp"
#include "search/text/utf16.hpp"

namespace quorvane {

namespace {

// Files up to this size are decoded from the bytes already read; larger CP932 files are read a
// second time, piece by piece, so that their bytes and their decoded text are never held
// together (Japanese text grows by half in UTF-8).
constexpr std::size_t DECODE_IN_MEMORY_MAX = std::size_t{32} << 20;

// Appends the UTF-8 text of the CP932 file at `path` to `text`, decoded as it is read again.
void decode_cp932_file(const std::string& path, std::size_t size_hint, std::string& text) {
    text.reserve(size_hint + size_hint / 2);
    Cp932Decoder decoder;
    read_regular_file_in_pieces(path, [&](std::string_view piece) { decoder.decode(piece, text); });
    decoder.finish();
}

// Appends the UTF-8 text of the UTF-16 file at `path` to `text`, decoded as it is read again;
// the two bytes of its byte-order mark are skipped.
void decode_utf16_file(const std::string& path, Utf16Order order, std::size_t size_hint, std::string& text) {
    text.reserve(size_hint + size_hint / 2);
    Utf16Decoder decoder(order);
    std::size_t mark_left = 2;
    read_regular_file_in_pieces(path, [&](std::string_view piece) {
        const std::size_t skipped = std::min(mark_left, piece.size());
        mark_left -= skipped;
        decoder.decode(piece.substr(skipped), text);
    });
    decoder.finish();
}

// The empty text of a file that could not be read, with its problem.
ExtractedText unreadable_text(const std::exception& failure) {
    ExtractedText text = ExtractedText::from_lines({});
    text.report_problem(problem_kind_of(failure), failure.what());
    return text;
}

}  // namespace

void WholeTextScratch::keep(std::string released) {
    if (released.capacity() <= KEPT_BYTES) {
        released.clear();
        text = std::move(released);
    }
    if (bytes.size() > KEPT_BYTES) bytes.release();
}

ExtractedText extract_text_based(const std::string& path, WholeTextScratch& scratch) {
    std::size_t size = 0;
    try {
        std::uint64_t expected = 0;
        const FileDescriptor fd = open_regular_file(path, expected);
        size = read_to_end_into(fd, expected, scratch.bytes);
    } catch (const std::exception& e) {
        // A file that cannot be opened or read gives no hits and no diagnostic, only its problem.
        return unreadable_text(e);
    }
    const std::string_view bytes(scratch.bytes.data(), size);
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    const std::string_view body = bytes.substr(0, 3) == bom ? bytes.substr(3) : bytes;
    std::string text = std::move(scratch.text);
    text.clear();
    if (const std::optional<Utf16Order> order = utf16_order_of(bytes)) {
        // A UTF-16 byte-order mark is never valid UTF-8, so such a file comes here whole.
        if (size <= DECODE_IN_MEMORY_MAX) {
            text.reserve(size + size / 2);
            Utf16Decoder decoder(*order);
            decoder.decode(bytes.substr(2), text);
            decoder.finish();
        } else {
            scratch.bytes.release();
            try {
                decode_utf16_file(path, *order, size, text);
            } catch (const std::exception& e) {
                return unreadable_text(e);
            }
        }
    } else if (is_valid_utf8(body)) {
        text.assign(body);
    } else if (size <= DECODE_IN_MEMORY_MAX) {
        // A small file is decoded from the same bytes instead of being read a second time.
        text.reserve(size + size / 2);
        Cp932Decoder decoder;
        decoder.decode(bytes, text);
        decoder.finish();
    } else {
        scratch.bytes.release();
        try {
            decode_cp932_file(path, size, text);
        } catch (const std::exception& e) {
            return unreadable_text(e);  // gone or unreadable since the first read
        }
    }
    return ExtractedText::from_lines(std::move(text));
}

}  // namespace quorvane
