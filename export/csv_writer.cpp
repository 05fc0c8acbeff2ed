// The CSV export writer, shared by the window and the command-line tool.
#include "export/csv_writer.hpp"

#include <charconv>
#include <cstring>
#include <ctime>

#include "searchrun/problem_details.hpp"
#include "searchrun/run_texts.hpp"
#include "store/atomic_file.hpp"

namespace quorvane {

namespace {

// Writes `field` quoted at `to`, each quote doubled, and returns the end; at most twice the
// field's size plus two bytes.
char* put_field(char* to, std::string_view field) {
    *to++ = '"';
    // Each pass copies up to and including the next quote, adds the second one and drops that part
    // from the view. For a"b it copies a" and adds a quote, then the tail b follows: with the
    // outer quotes 6 bytes, within the limit of 2 * 3 + 2 = 8.
    for (std::size_t quote = field.find('"'); quote != std::string_view::npos; quote = field.find('"')) {
        std::memcpy(to, field.data(), quote + 1);
        to += quote + 1;
        *to++ = '"';
        field.remove_prefix(quote + 1);
    }
    // The tail after the last quote, or the whole field when it has none.
    std::memcpy(to, field.data(), field.size());
    to += field.size();
    *to++ = '"';
    return to;
}

// Writes `number` quoted at `to` and returns the end; at most 22 bytes.
char* put_number(char* to, std::int64_t number) {
    *to++ = '"';
    // 20 characters hold any 64-bit number, the longest being -9223372036854775808, so the
    // conversion cannot run out of room and its error code is not looked at.
    to = std::to_chars(to, to + 20, number).ptr;
    *to++ = '"';
    return to;
}

// Appends `field` quoted, each quote doubled.
void append_field(std::string& out, std::string_view field) {
    const std::size_t start = out.size();
    // Makes room for the longest form, then cuts to what was written. The resize may move the
    // string's memory, so the write position is taken only afterwards, and `field` must not point
    // into `out`.
    out.resize(start + 2 * field.size() + 2);
    out.resize(static_cast<std::size_t>(put_field(out.data() + start, field) - out.data()));
}

}  // namespace

std::string format_timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The text takes 19 characters and the terminator for a four-digit year.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string csv_header_rows(std::string_view keyword_text, std::string_view timestamp) {
    std::string out;
    // The first row has just two fields, each a label and its value in one, while the heading row
    // and the result rows have seven.
    append_field(out, "検索キーワード：" + std::string(keyword_text));
    out += ',';
    append_field(out, "出力日時：" + std::string(timestamp));
    out += "\r\n";
    // The order must match the order in which append_csv_result_row() puts its fields; nothing
    // else ties the two together.
    const char* const headings[] = {"No",         "ファイル名",  "該当位置", "位置内の個数", "ファイル内の個数",
                                    "プレビュー", "ファイルパス"};
    bool first = true;
    for (const char* heading : headings) {
        if (!first) out += ',';
        append_field(out, heading);
        first = false;
    }
    out += "\r\n";
    return out;
}

std::string csv_result_row(const ResultRow& row) {
    std::string out;
    append_csv_result_row(out, row);
    return out;
}

void append_csv_result_row(std::string& out, const ResultRow& row) {
    // Written in place into room for the longest form (every quote doubled), then cut to size:
    // one growth of the string per row instead of one per field and piece.
    const std::size_t start = out.size();
    const std::size_t text_bytes = row.filename.size() + row.location.size() + row.preview.size() + row.path.size();
    // Three numbers of up to 22 bytes, four texts doubled with two quotes each, six commas and CR
    // LF. Texts of 40 bytes together give 66 + 80 + 8 + 6 + 2 = 162. The put functions check no
    // bounds, so a new field must be added to this sum as well.
    out.resize(start + 3 * 22 + 2 * text_bytes + 4 * 2 + 6 + 2);
    // Taken after the resize, which may move the memory; `out` must not grow again until the final
    // cut.
    char* to = out.data() + start;
    to = put_number(to, row.no);
    *to++ = ',';
    to = put_field(to, row.filename);
    *to++ = ',';
    to = put_field(to, row.location);
    *to++ = ',';
    to = put_number(to, row.count_unit);
    *to++ = ',';
    to = put_number(to, row.count_file);
    *to++ = ',';
    to = put_field(to, row.preview);
    *to++ = ',';
    to = put_field(to, row.path);
    *to++ = '\r';
    *to++ = '\n';
    out.resize(static_cast<std::size_t>(to - out.data()));
}

void write_results_csv(const std::string& path, std::string_view keyword_text, std::string_view timestamp,
                       const std::vector<ResultRow>& rows) {
    // Passes the one vector as a span of a single block, without copying the rows.
    write_result_blocks_csv(path, keyword_text, timestamp, std::span(&rows, 1));
}

void write_result_blocks_csv(const std::string& path, std::string_view keyword_text, std::string_view timestamp,
                             std::span<const std::vector<ResultRow>> row_blocks) {
    AtomicFileWriter writer(path);
    // The header shares the first chunk with the rows. A chunk is written once it exceeds 1 MiB,
    // checked after each whole row, so memory stays near that size however many rows there are.
    std::string chunk = csv_header_rows(keyword_text, timestamp);
    for (const std::vector<ResultRow>& block : row_blocks) {
        for (const ResultRow& row : block) {
            append_csv_result_row(chunk, row);
            if (chunk.size() > (1u << 20)) {
                writer.write(chunk);
                chunk.clear();
            }
        }
    }
    // The rest: the header alone when there are no rows, or nothing if the last row has just
    // filled a chunk.
    writer.write(chunk);
    // Comes last, so that an exception in any write above leaves the file uncommitted.
    writer.commit();
}

std::string problems_csv(const std::vector<ProblemRow>& problems) {
    std::string out;
    const char* const headings[] = {"No", "ファイル名", "理由", "詳細", "ファイルパス"};
    for (const char* heading : headings) {
        // Compares the pointers, not the texts, to tell the first heading, which takes no comma.
        if (heading != headings[0]) out += ',';
        append_field(out, heading);
    }
    out += "\r\n";
    std::int64_t no = 0;
    for (const ProblemRow& problem : problems) {
        char number[24];
        // put_number() adds no terminator, so the digits are appended as a range up to the end it
        // returns.
        out.append(number, put_number(number, ++no));
        // Kept in a named string because the loop below only holds a view of it.
        const std::string detail = problem_detail_text(problem.detail);
        for (const std::string_view field :
             {std::string_view(problem.filename), std::string_view(problem_kind_text(problem.kind)),
              std::string_view(detail), std::string_view(problem.path)}) {
            out += ',';
            append_field(out, field);
        }
        out += "\r\n";
    }
    return out;
}

void write_problems_csv(const std::string& path, const std::vector<ProblemRow>& problems) {
    AtomicFileWriter writer(path);
    writer.write(problems_csv(problems));
    writer.commit();
}

}  // namespace quorvane
