// The DOCX reader: the main document's paragraphs in order, then the comments part as one place.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "base/diagnostics.hpp"
#include "search/docx/docx_paragraphs.hpp"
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
        extracted.add_valid_unit("コメント", comment_part_text(bytes));
    } catch (const std::exception& e) {
        // The paragraphs stand without the comments.
        report_part_failure(extracted, COMMENTS_PART, e);
    } catch (...) {
        report_part_failure(extracted, COMMENTS_PART, ProblemKind::damaged, "unknown failure");
    }
}

}  // namespace

void extract_docx(const std::string& path, UnitSink& extracted) {
    try {
        const ZipArchive archive(path);
        const std::string part = main_document_part(archive);
        // The paragraphs' texts come from the XML parser, which delivers whole, well-formed
        // UTF-8 characters only (it rejects a part that is not), so they need no check of their own.
        stream_docx_paragraphs(archive, part, [&extracted](std::size_t number, std::string_view text) {
            if (!text.empty()) extracted.add_valid_unit("行" + std::to_string(number), text);
        });
        add_comments(archive, extracted);
    } catch (const std::exception& e) {
        extracted.diagnose("read DOCX", path, e.what());
        extracted.report_problem(office_file_problem(path, e));
    } catch (...) {
        extracted.diagnose("read DOCX", path, "unknown failure");
        extracted.report_problem(ProblemKind::damaged, "unknown failure");
    }
}

}  // namespace quorvane
