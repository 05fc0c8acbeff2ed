// Helpers of the hostile-input tests: worker runs with their diagnostics, forked children under
// limits, hand-built ZIP archives and the smallest Office packages that hold one text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/match/match_types.hpp"
#include "searchrun/result_row.hpp"

namespace quorvane::hostile {

// What one search run sent, and what it wrote to standard error meanwhile.
struct RunOutcome {
    std::vector<ResultRow> rows;
    int statuses = 0;
    std::optional<DoneMessage> done;
    std::string diagnostics;
};

// Runs run_search_worker over `files` with `keywords` (mode AND) on `threads` search threads
// and gathers its messages. Fails the test when "done" is missing or not the last message.
RunOutcome run_worker(const std::vector<std::string>& files, const std::vector<std::string>& keywords,
                      unsigned threads = 1);

// For a forked child: runs the worker as run_worker does, without capturing standard error,
// and describes what it sent: "done {total} {matched}" then " {filename}@{location}x{count}"
// per row (a missing or misplaced "done" shows as "no done").
std::string run_summary(const std::vector<std::string>& files, const std::vector<std::string>& keywords,
                        unsigned threads = 1);

// The lines of a diagnostic text (each without its line feed).
std::vector<std::string> lines_of(std::string_view text);

// The paths of the rows, one per row.
std::vector<std::string> row_paths(const RunOutcome& outcome);

// What a forked child did.
// False in a build with AddressSanitizer or ThreadSanitizer: their shadow memory and the
// quarantine of freed blocks make peak memory figures say nothing about the program.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool MEMORY_FIGURES_HOLD = false;
#else
inline constexpr bool MEMORY_FIGURES_HOLD = true;
#endif

// This process's resident memory now, in KiB (0 when it cannot be read). A forked child starts
// with it, so a child's peak is measured against it.
std::int64_t current_rss_kib();

struct ChildOutcome {
    bool finished = false;          // false: killed at the deadline (a hang)
    int exit_code = -1;             // 0 when the body returned normally
    std::string result;             // what the body returned
    std::string diagnostics;        // the child's standard error
    std::int64_t peak_rss_kib = 0;  // the child's peak resident memory
};

// Runs `body` in a forked child, killed after `deadline_seconds`. The body's return value
// comes back as `result`; an exception in the body gives exit code 2 and its message as
// `result`. Use it for what must not touch the test process: limits (setrlimit), blocking
// opens, and memory measurement.
ChildOutcome run_in_child(const std::function<std::string()>& body, int deadline_seconds = 120);

// The readers' memory target for a file of `file_size` bytes, in KiB: 64 MiB plus twice the file.
std::int64_t memory_target_kib(std::uint64_t file_size);

// One search run in a forked child (see run_in_child; killed after 300 s).
struct MeasuredSearch {
    ChildOutcome child;          // its result: the records' locations, each followed by a space
    std::int64_t extra_kib = 0;  // the child's peak above this process's memory at the fork
};
MeasuredSearch search_measured_in_child(const std::function<FileMatches()>& search);

// Free bytes in the file system that holds `path`.
std::uint64_t free_bytes_at(const std::string& path);

// ---------------------------------------------------------------------------------------------
// Hand-built ZIP archives: every header field under the test's control.

struct RawZipEntry {
    std::string name;
    std::string data;                 // as stored: already deflated when method is 8
    std::uint16_t method = 0;         // 0 stored, 8 deflated
    std::uint32_t crc = 0;            // of the inflated bytes
    std::uint64_t declared_size = 0;  // the inflated size written in both headers
};

// An entry stored or deflated from `bytes`, with honest CRC and size.
RawZipEntry stored_entry(std::string name, std::string_view bytes);
RawZipEntry deflated_entry(std::string name, std::string_view bytes);

// An entry that inflates to `mebibytes` MiB of zero bytes from a few hundred KB, its CRC and
// size honest. Built without ever holding the inflated bytes.
RawZipEntry zero_bomb_entry(std::string name, std::uint64_t mebibytes);

// An entry that inflates to `head`, `mebibytes` MiB (at least 1) of `pattern` repeated (its
// length must divide a MiB), then `tail`: a part padded to a chosen size, honest, from a
// stream of about a thousandth of that size.
RawZipEntry filler_entry(std::string name, std::string_view head, std::string_view pattern, std::uint64_t mebibytes,
                         std::string_view tail);

// The bytes of an archive with the entries in order (ZIP64 end records when there are more
// than 65535 entries). The offset of the central directory is given through `cd_offset`.
std::string raw_zip(const std::vector<RawZipEntry>& entries, std::uint64_t* cd_offset = nullptr);

// ---------------------------------------------------------------------------------------------
// The smallest packages the readers accept, each holding `text` at one place.

// DOCX: one paragraph "行1" holding the text.
std::vector<RawZipEntry> docx_package(std::string_view text);
// XLSX: one sheet "Sheet1" with an inline string in A1 ("Sheet1!A1").
std::vector<RawZipEntry> xlsx_package(std::string_view text);
// PPTX: one slide with one shape ("スライド1").
std::vector<RawZipEntry> pptx_package(std::string_view text);

// ODT: one paragraph "行1"; ODS: one sheet "Sheet1" with the text in A1 ("Sheet1!A1"); ODP:
// one slide with one text box ("スライド1"). Each a stored "mimetype" and its "content.xml".
std::vector<RawZipEntry> odt_package(std::string_view text);
std::vector<RawZipEntry> ods_package(std::string_view text);
std::vector<RawZipEntry> odp_package(std::string_view text);

// The part of each package above that holds the text.
inline constexpr std::string_view DOCX_TEXT_PART = "word/document.xml";
inline constexpr std::string_view XLSX_TEXT_PART = "xl/worksheets/sheet1.xml";
inline constexpr std::string_view PPTX_TEXT_PART = "ppt/slides/slide1.xml";
inline constexpr std::string_view ODF_TEXT_PART = "content.xml";

// XML of each package's text part with `body` as its content (for hostile part bodies).
std::string docx_document_xml(std::string_view paragraphs_xml);
std::string xlsx_sheet_xml(std::string_view rows_xml);
std::string pptx_slide_xml(std::string_view shapes_xml);
// An OpenDocument content part whose body element office:{kind} ("text", "spreadsheet",
// "presentation") holds `content`; without an XML declaration, so that a DOCTYPE may precede it.
std::string odf_content_xml(std::string_view kind, std::string_view content);

// Replaces the entry named `name` (adding it when absent).
void replace_entry(std::vector<RawZipEntry>& entries, RawZipEntry entry);

}  // namespace quorvane::hostile
