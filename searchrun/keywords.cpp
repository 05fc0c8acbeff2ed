// Splitting the keyword text and combining several keywords' results by the search mode.
#include "searchrun/keywords.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_map>

#include "base/diagnostics.hpp"
#include "base/unicode_text.hpp"
#include "search/match/text_fold.hpp"
#include "search/search_file.hpp"

namespace quorvane {

std::optional<SearchMode> parse_search_mode(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper == "AND") return SearchMode::all_keywords;
    if (upper == "OR") return SearchMode::any_keyword;
    return std::nullopt;
}

std::vector<std::string> split_keywords(std::string_view keyword_text) { return split_at_whitespace(keyword_text); }

FileMatches combine_keyword_results(const std::vector<std::pair<std::string, FileMatches>>& per_keyword_results,
                                    SearchMode mode) {
    const bool and_mode = mode == SearchMode::all_keywords;
    const auto has_hits = [](const auto& entry) { return entry.second.total > 0; };
    const bool matches = and_mode ? std::all_of(per_keyword_results.begin(), per_keyword_results.end(), has_hits)
                                  : std::any_of(per_keyword_results.begin(), per_keyword_results.end(), has_hits);
    if (!matches || per_keyword_results.empty()) return {};

    FileMatches combined;
    std::unordered_map<std::string, std::size_t> index_of_location;
    for (const auto& [keyword, matches_of_keyword] : per_keyword_results) {
        combined.total += matches_of_keyword.total;
        for (const MatchRecord& record : matches_of_keyword.records) {
            const auto [it, inserted] = index_of_location.try_emplace(record.location, combined.records.size());
            if (inserted) combined.records.push_back(MatchRecord{record.location, 0, record.preview});
            combined.records[it->second].count += record.count;
        }
    }
    return combined;
}

FileMatches search_file_for_keywords(const std::string& path, const std::vector<std::string>& keywords, SearchMode mode,
                                     ReaderContext& context, LineForm form, MatchOptions options,
                                     DocumentSource* documents) {
    if (keywords.empty()) return {};
    // Matching is guarded as well as reading: a file whose hits do not fit in memory fails
    // alone, and the run goes on with the next file.
    try {
        // A repeated keyword is searched again and replaces its earlier result in place; the
        // text is the same, so its result is too, and each distinct keyword is matched once.
        // Under matching options two keywords that fold alike (ABC and abc with the case
        // ignored) find the same occurrences, so they are one keyword too, written as it first
        // appears; otherwise every hit would be counted twice.
        std::vector<std::string> distinct;
        std::vector<std::string> distinct_folded;
        for (const std::string& keyword : keywords) {
            std::string folded = options.any() ? fold_text(keyword, options) : keyword;
            if (std::find(distinct_folded.begin(), distinct_folded.end(), folded) != distinct_folded.end()) continue;
            distinct.push_back(keyword);
            distinct_folded.push_back(std::move(folded));
        }

        // Only a single keyword's result is handed on as it is; results to be combined are
        // records, since the combination merges records (a repeated keyword counts as several).
        std::vector<FileMatches> matches =
            search_file(path, distinct, context, keywords.size() == 1 ? form : LineForm::records, options, documents);
        if (keywords.size() == 1) return std::move(matches.front());

        std::optional<ReadProblem> problem = std::move(matches.front().problem);
        std::vector<std::pair<std::string, FileMatches>> per_keyword_results;
        for (std::size_t k = 0; k < distinct.size(); ++k)
            per_keyword_results.emplace_back(std::move(distinct[k]), std::move(matches[k]));
        FileMatches combined = combine_keyword_results(per_keyword_results, mode);
        combined.problem = std::move(problem);
        return combined;
    } catch (const std::exception& e) {
        print_diagnostic("search", path, e.what());
        return FileMatches::failed(problem_kind_of(e), e.what());
    } catch (...) {
        print_diagnostic("search", path, "unknown failure");
        return FileMatches::failed(ProblemKind::damaged, "unknown failure");
    }
}

}  // namespace quorvane
