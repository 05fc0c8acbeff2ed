// The XLSX reader: a workbook's worksheets in workbook order, their text cells and comments.
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/diagnostics.hpp"
#include "base/read_failure.hpp"
#include "search/ooxml/encrypted_package.hpp"
#include "search/ooxml/relationships.hpp"
#include "search/reader.hpp"
#include "search/xlsx/xlsx_reader.hpp"
#include "search/xlsx/xlsx_sheet.hpp"
#include "search/xlsx/xlsx_strings.hpp"
#include "search/xml/xml_part.hpp"
#include "search/zip/zip_archive.hpp"

namespace quorvane {

namespace {

constexpr std::string_view DEFAULT_WORKBOOK_PART = "xl/workbook.xml";
constexpr std::string_view DEFAULT_SHARED_STRINGS_PART = "xl/sharedStrings.xml";

bool has_type(const Relationship& relationship, std::string_view type_suffix) {
    const std::string_view type = relationship.type;
    return type.size() > type_suffix.size() && type.substr(type.size() - type_suffix.size()) == type_suffix &&
           type[type.size() - type_suffix.size() - 1] == '/';
}

SharedStrings read_shared_strings(const ZipArchive& archive, const Relationships& workbook_relationships) {
    for (const Relationship* relationship : workbook_relationships.of_type("sharedStrings")) {
        if (relationship->target_part.empty()) continue;
        return SharedStrings::read(archive, relationship->target_part);
    }
    // Some writers leave the relationship out; the table then sits at its usual place.
    if (archive.find(DEFAULT_SHARED_STRINGS_PART)) return SharedStrings::read(archive, DEFAULT_SHARED_STRINGS_PART);
    return {};
}

// Keeps every sheet and comments part to one reading. No producer lets two sheets share a
// part; a file that does would otherwise have one part parsed again for each sheet naming it.
class PartClaims {
public:
    explicit PartClaims(const ZipArchive& archive) : archive_(archive) {}

    // Throws std::runtime_error when `part` was claimed before.
    void claim(const std::string& part) {
        const std::optional<std::uint64_t> index = archive_.find(part);
        if (index && !claimed_.insert(*index).second)
            throw std::runtime_error(part + " belongs to an earlier sheet as well");
    }

private:
    const ZipArchive& archive_;
    std::set<std::uint64_t> claimed_;
};

// The sheet's comments from its legacy comments parts, in reading order.
std::vector<CellComment> read_comments(const ZipArchive& archive, const std::string& sheet_part, PartClaims& claims) {
    std::vector<CellComment> comments;
    const Relationships relationships = Relationships::read_for(archive, sheet_part);
    for (const Relationship* relationship : relationships.of_type("comments")) {
        if (relationship->target_part.empty()) continue;
        claims.claim(relationship->target_part);
        std::vector<CellComment> part = read_comments_part(archive, relationship->target_part);
        comments.insert(comments.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    order_and_keep_last(comments);
    return comments;
}

void read_worksheet(const ZipArchive& archive, const std::string& sheet_part, std::string_view title,
                    const SharedStrings& strings, PartClaims& claims, UnitSink& out) {
    claims.claim(sheet_part);
    const std::vector<CellComment> comments = read_comments(archive, sheet_part, claims);
    add_worksheet_units(archive, sheet_part, title, strings, comments, out);
}

void read_workbook(const std::string& path, UnitSink& out) {
    const ZipArchive archive(path);
    const std::string workbook_part = main_part_name(archive, DEFAULT_WORKBOOK_PART);
    const pugi::xml_document workbook = [&] {
        const std::optional<std::string> bytes = archive.read_if_present(workbook_part);
        if (!bytes) throw std::runtime_error("not a workbook: the archive has no " + workbook_part);
        return parse_xml_part(*bytes, workbook_part);
    }();
    if (local_name(workbook.document_element()) != "workbook")
        throw std::runtime_error("not a workbook: " + workbook_part + " holds no workbook");

    const Relationships relationships = Relationships::read_for(archive, workbook_part);
    const SharedStrings strings = read_shared_strings(archive, relationships);
    PartClaims claims(archive);

    const pugi::xml_node sheets = child_named(workbook.document_element(), "sheets");
    for (pugi::xml_node sheet = sheets.first_child(); sheet; sheet = sheet.next_sibling()) {
        if (sheet.type() != pugi::node_element || local_name(sheet) != "sheet") continue;
        const std::string_view title = attribute_value(sheet, "name");
        try {
            const std::string_view id = attribute_value(sheet, "id");
            const Relationship* relationship = relationships.find(id);
            if (relationship == nullptr) throw std::runtime_error("no relationship " + quoted(id));
            // Only worksheets are read: chart and dialog sheets hold no cells, and macro sheets
            // hold macro formulas, which are never searched.
            if (!has_type(*relationship, "worksheet")) continue;
            if (relationship->target_part.empty()) throw std::runtime_error("the sheet's part lies outside the file");
            read_worksheet(archive, relationship->target_part, title, strings, claims, out);
        } catch (const std::exception& failure) {
            // The sheets before this one stand: the workbook was read in part.
            const std::string sheet = "sheet " + quoted(title);
            report_part_failure(out, sheet, failure);
            rethrow_within(failure, sheet + ": ");
        }
    }
}

}  // namespace

void extract_xlsx(const std::string& path, UnitSink& out) {
    read_guarded(
        path, "read XLSX", out, [&] { read_workbook(path, out); }, office_file_problem);
}

}  // namespace quorvane
