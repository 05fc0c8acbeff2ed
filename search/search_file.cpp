// The one place that decides how a file is searched: by its row of the format table, as plain text or as a document.
#include "search/search_file.hpp"

#include <algorithm>
#include <optional>

#include "search/match/text_piece_search.hpp"
#include "search/match/unit_matcher.hpp"
#include "search/text/text_reader.hpp"

namespace quorvane {

namespace {

// Gives every keyword's result the file's problem, which is the same for all of them.
std::vector<FileMatches> with_problem(std::vector<FileMatches> matches, const std::optional<ReadProblem>& problem) {
    if (problem)
        for (FileMatches& match : matches) match.problem = problem;
    return matches;
}

}  // namespace

FileKind file_kind(std::string_view path) {
    const FormatRow* format = format_of(path);
    return format == nullptr ? FileKind::none : format->kind;
}

std::vector<FileMatches> search_file(const std::string& path, const std::vector<std::string>& keywords,
                                     ReaderContext& context, LineForm form, MatchOptions options,
                                     DocumentSource* documents) {
    const FormatRow* format = format_of(path);
    if (format != nullptr && format->kind == FileKind::plain_text) {
        // Plain text that is UTF-8 is searched in pieces that stay in the cache; the rest
        // (CP932, a huge line) is read whole by its reader.
        std::optional<std::vector<FileMatches>> from_pieces =
            TextPieceSearch(keywords, options).search(path, context.read_buffer(), form);
        if (from_pieces) return std::move(*from_pieces);
        ExtractedText text = extract_text_based(path, context.whole_text());
        std::vector<FileMatches> matches = text.match_all(keywords, options);
        context.whole_text().keep(text.release_lines());
        return with_problem(std::move(matches), text.take_problem());
    }

    // A document's places are matched as its reader hands them over; only the hits are kept.
    UnitMatcher matcher(keywords, options);
    if (format != nullptr) {
        if (documents != nullptr)
            documents->read(*format, path, context, matcher);
        else
            format->read(path, context, matcher);
    }
    std::vector<FileMatches> matches = matcher.take_results();
    return with_problem(std::move(matches), matcher.take_problem());
}

}  // namespace quorvane
