// The raw-byte look at plain-text files: UTF-8 checked and keywords sought piece by piece.
#include "search/text_prefilter.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "search/file_access.hpp"
#include "search/utf8_validation.hpp"

namespace quorvane {

namespace {

// The size of one read: small enough that the piece stays in the processor's cache while it
// is checked and searched.
constexpr std::size_t PIECE_BYTES = std::size_t{256} << 10;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A place in the last bytes of [data, data + size) where a UTF-8 sequence may start: before
// the last byte that is not a continuation byte among the last four. When the bytes are UTF-8,
// a sequence starts there; the bytes before it and from it on are then each UTF-8 exactly when
// all of them are. With four continuations in a row nothing is UTF-8, and the end is returned.
std::size_t sequence_start_near_end(const char* data, std::size_t size) {
    for (std::size_t back = 1; back <= 4 && back <= size; ++back)
        if (!is_continuation(data[size - back])) return size - back;
    return size;
}

}  // namespace

TextPrefilter::TextPrefilter(const std::vector<std::string>& keywords, bool need_all) : need_all_(need_all) {
    for (const std::string& keyword : keywords) {
        finders_.emplace_back(keyword);
        longest_ = std::max(longest_, keyword.size());
    }
}

bool TextPrefilter::rules_out(const std::string& path, std::vector<char>& buffer) const {
    if (finders_.empty()) return false;
    try {
        const FileDescriptor fd = open_regular_file(path);
        // Bytes kept in front of each piece: the tail of the last piece, so that a keyword
        // spanning two pieces is seen, and a sequence cut at the piece's end.
        const std::size_t kept_max = longest_ + 4;
        if (buffer.size() < PIECE_BYTES + kept_max) buffer.resize(PIECE_BYTES + kept_max);
        std::vector<bool> found(finders_.size(), false);
        std::size_t found_count = 0;
        std::size_t held = 0;       // bytes in the buffer
        std::size_t validated = 0;  // bytes at the buffer's front already checked as UTF-8
        for (;;) {
            const ssize_t n = ::read(fd.get(), buffer.data() + held, PIECE_BYTES);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            const bool at_end = n == 0;
            held += static_cast<std::size_t>(n);
            // Check and search up to a place where a sequence starts; at the end, everything.
            const std::size_t settled =
                at_end ? held : std::max(validated, sequence_start_near_end(buffer.data(), held));
            if (!validate_utf8(std::string_view(buffer.data() + validated, settled - validated))) return false;
            const std::string_view bytes(buffer.data(), settled);
            for (std::size_t k = 0; k < finders_.size(); ++k) {
                if (found[k] || finders_[k].find(bytes) == std::string_view::npos) continue;
                found[k] = true;
                ++found_count;
                if (!need_all_ || found_count == finders_.size()) return false;
            }
            if (at_end) return true;
            // Keep the bytes after the settled place and, before them, enough settled bytes
            // for a keyword that starts there.
            const std::size_t keep_from = settled - std::min(settled, longest_);
            std::memmove(buffer.data(), buffer.data() + keep_from, held - keep_from);
            validated = settled - keep_from;
            held -= keep_from;
        }
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quorvane
