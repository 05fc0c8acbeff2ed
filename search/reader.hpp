// The reader interface: one reader per format turns a file into its text once, and the
// search functions match that text against one keyword.
#pragma once

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "search/extracted_text.hpp"
#include "search/file_access.hpp"
#include "search/match_types.hpp"
#include "search/unit_sink.hpp"

namespace quorvane {

class MupdfContext;

// True when presentation support is built in; settled at build time.
#ifdef QUORVANE_HAS_PPTX
inline constexpr bool HAS_PPTX = true;
#else
inline constexpr bool HAS_PPTX = false;
#endif

// The extensions that the file collection keeps, lower case with their dot.
const std::set<std::string>& target_exts();

// The extension of a path's last component: from the name's last dot, lower-cased; empty
// when the name has no dot or only dots before its last dot.
std::string file_extension(std::string_view path);

// Memory for a plain-text file read whole (its bytes, and its text once checked or decoded),
// kept from file to file up to KEPT_BYTES each, so that the next file writes into pages
// already in hand instead of having the system supply and clear new ones.
struct WholeTextScratch {
    static constexpr std::size_t KEPT_BYTES = std::size_t{16} << 20;

    ReadBuffer bytes;
    std::string text;

    // Takes back a text handed out (ExtractedText::release_lines), keeping its memory unless
    // it is larger than KEPT_BYTES; gives back the bytes' memory when that is.
    void keep(std::string released);
};

// State that readers keep per thread (MuPDF needs one context per thread). A context is
// used by one thread at a time; each worker thread owns its own.
class ReaderContext {
public:
    ReaderContext();
    ~ReaderContext();
    ReaderContext(const ReaderContext&) = delete;
    ReaderContext& operator=(const ReaderContext&) = delete;

    // The thread's MuPDF context, created at first use. Throws ReaderFailure when MuPDF
    // cannot create one.
    MupdfContext& mupdf();

    // Scratch memory for reading files in pieces, kept from file to file.
    ReadBuffer& read_buffer() { return read_buffer_; }

    // Scratch memory for plain-text files read whole, kept from file to file.
    WholeTextScratch& whole_text() { return whole_text_; }

private:
    std::unique_ptr<MupdfContext> mupdf_;
    ReadBuffer read_buffer_;
    WholeTextScratch whole_text_;
};

// A failure that leaves a reader instead of being handled inside it (a PDF page that fails
// to load or to yield its text). The caller prints it as a diagnostic and takes the file as
// having no hits for the keyword.
class ReaderFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Extraction, one function per format. Each handles its own failures as its format's rules
// say (a diagnostic where they ask for one, and the places gathered before the failure);
// only extract_pdf lets a ReaderFailure out.
ExtractedText extract_text_based(const std::string& path);
// The same, with the memory of `scratch`: the text returned holds the memory of scratch.text,
// which scratch.keep takes back once the text is done with.
ExtractedText extract_text_based(const std::string& path, WholeTextScratch& scratch);
ExtractedText extract_pdf(const std::string& path, ReaderContext& context);
ExtractedText extract_docx(const std::string& path);
ExtractedText extract_xlsx(const std::string& path);
ExtractedText extract_pptx(const std::string& path);

// The same extraction of a document, its places handed to `out` as they are read instead of
// kept (the failures are handled alike, the places before one already handed over).
void extract_pdf(const std::string& path, ReaderContext& context, UnitSink& out);
void extract_docx(const std::string& path, UnitSink& out);
void extract_xlsx(const std::string& path, UnitSink& out);
void extract_pptx(const std::string& path, UnitSink& out);

// Hands the places of a document file (PDF, DOCX, XLSX, PPTX by its extension) to `out`;
// false, with nothing handed over, for any other file. Throws ReaderFailure as extract_pdf does.
bool extract_document(const std::string& path, ReaderContext& context, UnitSink& out);

// True when the path names a plain-text file (CSV, TXT, MD, HTML, HTM, XML by its extension).
bool is_plain_text_path(std::string_view path);

// Hands the file to the reader of its extension; a file without a reader gives an empty text.
// Throws ReaderFailure as extract_pdf does.
ExtractedText extract_file(const std::string& path, ReaderContext& context);

// One file and one keyword: the records and the total. search_in_file and search_in_pdf
// throw ReaderFailure as extract_pdf does; the others never throw.
FileMatches search_in_file(const std::string& path, std::string_view keyword);
FileMatches search_in_text_based(const std::string& path, std::string_view keyword);
FileMatches search_in_pdf(const std::string& path, std::string_view keyword);
FileMatches search_in_docx(const std::string& path, std::string_view keyword);
FileMatches search_in_xlsx(const std::string& path, std::string_view keyword);
FileMatches search_in_pptx(const std::string& path, std::string_view keyword);

}  // namespace quorvane
