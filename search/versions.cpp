// The program's version from the generated header and the libraries' versions from their wrappers.
#include "search/versions.hpp"

#include "program_version.hpp"
#include "search/library_versions.hpp"

namespace quorvane {

std::string_view program_version() { return PROGRAM_VERSION_TEXT; }

std::vector<ComponentVersion> engine_library_versions() {
    return {{"MuPDF", mupdf_version()}, {"libzip", libzip_version()}, {"expat", expat_version()}};
}

std::string version_lines(const std::vector<ComponentVersion>& components) {
    std::string lines;
    for (const ComponentVersion& component : components) lines += component.name + " " + component.version + "\n";
    return lines;
}

}  // namespace quorvane
