// The ODS reader: a spreadsheet's sheets in order, their text cells and comments.
#include <exception>
#include <string>

#include "base/diagnostics.hpp"
#include "base/read_failure.hpp"
#include "search/odf/odf_package.hpp"
#include "search/ods/ods_reader.hpp"
#include "search/ods/ods_sheets.hpp"
#include "search/reader.hpp"
#include "search/zip/zip_archive.hpp"

namespace quorvane {

void extract_ods_within(const std::string& path, std::uint64_t max_repeated_cells, UnitSink& out) {
    read_odf_package(path, "read ODS", out, [&out, max_repeated_cells](const ZipArchive& archive) {
        OdsReadState state;
        try {
            add_ods_sheets(archive, out, state, max_repeated_cells);
        } catch (const std::exception& failure) {
            if (!state.sheet) throw;
            // The sheets before this one, and its cells before the failure, stand.
            const std::string sheet = "sheet " + quoted(*state.sheet);
            report_part_failure(out, sheet, failure);
            rethrow_within(failure, sheet + ": ");
        }
    });
}

void extract_ods(const std::string& path, UnitSink& out) { extract_ods_within(path, MAX_ODS_REPEATED_CELLS, out); }

}  // namespace quorvane
