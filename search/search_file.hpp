// How one file is searched: its kind by extension, the reader of that kind, and every keyword
// of a run matched against what the reader gives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/file_formats.hpp"
#include "search/match/extracted_text.hpp"
#include "search/match/match_options.hpp"
#include "search/match/match_types.hpp"
#include "search/reader.hpp"

namespace quorvane {

// How a file is read, by its extension.
enum class FileKind { none, plain_text, pdf, docx, xlsx, pptx, odt, ods, odp, xls, doc, ppt };

// The kind of the file at `path` (FileKind::pptx only when presentation support is built in).
FileKind file_kind(std::string_view path);

// The document at `path` of kind `kind` (not plain_text or none) read by the reader of its kind,
// its places handed to `out`. Lets out what the reader lets out (see reader.hpp).
void read_document(FileKind kind, const std::string& path, ReaderContext& context, UnitSink& out);

// The version of the reader of `kind` (reader.hpp's constants; the PDF reader's with MuPDF's
// version in it); 0 for plain_text and none.
std::uint64_t reader_version(FileKind kind);

// A way to a document's places other than reading it each time (the extraction cache). It
// hands `out` exactly the calls that read_document would make for the same file, and notes the
// same problem; it may be used by several search threads at once.
class DocumentSource {
public:
    virtual ~DocumentSource() = default;
    virtual void read(FileKind kind, const std::string& path, ReaderContext& context, UnitSink& out) = 0;
};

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
