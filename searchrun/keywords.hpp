// Several keywords: splitting the keyword text, the search mode, and combining per-keyword
// results for a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/match/extracted_text.hpp"
#include "search/match/match_options.hpp"
#include "search/match/match_types.hpp"
#include "search/reader.hpp"
#include "search/search_file.hpp"

namespace quorvane {

// How the keywords of a run combine in one file: AND (every keyword) or OR (any keyword).
enum class SearchMode { all_keywords, any_keyword };

// "AND" or "OR" in any letter case as a mode; nothing for any other text.
std::optional<SearchMode> parse_search_mode(std::string_view text);

// The keyword list of a trimmed keyword text: cut at whitespace runs, empty pieces dropped.
std::vector<std::string> split_keywords(std::string_view keyword_text);

// Combines the results of the distinct keywords of one file, in order of first appearance. A
// file that does not match by `mode` (AND: every keyword's total above 0; OR: any) gets the
// empty result; one that does gets the records merged by equal location (first preview kept)
// and the sum of the totals.
FileMatches combine_keyword_results(const std::vector<std::pair<std::string, FileMatches>>& per_keyword_results,
                                    SearchMode mode);

// The whole per-file work of a run: the file's records and total for the keyword list and
// mode. One keyword gives the reader's records unmerged (the lines of a UTF-8 plain-text file
// in `form`); several are combined as above. The file is read once and every keyword matched
// against the same text. The result carries the file's problem, if it had one. Never throws: a
// failure that leaves the reader is printed as a diagnostic and gives the empty result with the
// failure as its problem. Each keyword is matched under `options` (letter case, width, kana);
// a keyword written twice, or two that fold alike under them (ABC and abc with the case
// ignored), are searched and counted once. A document's places come from `documents` when one
// is given (the extraction cache), with the same results.
FileMatches search_file_for_keywords(const std::string& path, const std::vector<std::string>& keywords, SearchMode mode,
                                     ReaderContext& context, LineForm form = LineForm::records,
                                     MatchOptions options = {}, DocumentSource* documents = nullptr);

}  // namespace quorvane
