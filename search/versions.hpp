// The program's version and the versions of the libraries that shape its results.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// One named part of the program and its version.
struct ComponentVersion {
    std::string name;
    std::string version;
    bool operator==(const ComponentVersion&) const = default;
};

// The program's version, CMake's project version ("0.1.0").
std::string_view program_version();

// The libraries whose versions shape what a search finds, as they are linked or loaded:
// MuPDF, libzip and expat, in that order.
std::vector<ComponentVersion> engine_library_versions();

// One line "NAME VERSION" per component, each ended by a newline.
std::string version_lines(const std::vector<ComponentVersion>& components);

}  // namespace quorvane
