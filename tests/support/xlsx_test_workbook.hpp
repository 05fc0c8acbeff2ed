// Tiny workbooks built in the tests, for structures a spreadsheet program will not write.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane::testing {

// Default namespace of the workbook, worksheet, comments and shared string roots, so the XML
// fragments a caller passes in can name their elements without a prefix.
inline constexpr std::string_view SPREADSHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: bound to the "r" prefix for a sheet's r:id, and, with "/" and a last segment such
// as "comments" added, as a relationship's type.
inline constexpr std::string_view RELATIONSHIP_NS =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One sheet of a built workbook.
struct SheetSpec {
    // Goes into an attribute as it stands, so a caller must write "&", "<" and quotes as XML
    // entities.
    std::string name;
    std::string rows = {};           // the content of <sheetData>
    std::string comments = {};       // the content of <commentList>; none when empty
    // Changes the relationship alone: with another value the part still lies under xl/worksheets/
    // and still has a <worksheet> root.
    std::string type = "worksheet";  // the relationship type's last segment
};

// `target` is resolved from the folder of the part that owns the relationship:
// "worksheets/sheet1.xml" from xl/, but "../comments1.xml" from xl/worksheets/. Nothing is
// escaped.
inline std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(RELATIONSHIP_NS) + "/" +
           std::string(type) + "\" Target=\"" + std::string(target) + "\"/>";
}

inline std::string relationships(const std::string& content) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + content +
           "</Relationships>";
}

// The archive entries of a workbook with the given sheets and shared string items (<si>...).
inline std::vector<ZipEntry> workbook_entries(const std::vector<SheetSpec>& sheets, const std::string& strings = "") {
    std::vector<ZipEntry> entries;
    entries.push_back({"_rels/.rels", relationships(relationship("rId1", "officeDocument", "xl/workbook.xml"))});
    std::string sheet_list;
    std::string workbook_rels;
    // One number ties a sheet's pieces together: index 0 gives sheetId 1, rId1, sheet1.xml and, if
    // it has comments, comments1.xml.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const SheetSpec& sheet = sheets[i];
        sheet_list += "<sheet name=\"" + sheet.name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        workbook_rels += relationship("rId" + n, sheet.type, "worksheets/sheet" + n + ".xml");
        entries.push_back({"xl/worksheets/sheet" + n + ".xml", "<worksheet xmlns=\"" + std::string(SPREADSHEET_NS) +
                                                                   "\"><sheetData>" + sheet.rows +
                                                                   "</sheetData></worksheet>"});
        // A sheet without comments gets neither a comments part nor a relationships part.
        if (!sheet.comments.empty()) {
            // "rId1" can recur for every sheet, as an id need only be unique within its own .rels
            // part.
            entries.push_back({"xl/worksheets/_rels/sheet" + n + ".xml.rels",
                               relationships(relationship("rId1", "comments", "../comments" + n + ".xml"))});
            entries.push_back({"xl/comments" + n + ".xml", "<comments xmlns=\"" + std::string(SPREADSHEET_NS) +
                                                               "\"><authors><author>Author Name</author></authors>"
                                                               "<commentList>" +
                                                               sheet.comments + "</commentList></comments>"});
        }
    }
    // The id "rIdS" cannot clash with the sheets' ids, which end in a number.
    if (!strings.empty()) {
        workbook_rels += relationship("rIdS", "sharedStrings", "sharedStrings.xml");
        entries.push_back(
            {"xl/sharedStrings.xml", "<sst xmlns=\"" + std::string(SPREADSHEET_NS) + "\">" + strings + "</sst>"});
    }
    // Comes after the loop, since the sheet list and the relationships are complete only then; the
    // order of the entries is not the order in which the parts refer to each other.
    entries.push_back({"xl/workbook.xml", "<workbook xmlns=\"" + std::string(SPREADSHEET_NS) + "\" xmlns:r=\"" +
                                              std::string(RELATIONSHIP_NS) + "\"><sheets>" + sheet_list +
                                              "</sheets></workbook>"});
    entries.push_back({"xl/_rels/workbook.xml.rels", relationships(workbook_rels)});
    return entries;
}

// An inline string cell.
inline std::string text_cell(std::string_view ref, std::string_view text) {
    // The text sits in the cell itself, so such a cell works without any shared strings. It is
    // inserted unescaped, which also lets a test put markup there.
    return "<c r=\"" + std::string(ref) + "\" t=\"inlineStr\"><is><t>" + std::string(text) + "</t></is></c>";
}

// A comment on a cell, its text in one run.
inline std::string comment(std::string_view ref, std::string_view text) {
    // Author 0 is the single author that workbook_entries puts in each comments part.
    return "<comment ref=\"" + std::string(ref) + "\" authorId=\"0\"><text><r><t>" + std::string(text) +
           "</t></r></text></comment>";
}

// What a search gave, with everything written to standard error meanwhile.
struct Searched {
    FileMatches matches;
    std::string diagnostics;
};

// GoogleTest allows one capture of standard error at a time, so this must not be called while
// another is active.
inline Searched search_xlsx_capturing(const std::string& path, std::string_view keyword) {
    ::testing::internal::CaptureStderr();
    // The search has to finish before the captured text is fetched, as fetching it ends the
    // capture.
    FileMatches matches = search_in_xlsx(path, keyword);
    return {std::move(matches), ::testing::internal::GetCapturedStderr()};
}

}  // namespace quorvane::testing
