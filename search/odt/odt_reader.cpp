// The ODT reader: the body's paragraphs in order, then the comments as one place.
#include <string>
#include <string_view>

#include "search/match/match_types.hpp"
#include "search/match/place_labels.hpp"
#include "search/odf/odf_package.hpp"
#include "search/odt/odt_paragraphs.hpp"
#include "search/odt/odt_reader.hpp"
#include "search/reader.hpp"
#include "search/zip/zip_archive.hpp"

namespace quorvane {

void extract_odt(const std::string& path, UnitSink& out) {
    read_odf_package(path, "read ODT", out, [&out](const ZipArchive& archive) {
        // The texts come from the XML parser, which delivers well-formed UTF-8 only.
        const std::string comments = stream_odt_paragraphs(archive, [&out](std::size_t number, std::string_view text) {
            if (!text.empty()) out.add_valid_unit(line_label(static_cast<std::int64_t>(number)), text);
        });
        if (!comments.empty()) out.add_valid_unit(place_label::COMMENTS, comments);
    });
}

}  // namespace quorvane
