// Several keywords: splitting the keyword text, and combining per-keyword results for a file.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "search/match_types.hpp"
#include "search/reader.hpp"

namespace quorvane {

// The keyword list of a trimmed keyword text: cut at whitespace runs, empty pieces dropped.
std::vector<std::string> split_keywords(std::string_view keyword_text);

// Combines the results of the distinct keywords of one file, in order of first appearance.
// Exactly "AND" is AND mode (every keyword's total above 0); anything else is OR mode. A file
// that does not match gets the empty result; one that does gets the records merged by equal
// location (first preview kept) and the sum of the totals.
FileMatches combine_keyword_results(const std::vector<std::pair<std::string, FileMatches>>& per_keyword_results,
                                    std::string_view mode);

// The whole per-file work of a run: the file's records and total for the keyword list and
// mode. One keyword gives the reader's records unmerged (the lines of a UTF-8 plain-text file
// in `form`); several are combined as above. The file is extracted once and every keyword
// matched against the same text. Never throws: a failure that leaves the reader is printed as
// a diagnostic and gives the empty result.
FileMatches search_file_for_keywords(const std::string& path, const std::vector<std::string>& keywords,
                                     std::string_view mode, ReaderContext& context, LineForm form = LineForm::records);

}  // namespace quorvane
