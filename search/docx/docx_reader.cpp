// The DOCX reader: the main document's paragraphs in order, then the comments part as one place.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.hpp"
#include "search/docx/docx_paragraphs.hpp"
#include "search/docx/docx_reader.hpp"
#include "search/match/match_types.hpp"
#include "search/match/place_labels.hpp"
#include "search/ooxml/comment_part.hpp"
#include "search/ooxml/encrypted_package.hpp"
#include "search/ooxml/relationships.hpp"
#include "search/reader.hpp"
#include "search/zip/zip_archive.hpp"

namespace quorvane {

namespace {

constexpr std::string_view DEFAULT_DOCUMENT_PART = "word/document.xml";

// The comments part is looked up by this exact name (letter case included) and nothing else.
constexpr std::string_view COMMENTS_PART = "word/comments.xml";

// The main document part named by the package relationships, else the usual name. A package
// relationships part that is missing, damaged or names no existing part falls back quietly:
// the usual name is what nearly every producer writes.
std::string main_document_part(const ZipArchive& archive) {
    try {
        return main_part_name(archive, DEFAULT_DOCUMENT_PART,
                              [&archive](const std::string& part) { return archive.find(part).has_value(); });
    } catch (const std::exception&) {
        // Fall back to the usual name below.
    }
    return std::string(DEFAULT_DOCUMENT_PART);
}

// Adds the comments part as one place "コメント" (its tag-free text, comment_part_text). A
// failure here only means that the comments are not searched: no diagnostic, but the file
// counts as read in part.
void add_comments(const ZipArchive& archive, UnitSink& extracted) noexcept {
    try {
        const std::vector<std::string>& names = archive.entry_names();
        if (std::find(names.begin(), names.end(), COMMENTS_PART) == names.end()) return;
        const std::string bytes = archive.read(COMMENTS_PART);  // an exact name is found first
        extracted.add_valid_unit(place_label::COMMENTS, comment_part_text(bytes));
    } catch (const std::exception& e) {
        // The paragraphs stand without the comments.
        report_part_failure(extracted, COMMENTS_PART, e);
    } catch (...) {
        report_part_failure(extracted, COMMENTS_PART, ProblemKind::damaged, "unknown failure");
    }
}

}  // namespace

void extract_docx(const std::string& path, UnitSink& extracted) {
    read_guarded(
        path, "read DOCX", extracted,
        [&] {
            const ZipArchive archive(path);
            const std::string part = main_document_part(archive);
            // The paragraphs' texts come from the XML parser, which delivers whole, well-formed
            // UTF-8 characters only (it rejects a part that is not), so they need no check of their own.
            stream_docx_paragraphs(archive, part, [&extracted](std::size_t number, std::string_view text) {
                if (!text.empty()) extracted.add_valid_unit(line_label(static_cast<std::int64_t>(number)), text);
            });
            add_comments(archive, extracted);
        },
        office_file_problem);
}

}  // namespace quorvane
