// The readers' contract: a reader hands a file's places (location and text) to a sink as it
// reads them (UnitSink); the per-thread state the readers share; the one guarded entry that
// ends a reader's failure in its diagnostic and problem; the failure a reader may let out.
// The readers themselves are declared in their folders and listed in search/format_table.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/file_access.hpp"
#include "base/read_failure.hpp"
#include "search/match/unit_sink.hpp"

namespace quorvane {

class MupdfContext;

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

// What a reader that stopped at `failure` notes as the file's problem: the failure's kind
// (problem_kind_of) and its text.
ReadProblem failure_problem(const std::string& path, const std::exception& failure);

// How a format tells the problem of a reader's failure (failure_problem, or office_file_problem,
// which tells an encrypted Office package apart from a damaged file).
using ProblemOf = ReadProblem (*)(const std::string& path, const std::exception& failure);

// Ends a reading that stopped at `failure` as every reader ends one: the diagnostic line
// `operation` ("read DOCX") naming `path` and the cause, then the file's problem in `out`
// (problem_of). Never throws: with no memory left for the problem, the diagnostic stands alone.
void note_reader_failure(const std::string& path, std::string_view operation, UnitSink& out,
                         const std::exception& failure, ProblemOf problem_of) noexcept;
// The same for a failure that is no std::exception: "unknown failure", the file damaged.
void note_unknown_reader_failure(const std::string& path, std::string_view operation, UnitSink& out) noexcept;

// The one guarded entry of the readers: runs `read`, and whatever it throws (the reader's own
// failures and what `out` throws alike) ends the reading through note_reader_failure; what `read`
// handed to `out` before stays. Returns true when `read` went through. Never throws.
template <typename Read>
bool read_guarded(const std::string& path, std::string_view operation, UnitSink& out, Read&& read,
                  ProblemOf problem_of = failure_problem) noexcept {
    try {
        read();
        return true;
    } catch (const std::exception& failure) {
        note_reader_failure(path, operation, out, failure, problem_of);
    } catch (...) {
        note_unknown_reader_failure(path, operation, out);
    }
    return false;
}

}  // namespace quorvane
