// The reader interface: one reader per format hands a file's places (location and text) to a
// sink as it reads them; the per-thread state the readers share; the failure one lets out.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/file_access.hpp"
#include "base/read_failure.hpp"
#include "search/match/extracted_text.hpp"
#include "search/match/match_types.hpp"
#include "search/match/unit_sink.hpp"

namespace quorvane {

class MupdfContext;

// True when presentation support is built in; settled at build time.
#ifdef QUORVANE_HAS_PPTX
inline constexpr bool HAS_PPTX = true;
#else
inline constexpr bool HAS_PPTX = false;
#endif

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
// having no hits for the keyword, and as damaged.
class ReaderFailure : public ReadFailure {
public:
    explicit ReaderFailure(const std::string& what) : ReadFailure(ProblemKind::damaged, what) {}
};

// Notes in `out` that the part of the file named `part` (e.g. "sheet \"A\"") failed while the
// rest of it was read: over_limit when a bound stopped it, else partly_read. The detail is
// "{part}: {cause}". Never throws: with no memory left for the note, there is none.
void report_part_failure(UnitSink& out, std::string_view part, const std::exception& failure) noexcept;
void report_part_failure(UnitSink& out, std::string_view part, ProblemKind cause_kind, std::string_view cause) noexcept;

// The readers, one per format. Each hands the places of the file at `path` to `out` in reading
// order and handles its own failures as its format's rules say (a diagnostic where they ask
// for one; the places before a failure are already handed over). Only extract_pdf lets a
// ReaderFailure out; any of them lets out what `out` throws.
void extract_pdf(const std::string& path, ReaderContext& context, UnitSink& out);
void extract_docx(const std::string& path, UnitSink& out);
void extract_xlsx(const std::string& path, UnitSink& out);
void extract_pptx(const std::string& path, UnitSink& out);
// The OpenDocument readers (text, spreadsheet, presentation), with the location forms of their
// Office Open XML counterparts above.
void extract_odt(const std::string& path, UnitSink& out);
void extract_ods(const std::string& path, UnitSink& out);
void extract_odp(const std::string& path, UnitSink& out);
// The legacy binary Office formats (OLE2 compound files): Excel, Word and PowerPoint 97-2003.
void extract_xls(const std::string& path, UnitSink& out);
void extract_doc(const std::string& path, UnitSink& out);
void extract_ppt(const std::string& path, UnitSink& out);

// Each reader's version, part of the key of its readings in the extraction cache: raise a
// reader's number whenever its output can change (a place, a location label, a text, a
// count-only text, a diagnostic or a problem it gives for some file), so that the readings kept
// from its earlier versions are read again. The PDF reader's key also holds MuPDF's version.
inline constexpr std::uint32_t PDF_READER_VERSION = 1;
inline constexpr std::uint32_t DOCX_READER_VERSION = 1;
inline constexpr std::uint32_t XLSX_READER_VERSION = 1;
inline constexpr std::uint32_t PPTX_READER_VERSION = 1;
inline constexpr std::uint32_t ODT_READER_VERSION = 1;
inline constexpr std::uint32_t ODS_READER_VERSION = 1;
inline constexpr std::uint32_t ODP_READER_VERSION = 1;
inline constexpr std::uint32_t XLS_READER_VERSION = 1;
inline constexpr std::uint32_t DOC_READER_VERSION = 1;
inline constexpr std::uint32_t PPT_READER_VERSION = 1;

// The plain-text reader: the file read whole and decoded (UTF-16 when it starts with a UTF-16
// byte-order mark, else UTF-8, else CP932), its lines kept.
// The text returned holds the memory of scratch.text, which scratch.keep takes back once the
// text is done with. A file that cannot be read gives an empty text, without a diagnostic,
// holding its problem (take_problem).
ExtractedText extract_text_based(const std::string& path, WholeTextScratch& scratch);

}  // namespace quorvane
