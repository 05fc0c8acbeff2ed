// Helpers of the hostile-input tests: worker runs, forked children, hand-built archives.
#include "tests/support/hostile_support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "searchrun/message_queue.hpp"
#include "searchrun/search_worker.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane::hostile {

// Runs the search worker in process or in a forked child, and builds small or hugely inflating
// ZIP-based documents in memory to feed it. The package builders wrap a text in the XML of one
// format and return a list of entries, which a test may alter before raw_zip turns it into archive
// bytes. Compressed entries share one raw deflate helper, and the filler builder repeats a
// compressed piece so that large contents cost little memory. Child runs send their result and
// diagnostics back through pipes, under a deadline, together with the exit status and peak memory.
RunOutcome run_worker(const std::vector<std::string>& files, const std::vector<std::string>& keywords,
                      unsigned threads) {
    RunOutcome outcome;
    SearchJob job{keywords, SearchMode::all_keywords, files, threads};
    std::atomic<bool> cancel{false};
    MessageQueue queue;
    ::testing::internal::CaptureStderr();
    // The worker runs on this thread and returns before the queue is read, so the messages can be
    // collected in one go without waiting.
    run_search_worker(job, cancel, queue);
    outcome.diagnostics = ::testing::internal::GetCapturedStderr();
    const std::vector<WorkerMessage> messages = take_all_messages(queue);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (const auto* row = std::get_if<RowMessage>(&messages[i])) outcome.rows.push_back(row->row);
        if (std::holds_alternative<StatusMessage>(messages[i])) ++outcome.statuses;
        if (const auto* done = std::get_if<DoneMessage>(&messages[i])) {
            EXPECT_EQ(i + 1, messages.size()) << "\"done\" is not the last message";
            outcome.done = *done;
        }
    }
    // Both checks on the "done" message are non-fatal, so the caller still receives the rows and
    // diagnostics of a faulty run.
    EXPECT_TRUE(outcome.done.has_value()) << "no \"done\" message";
    return outcome;
}

// Condenses a run into one line of text, which suits run_in_child because its body can hand back
// only a string. With 2 files, 1 matched, and a row for a.docx at location L counting 3, the
// result is "done 2 1 a.docx@Lx3".
std::string run_summary(const std::vector<std::string>& files, const std::vector<std::string>& keywords,
                        unsigned threads) {
    SearchJob job{keywords, SearchMode::all_keywords, files, threads};
    std::atomic<bool> cancel{false};
    MessageQueue queue;
    run_search_worker(job, cancel, queue);
    const std::vector<WorkerMessage> messages = take_all_messages(queue);
    std::string rows;
    std::string done = "no done";
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (const auto* row = std::get_if<RowMessage>(&messages[i]))
            rows += " " + row->row.filename + "@" + row->row.location + "x" + std::to_string(row->row.count_unit);
        const auto* last = std::get_if<DoneMessage>(&messages[i]);
        // A "done" message counts only in last place; otherwise the summary keeps "no done", so a
        // wrong order shows up in the comparison.
        if (last != nullptr && i + 1 == messages.size())
            done = "done " + std::to_string(last->total_files) + " " + std::to_string(last->matched_files) +
                   (last->cancelled ? " cancelled" : "");
    }
    return done + rows;
}

// Splits at newlines without adding an empty line for a final one: "a\n\nb\n" gives "a", "" and
// "b". An empty text gives no lines.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        // The last line has no newline. Without this exit, npos + 1 would wrap to 0, nothing would
        // be removed and the loop would not end.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string> row_paths(const RunOutcome& outcome) {
    std::vector<std::string> paths;
    for (const ResultRow& row : outcome.rows) paths.push_back(row.path);
    return paths;
}

namespace {

// A pipe may accept only part of the bytes, so the rest is offered again until none is left. On
// failure it returns quietly, and the reader sees a shortened text.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

// Forks, runs the body in the child and collects its returned text and its standard error. The
// parent reads both pipes until they close or the deadline passes, then reaps the child for its
// status and memory use. Crashes and resource limits thus stay within the child.
ChildOutcome run_in_child(const std::function<std::string()>& body, int deadline_seconds) {
    ChildOutcome outcome;
    // Pipes, not files, so that a file size limit set in the child never cuts its output.
    int result_pipe[2];
    int error_pipe[2];
    // Close-on-exec keeps a program started elsewhere from holding a write end open, which would
    // delay the end-of-file that the parent waits for.
    if (::pipe2(result_pipe, O_CLOEXEC) != 0 || ::pipe2(error_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create a pipe");
    // fork copies unflushed stdio buffers, so text left in them could be written a second time by
    // the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        ::close(result_pipe[0]);
        ::close(error_pipe[0]);
        ::dup2(error_pipe[1], STDERR_FILENO);
        // Exit code 0 means the body returned, 2 a standard exception whose text becomes the
        // result, and 3 anything else that was thrown.
        int code = 0;
        std::string result;
        try {
            result = body();
        } catch (const std::exception& e) {
            result = e.what();
            code = 2;
        } catch (...) {
            code = 3;
        }
        // The result is sent only after the body has ended, so a child killed midway delivers
        // none. _exit then skips the exit handlers and static destructors inherited from the
        // parent.
        write_all(result_pipe[1], result);
        ::_exit(code);
    }
    ::close(result_pipe[1]);
    ::close(error_pipe[1]);

    // The parent has closed its own write ends by now; otherwise the pipes would not report
    // end-of-file when the child exits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadline_seconds);
    pollfd streams[2] = {{result_pipe[0], POLLIN, 0}, {error_pipe[0], POLLIN, 0}};
    std::string* const sinks[2] = {&outcome.result, &outcome.diagnostics};
    int open_streams = 2;
    while (open_streams > 0) {
        // The remaining time is worked out afresh in each round, so the deadline covers the whole
        // run and not each wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A negative timeout would make poll wait without end, so an expired deadline is turned
        // directly into the "nothing ready" result.
        const int ready = left.count() <= 0 ? 0 : ::poll(streams, 2, static_cast<int>(left.count()));
        if (ready == 0) {
            ::kill(pid, SIGKILL);  // the child hangs
            break;
        }
        if (ready < 0) continue;  // interrupted
        for (int i = 0; i < 2; ++i) {
            // A hang-up without data also sets revents, so the stream is read once more and its
            // end is noticed below.
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            char chunk[4096];
            // Reading whichever stream is ready keeps the child from blocking on one full pipe
            // while the parent waits on the other.
            const ssize_t n = ::read(streams[i].fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(streams[i].fd);
                // poll skips negative descriptors, so the slot can stay in the array. The value
                // also tells the cleanup below that this end is already closed.
                streams[i].fd = -1;
                --open_streams;
            } else {
                sinks[i]->append(chunk, static_cast<std::size_t>(n));
            }
        }
    }
    // Finished means that both pipes closed in time, not that the body succeeded: a child that
    // crashed at once is finished too, with a negative exit code.
    outcome.finished = open_streams == 0;
    for (const pollfd& stream : streams)
        if (stream.fd >= 0) ::close(stream.fd);
    int status = 0;
    rusage usage{};
    // wait4 returns the resource use of this one child along with its status, and it runs after a
    // kill as well, so no zombie remains.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // A signal is reported as its negated number, so a child killed at the deadline gives -9,
    // which cannot be confused with an exit code.
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    // Linux reports ru_maxrss in KiB, so no conversion is needed.
    outcome.peak_rss_kib = usage.ru_maxrss;
    return outcome;
}

// Counts the blocks available to unprivileged users. A failed query gives 0, the same as a full
// file system.
std::uint64_t free_bytes_at(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return 0;
    // The block count is widened before the multiplication, so that the product is formed in 64
    // bits.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The CRC-32 of `bytes` following bytes whose CRC-32 is `crc`.
std::uint32_t crc_after(std::uint32_t crc, std::string_view bytes) {
    if (bytes.empty()) return crc;  // zlib gives 0 for a null buffer
    return static_cast<std::uint32_t>(
        ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::uint32_t crc_of(std::string_view bytes) { return crc_after(0, bytes); }

// A raw deflate stream of `input`; with `flush` Z_SYNC_FLUSH the stream stays open and ends
// on a byte boundary, so that pieces can be joined.
std::string deflate_piece(z_stream& stream, std::string_view input, int flush) {
    std::string out;
    // The cast only satisfies zlib's interface, whose input pointer may be declared non-const;
    // deflate does not modify its input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    char chunk[1 << 16];
    // Spare room in the chunk is zlib's sign that the input and the flush are complete. If the
    // output fills the chunk exactly, one more call is made, which may report that no progress was
    // possible. That status is harmless, so only Z_STREAM_ERROR is treated as a failure.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        const int status = ::deflate(&stream, flush);
        if (status == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
        out.append(chunk, sizeof chunk - stream.avail_out);
    } while (stream.avail_out == 0);
    return out;
}

// Owns a deflate state from construction to destruction. Copying is disabled because zlib's
// internal state refers back to its z_stream, and two owners would both try to end it.
struct Deflater {
    Deflater() {
        // The negative window size selects raw deflate data with a 32 KiB window and no zlib
        // header or checksum, which is the form a ZIP entry holds.
        if (::deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
    }
    ~Deflater() { ::deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // Zeroing happens before the constructor body runs and leaves the allocator pointers null,
    // which makes zlib use its default allocation functions.
    z_stream stream{};
};

// Writes the low byte first and drops bits above the sixteenth: 0x0800 becomes 00 08. The wider
// writers build on this, so their output is little-endian too.
void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void put64(std::string& out, std::uint64_t value) {
    put32(out, static_cast<std::uint32_t>(value));
    put32(out, static_cast<std::uint32_t>(value >> 32));
}

// Replaces characters one by one, so an inserted "&amp;" is not escaped again: "a<b&c" becomes
// "a&lt;b&amp;c". Quotes stay as they are, so the result fits element text but not attribute
// values.
std::string xml_escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

constexpr std::string_view TYPE_BASE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Builds a relationships part with a single link. The arguments go in without escaping, so they
// must already be valid inside attributes.
std::string rels_xml(std::string_view id, std::string_view type, std::string_view target) {
    return R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
           "<Relationship Id=\"" +
           std::string(id) + "\" Type=\"" + std::string(TYPE_BASE) + std::string(type) + "\" Target=\"" +
           std::string(target) + "\"/></Relationships>";
}

}  // namespace

// Method 0 means the data is the content itself, so the stored and declared sizes agree.
RawZipEntry stored_entry(std::string name, std::string_view bytes) {
    return RawZipEntry{std::move(name), std::string(bytes), 0, crc_of(bytes), bytes.size()};
}

// The checksum and declared size describe the content before compression, as the ZIP format
// requires.
RawZipEntry deflated_entry(std::string name, std::string_view bytes) {
    Deflater deflater;
    std::string data = deflate_piece(deflater.stream, bytes, Z_FINISH);
    return RawZipEntry{std::move(name), std::move(data), 8, crc_of(bytes), bytes.size()};
}

// Makes an entry of head, repeated filler and tail whose content may be far larger than its
// compressed data. The count of MiB must be at least 1, because the first one is written in any
// case.
RawZipEntry filler_entry(std::string name, std::string_view head, std::string_view pattern, std::uint64_t mebibytes,
                         std::string_view tail) {
    // Only a pattern length that divides 1048576 lets the blocks join without a break: 4 is
    // accepted, 3 is not.
    if (pattern.empty() || (1u << 20) % pattern.size() != 0)
        throw std::invalid_argument("the filler pattern must divide a MiB");
    std::string block;
    block.reserve(1u << 20);
    while (block.size() < (1u << 20)) block += pattern;
    // After the first MiB the window holds only the filler, so the deflated form of every
    // further MiB is the same byte-aligned piece: the stream is that piece repeated.
    Deflater deflater;
    std::string data = deflate_piece(deflater.stream, std::string(head) + block, Z_SYNC_FLUSH);
    // This piece must come after the first one from the same deflater, since it may refer back to
    // filler already in the window.
    const std::string repeated = deflate_piece(deflater.stream, block, Z_SYNC_FLUSH);
    std::uint32_t crc = crc_after(crc_of(head), block);
    // The first MiB is already in the data, so a count of 3 adds two copies. The checksum covers
    // the uncompressed content and therefore has to run over the block each time.
    for (std::uint64_t i = 1; i < mebibytes; ++i) {
        data += repeated;
        crc = crc_after(crc, block);
    }
    data += deflate_piece(deflater.stream, tail, Z_FINISH);
    crc = crc_after(crc, tail);
    return RawZipEntry{std::move(name), std::move(data), 8, crc, head.size() + (mebibytes << 20) + tail.size()};
}

RawZipEntry zero_bomb_entry(std::string name, std::uint64_t mebibytes) {
    return filler_entry(std::move(name), {}, std::string(1, '\0'), mebibytes, {});
}

// Writes local headers with their data, then the central directory and the end records. The
// checksum, method and declared size are taken from the entries unchecked, so a test can make them
// disagree with the data. Local headers and directory are built side by side in two strings.
std::string raw_zip(const std::vector<RawZipEntry>& entries, std::uint64_t* cd_offset) {
    std::string out;
    std::string central;
    for (const RawZipEntry& entry : entries) {
        // The offset is taken before the header is appended, because the directory must point at
        // the start of the entry's local header.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const auto declared = static_cast<std::uint32_t>(entry.declared_size);
        const auto stored = static_cast<std::uint32_t>(entry.data.size());
        const auto name_length = static_cast<std::uint32_t>(entry.name.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800);  // names in UTF-8
        put16(out, entry.method);
        put16(out, 0);
        // This is a DOS date with day 1 in the low five bits, month 1 in the next four and year 0,
        // which stands for 1980.
        put16(out, 0x21);
        put32(out, entry.crc);
        put32(out, stored);
        put32(out, declared);
        put16(out, name_length);
        put16(out, 0);
        out += entry.name;
        out += entry.data;

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, entry.method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, entry.crc);
        put32(central, stored);
        put32(central, declared);
        put16(central, name_length);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += entry.name;
    }
    const std::uint64_t directory_offset = out.size();
    // The caller may ask where the central directory starts, for instance to alter bytes there; a
    // null pointer skips this.
    if (cd_offset != nullptr) *cd_offset = directory_offset;
    out += central;
    // The ordinary end record has 16 bits for the entry count, so the ZIP64 records are added from
    // 65536 entries on.
    const bool zip64 = entries.size() > 0xFFFF;
    if (zip64) {
        const std::uint64_t record_offset = out.size();
        put32(out, 0x06064b50);
        // The size excludes the signature and this field itself: two 16-bit, two 32-bit and four
        // 64-bit values make 4 + 8 + 32 = 44 bytes.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, entries.size());
        put64(out, entries.size());
        put64(out, central.size());
        put64(out, directory_offset);
        // The locator sits directly before the ordinary end record, where readers look for it, and
        // leads them to the ZIP64 record.
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, record_offset);
        put32(out, 1);
    }
    // With ZIP64, the count, size and offset are filled with ones, which tells a reader to take
    // the real values from the ZIP64 record.
    const std::uint32_t count = zip64 ? 0xFFFF : static_cast<std::uint32_t>(entries.size());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(central.size()));
    put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(directory_offset));
    put16(out, 0);
    return out;
}

// ---------------------------------------------------------------------------------------------

std::string docx_document_xml(std::string_view paragraphs_xml) {
    // The paragraphs are inserted as markup without escaping, so plain text has to pass through
    // xml_escaped first. The sheet and slide builders work the same way.
    return R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
           std::string(paragraphs_xml) + "</w:body></w:document>";
}

std::string xlsx_sheet_xml(std::string_view rows_xml) {
    return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           std::string(rows_xml) + "</sheetData></worksheet>";
}

std::string pptx_slide_xml(std::string_view shapes_xml) {
    return R"(<p:sld xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")"
           R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><p:cSld><p:spTree>)"
           R"(<p:nvGrpSpPr/><p:grpSpPr/>)" +
           std::string(shapes_xml) + "</p:spTree></p:cSld></p:sld>";
}

std::vector<RawZipEntry> docx_package(std::string_view text) {
    return {deflated_entry(std::string(DOCX_TEXT_PART),
                           docx_document_xml("<w:p><w:r><w:t>" + xml_escaped(text) + "</w:t></w:r></w:p>"))};
}

// The parts form a chain: the root relationship leads to the workbook, whose sheet refers to rId1
// in the workbook's own relationships, and that leads to the sheet. Both files can use rId1
// because ids are local to their part. The inline string keeps the text in the cell, so no shared
// strings part is needed.
std::vector<RawZipEntry> xlsx_package(std::string_view text) {
    return {
        deflated_entry("_rels/.rels", rels_xml("rId1", "officeDocument", "xl/workbook.xml")),
        deflated_entry("xl/workbook.xml",
                       R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
                       R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                       R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)"),
        deflated_entry("xl/_rels/workbook.xml.rels", rels_xml("rId1", "worksheet", "worksheets/sheet1.xml")),
        deflated_entry(std::string(XLSX_TEXT_PART), xlsx_sheet_xml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" +
                                                                   xml_escaped(text) + "</t></is></c></row>")),
    };
}

// The slide is found through rId2, so the id in the slide list and the one in the presentation's
// relationships must stay equal.
std::vector<RawZipEntry> pptx_package(std::string_view text) {
    return {
        deflated_entry("_rels/.rels", rels_xml("rId1", "officeDocument", "ppt/presentation.xml")),
        deflated_entry("ppt/presentation.xml",
                       R"(<p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main")"
                       R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                       R"(<p:sldIdLst><p:sldId id="256" r:id="rId2"/></p:sldIdLst></p:presentation>)"),
        deflated_entry("ppt/_rels/presentation.xml.rels", rels_xml("rId2", "slide", "slides/slide1.xml")),
        deflated_entry(std::string(PPTX_TEXT_PART),
                       pptx_slide_xml("<p:sp><p:nvSpPr/><p:spPr/><p:txBody><a:bodyPr/><a:p><a:r><a:t>" +
                                      xml_escaped(text) + "</a:t></a:r></a:p></p:txBody></p:sp>")),
    };
}

// The kind names the element around the content, so "text" gives office:text in both the opening
// and the closing tag.
std::string odf_content_xml(std::string_view kind, std::string_view content) {
    return R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
           R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
           R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
           R"( xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"><office:body><office:)" +
           std::string(kind) + ">" + std::string(content) + "</office:" + std::string(kind) +
           "></office:body></office:document-content>";
}

namespace {

std::vector<RawZipEntry> odf_package(std::string_view kind, std::string_view content) {
    // The mimetype entry comes first and uncompressed, as OpenDocument packages expect, so that
    // the type can be recognised from the leading bytes.
    return {stored_entry("mimetype", "application/vnd.oasis.opendocument." + std::string(kind)),
            deflated_entry(std::string(ODF_TEXT_PART), odf_content_xml(kind, content))};
}

}  // namespace

std::vector<RawZipEntry> odt_package(std::string_view text) {
    return odf_package("text", "<text:p>" + xml_escaped(text) + "</text:p>");
}

std::vector<RawZipEntry> ods_package(std::string_view text) {
    return odf_package("spreadsheet", R"(<table:table table:name="Sheet1"><table:table-row><table:table-cell)"
                                      R"( office:value-type="string"><text:p>)" +
                                          xml_escaped(text) +
                                          "</text:p></table:table-cell></table:table-row></table:table>");
}

std::vector<RawZipEntry> odp_package(std::string_view text) {
    return odf_package("presentation", "<draw:page><draw:frame><draw:text-box><text:p>" + xml_escaped(text) +
                                           "</text:p></draw:text-box></draw:frame></draw:page>");
}

// Overwrites the first entry of the same name in its place, so the archive order is kept; a new
// name goes to the end.
void replace_entry(std::vector<RawZipEntry>& entries, RawZipEntry entry) {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const RawZipEntry& existing) { return existing.name == entry.name; });
    if (it != entries.end()) {
        *it = std::move(entry);
    } else {
        entries.push_back(std::move(entry));
    }
}

// Allows 64 MiB plus twice the file size: a file of 1 MiB gives 65536 + 2048 = 67584 KiB.
std::int64_t memory_target_kib(std::uint64_t file_size) {
    return static_cast<std::int64_t>(((64ull << 20) + 2 * file_size) / 1024);
}

MeasuredSearch search_measured_in_child(const std::function<FileMatches()>& search) {
    // A forked child begins with the parent's resident memory, so the level before the fork is
    // subtracted from the child's peak to leave what the search added.
    const std::int64_t start_kib = current_rss_kib();
    ChildOutcome child = run_in_child(
        [&] {
            std::string found;
            // The locations are joined with a space after each, because the child can return only
            // text.
            for (const MatchRecord& record : search().records) found += record.location + " ";
            return found;
        },
        300);
    const std::int64_t extra_kib = child.peak_rss_kib - start_kib;
    return {std::move(child), extra_kib};
}

// Takes the number from a line such as "VmRSS:  1234 kB": the label's six characters are cut off,
// and stoll skips the blanks and stops at the unit. Without such a line the result is 0.
std::int64_t current_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return 0;
}

}  // namespace quorvane::hostile
