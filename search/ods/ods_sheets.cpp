// Reading a spreadsheet's content part: whole through the plain XML reader, or streamed through expat.
#include "search/ods/ods_sheets.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "search/odf/odf_names.hpp"
#include "search/odf/odf_package.hpp"
#include "search/ods/ods_sheet_walker.hpp"
#include "search/xml/xml_plain_reader.hpp"
#include "search/xml/xml_stream.hpp"
#include "search/zip/zip_archive.hpp"

namespace quorvane {

namespace {

// Passes a reading's places on to `out`, counting them; after resume(), drops as many of the
// next reading's first places, which reached `out` before.
class ResumableSink final : public UnitSink {
public:
    explicit ResumableSink(UnitSink& out) : out_(out) {}
    void add_unit(std::string_view location, std::string_view text) override {
        if (pass()) out_.add_unit(location, text);
    }
    void add_valid_unit(std::string_view location, std::string_view text) override {
        if (pass()) out_.add_valid_unit(location, text);
    }
    void add_count_only(std::string_view text) override {
        if (pass()) out_.add_count_only(text);
    }
    void diagnose(std::string_view operation, std::string_view path, std::string_view cause) noexcept override {
        out_.diagnose(operation, path, cause);
    }
    void resume() {
        skipped_ = passed_;
        passed_ = 0;
    }

private:
    bool pass() {
        if (skipped_ != 0) {
            --skipped_;
            return false;
        }
        ++passed_;
        return true;
    }
    UnitSink& out_;
    std::uint64_t passed_ = 0;
    std::uint64_t skipped_ = 0;
};

// Thrown to stop the part's inflation once the plain XML reader refused it.
struct PlainRefusal {};

// The plain XML reader's walk of a content part fed in pieces: its events go to `walker`, and
// the plain cells are handed to the walker whole.
class PlainSheetReading {
public:
    explicit PlainSheetReading(OdsSheetWalker& walker)
        : walker_(walker),
          reader_(walker),
          office_(reader_.uri_id(odf::OFFICE)),
          table_(reader_.uri_id(odf::TABLE)),
          text_(reader_.uri_id(odf::TEXT)) {}

    // False when the reader refused the part.
    bool feed(std::string_view piece) { return reader_.feed(piece) && read(); }

    // False when the reader refused the part; throws as the walker's check of the body does.
    bool finish() {
        if (!reader_.finish() || !read() || !reader_.at_end()) return false;
        walker_.check_body_found();
        return true;
    }

private:
    bool read() {
        while (!reader_.at_end() && reader_.ready()) {
            const int depth = reader_.depth() + 1;
            if (walker_.takes_plain_cell(depth)) {
                const XmlFlatElement* cell = reader_.peek_flat_element();
                if (cell != nullptr && cell->uri == table_ &&
                    (cell->local == "table-cell" || cell->local == "covered-table-cell") &&
                    (!cell->has_child || (cell->child_uri == text_ && cell->child_local == "p"))) {
                    walker_.plain_cell(
                        depth, cell->value(table_, "number-columns-repeated"), cell->value(office_, "value-type"),
                        cell->value(office_, "string-value"),
                        cell->has_child ? std::optional<std::string_view>(cell->child_text) : std::nullopt);
                    reader_.skip_flat_element();
                    continue;
                }
            }
            if (!reader_.next()) return false;
        }
        return true;
    }

    OdsSheetWalker& walker_;
    XmlPlainReader reader_;
    int office_;
    int table_;
    int text_;
};

// Hands a content part's pieces, in order, to the function it is given; throws as the part's
// read does.
using ContentSource = std::function<void(const std::function<void(std::string_view)>&)>;

// Reads the part that `source` gives, as add_ods_content describes.
void read_content(const ContentSource& source, UnitSink& out, OdsReadState& state, std::uint64_t max_repeated_cells,
                  OdsContentReading how) {
    ResumableSink sink(out);
    if (how == OdsContentReading::plain_first) {
        OdsReadState plain_state;
        try {
            OdsSheetWalker walker(sink, plain_state, max_repeated_cells);
            PlainSheetReading reading(walker);
            source([&reading](std::string_view piece) {
                if (!reading.feed(piece)) throw PlainRefusal{};
            });
            if (reading.finish()) {
                state = plain_state;
                return;
            }
        } catch (...) {
            // A refusal, or a failure that expat meets as well, where it meets it, in its words.
        }
        // The places given so far are not given again.
        sink.resume();
    }
    // The part is read again from its start (a second inflation of an archive's entry, which
    // keeps within the archive's budget: the manifest and two reads of the content part
    // inflate at most three times MAX_ENTRY_BYTES).
    OdsSheetWalker walker(sink, state, max_repeated_cells);
    XmlStreamParser parser(ODF_CONTENT_PART, walker);
    source([&parser](std::string_view piece) { parser.feed(piece); });
    parser.finish();
    walker.check_body_found();
}

}  // namespace

void add_ods_content(std::string_view part, std::span<const std::size_t> pieces, UnitSink& out, OdsReadState& state,
                     std::uint64_t max_repeated_cells, OdsContentReading how) {
    const ContentSource source = [part, pieces](const std::function<void(std::string_view)>& sink) {
        std::size_t at = 0;
        for (const std::size_t size : pieces) {
            if (at >= part.size()) break;
            const std::size_t piece = std::min(size, part.size() - at);
            sink(part.substr(at, piece));
            at += piece;
        }
        while (at < part.size()) {
            const std::size_t piece = std::min<std::size_t>(ZipArchive::CHUNK_BYTES, part.size() - at);
            sink(part.substr(at, piece));
            at += piece;
        }
    };
    read_content(source, out, state, max_repeated_cells, how);
}

void add_ods_sheets(const ZipArchive& archive, UnitSink& out, OdsReadState& state, std::uint64_t max_repeated_cells) {
    check_odf_content_part(archive);
    const ContentSource source = [&archive](const std::function<void(std::string_view)>& sink) {
        archive.read_chunks(ODF_CONTENT_PART, sink);
    };
    read_content(source, out, state, max_repeated_cells, OdsContentReading::plain_first);
}

}  // namespace quorvane
