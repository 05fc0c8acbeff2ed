// The XLS reader: an Excel 97-2003 (BIFF8) workbook's worksheets in order, their text cells and comments.
#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/diagnostics.hpp"
#include "base/read_failure.hpp"
#include "search/ole2/compound_file.hpp"
#include "search/reader.hpp"
#include "search/xls/biff_records.hpp"
#include "search/xls/xls_reader.hpp"
#include "search/xls/xls_sheet.hpp"

namespace quorvane {

namespace {

// Opens the compound file, walks the records at the start of its Workbook stream to gather the
// sheet list and the shared strings, then hands each worksheet to add_xls_sheet_units. The globals
// come first because a sheet's cells refer to shared strings by index. All the sheets draw on one
// byte budget, and a failure inside a sheet is reported under that sheet's title before it travels
// on.
constexpr std::uint16_t BIFF8_VERSION = 0x0600;
constexpr std::uint16_t GLOBALS_SUBSTREAM = 0x0005;
constexpr std::uint8_t WORKSHEET = 0x00;

struct SheetEntry {
    std::uint32_t offset = 0;
    std::uint8_t kind = 0;
    std::string title;
};

struct Globals {
    std::vector<SheetEntry> sheets;
    XlsSharedStrings strings;
};

// The workbook globals: the sheet list in BOUNDSHEET order and the shared string table.
// Throws ReadFailure (password_protected) for an encrypted workbook.
Globals read_globals(std::string_view stream) {
    BiffRecords records(stream, 0);
    const std::optional<BiffRecord> bof = records.next();
    if (!bof || bof->type != biff::BOF) throw std::runtime_error("not a BIFF workbook: no BOF record");
    if (biff_u16(bof->data, 0) != BIFF8_VERSION || biff_u16(bof->data, 2) != GLOBALS_SUBSTREAM)
        throw std::runtime_error("not a BIFF8 workbook (Excel 97 or later)");
    Globals globals;
    bool has_strings = false;
    while (const std::optional<BiffRecord> record = records.next()) {
        // A workbook with no SST record returns an empty table, so a LABELSST cell in it fails the
        // walk's index check.
        if (record->type == biff::END_OF_FILE) return globals;
        if (record->type == biff::FILEPASS)
            throw ReadFailure(ProblemKind::password_protected, "the workbook is encrypted: protected by a password");
        if (record->type == biff::BOUNDSHEET) {
            // Bytes 0 to 3 hold the offset, byte 5 the kind, and the title starts at byte 6; with
            // fewer than 6 bytes, data[5] and substr(6) would run out of range.
            if (record->data.size() < 6) throw std::runtime_error("a BOUNDSHEET record is cut short");
            globals.sheets.push_back({biff_u32(record->data, 0), static_cast<std::uint8_t>(record->data[5]),
                                      short_unicode_string(record->data.substr(6))});
        } else if (record->type == biff::SST && !has_strings) {
            // The first SST record stands; a later one would replace the table the indexes refer
            // to.
            has_strings = true;
            globals.strings = XlsSharedStrings::read(records.with_continues(record->data));
        }
    }
    throw std::runtime_error("the workbook globals have no end");
}

void read_workbook(const std::string& path, UnitSink& out) {
    const CompoundFile file(path);
    const std::optional<std::string> stream = file.read_if_present("Workbook");
    if (!stream) {
        if (file.has_stream("Book")) throw std::runtime_error("an Excel 5.0/95 workbook (BIFF5), which is not read");
        throw std::runtime_error("not a workbook: the compound file has no Workbook stream");
    }
    const Globals globals = read_globals(*stream);
    std::set<std::uint32_t> offsets;
    // Each record a sheet's walk passes costs its data size plus 4, so a 10,000-byte stream allows
    // 20,000 bytes over all sheets together.
    std::uint64_t budget = 2 * std::uint64_t{stream->size()};
    for (const SheetEntry& sheet : globals.sheets) {
        // Only worksheets hold cells; chart, macro and module sheets are passed over.
        if (sheet.kind != WORKSHEET) continue;
        try {
            // Thrown inside the try, so a repeated offset is reported like any other damage to the
            // sheet. Skipped kinds never enter the set.
            if (!offsets.insert(sheet.offset).second)
                throw std::runtime_error("the sheet starts where an earlier sheet starts");
            add_xls_sheet_units(*stream, sheet.offset, sheet.title, globals.strings, budget, out);
        } catch (const std::exception& failure) {
            // The sheets before this one stand: the workbook was read in part.
            const std::string part = "sheet " + quoted(sheet.title);
            // add_xls_sheet_units adds what it read before rethrowing damage, so this sheet's
            // earlier places stand too.
            report_part_failure(out, part, failure);
            rethrow_within(failure, part + ": ");
        }
    }
}

}  // namespace

void extract_xls(const std::string& path, UnitSink& out) {
    read_guarded(path, "read XLS", out, [&] { read_workbook(path, out); });
}

}  // namespace quorvane
