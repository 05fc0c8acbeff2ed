// The ODP reader: slide shapes and notes in presentation order, then the slides' comments.
#include <string>
#include <vector>

#include "search/match/place_labels.hpp"
#include "search/odf/odf_package.hpp"
#include "search/odp/odp_reader.hpp"
#include "search/odp/odp_slides.hpp"
#include "search/reader.hpp"
#include "search/zip/zip_archive.hpp"

namespace quorvane {

void extract_odp(const std::string& path, UnitSink& out) {
    read_odf_package(path, "read ODP", out, [&out](const ZipArchive& archive) {
        for (const std::string& comments : add_odp_slides(archive, out))
            out.add_valid_unit(place_label::COMMENTS, comments);
    });
}

}  // namespace quorvane
