// Reading one place of a file again for the preview: the file's format, its reader, the place by its label.
#include "search/place_text.hpp"

#include <charconv>
#include <exception>
#include <new>

#include "search/format_table.hpp"
#include "search/match/place_labels.hpp"
#include "search/text/text_reader.hpp"

namespace quorvane {

namespace {

// The number of a line label "行{n}"; nothing for another label.
std::optional<std::int64_t> line_number_of(std::string_view location) {
    using place_label::LINE;
    if (location.substr(0, LINE.size()) != LINE) return std::nullopt;
    location.remove_prefix(LINE.size());
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(location.data(), location.data() + location.size(), number);
    if (error != std::errc() || end != location.data() + location.size() || number < 1) return std::nullopt;
    return number;
}

// Line `number` (from 1) of `text`, without its line end; the line ends are those the search
// counts (CR LF, a lone CR, a lone LF).
std::optional<std::string> line_of(std::string_view text, std::int64_t number) {
    std::int64_t line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        if (line == number) return std::string(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++line;
        start = i + 1;
    }
    if (line == number && start < text.size()) return std::string(text.substr(start));
    return std::nullopt;
}

}  // namespace

ExtractedText read_kept_text(const std::string& path, ReaderContext& context, DocumentSource* documents) {
    const FormatRow* format = format_of(path);
    if (format != nullptr && format->kind == FileKind::plain_text) {
        WholeTextScratch scratch;
        return extract_text_based(path, scratch);
    }
    ExtractedText text;
    if (format == nullptr) return text;
    if (documents != nullptr) {
        documents->read(*format, path, context, text);
    } else {
        format->read(path, context, text);
    }
    return text;
}

std::optional<std::string> text_at_location(const ExtractedText& text, std::string_view location) {
    if (text.is_lines()) {
        const std::optional<std::int64_t> number = line_number_of(location);
        if (!number) return std::nullopt;
        return line_of(text.lines_text(), *number);
    }
    std::optional<std::string> joined;
    for (std::size_t i = 0; i < text.unit_count(); ++i) {
        if (text.unit_location(i) != location) continue;
        if (joined) {
            joined->push_back('\n');
        } else {
            joined.emplace();
        }
        joined->append(text.unit_text(i));
    }
    return joined;
}

bool cut_to_characters(std::string& text, std::size_t max_characters) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each byte that is not a continuation byte starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters == max_characters) {
            text.resize(i);
            return true;
        }
        ++characters;
    }
    return false;
}

PlaceText read_place_text(const std::string& path, std::string_view location, const std::optional<FileStamp>& searched,
                          ReaderContext& context, std::size_t max_characters, DocumentSource* documents) {
    PlaceText result;
    const std::optional<FileStamp> now = file_stamp(path);
    if (!now) {
        result.state = PlaceTextState::vanished;
        return result;
    }
    const bool changed = searched && *searched != *now;
    std::optional<std::string> text;
    try {
        ExtractedText kept = read_kept_text(path, context, documents);
        result.problem = kept.take_problem();
        text = text_at_location(kept, location);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        result.problem = ReadProblem{ProblemKind::damaged, e.what()};
    }
    if (text) {
        result.text = std::move(*text);
        result.cut = cut_to_characters(result.text, max_characters);
    }
    result.state = changed ? PlaceTextState::changed : text ? PlaceTextState::found : PlaceTextState::not_found;
    return result;
}

}  // namespace quorvane
