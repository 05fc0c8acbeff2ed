// How one file is searched: its format by extension (search/format_table), the format's reader,
// and every keyword of a run matched against what the reader gives.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "search/document_source.hpp"
#include "search/file_formats.hpp"
#include "search/format_table.hpp"
#include "search/match/extracted_text.hpp"
#include "search/match/match_options.hpp"
#include "search/match/match_types.hpp"
#include "search/reader.hpp"

namespace quorvane {

// The kind of the file at `path`, from its row of the format table; FileKind::none for a file
// of no known format (FileKind::pptx only when presentation support is built in).
FileKind file_kind(std::string_view path);

// The file at `path` read once by the reader of its kind and each of `keywords` (distinct, not
// empty) matched against it: one result per keyword, in their order. Plain text that is UTF-8
// is searched as it is read, in pieces (its lines in `form`); other
// plain text is read whole into the context's memory; a document's places are matched as its
// reader hands them over. A file of no known kind gives empty results. Readers handle their own
// failures, and each result carries the file's problem if there was one; what leaves a reader
// (ReaderFailure, running out of memory) leaves this function too. Every path matches under
// `options` (see KeywordMatcher); with all of them off, nothing is folded. A document's places
// come from `documents` when one is given (plain text is always read).
std::vector<FileMatches> search_file(const std::string& path, const std::vector<std::string>& keywords,
                                     ReaderContext& context, LineForm form = LineForm::records,
                                     MatchOptions options = {}, DocumentSource* documents = nullptr);

}  // namespace quorvane
