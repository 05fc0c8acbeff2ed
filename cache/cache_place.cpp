// The cache folder from the environment.
#include "cache/cache_place.hpp"

#include <cstdlib>
#include <filesystem>

namespace quorvane {

namespace {

// Builds the cache paths from environment variables alone, touching no file; an unset variable and
// an empty one both come back as an empty string, so callers test only for emptiness.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

std::string default_cache_folder() {
#ifdef _WIN32
    const std::string local = variable("LOCALAPPDATA");
    return local.empty() ? std::string() : (std::filesystem::path(local) / "quorvane").string();
#else
    // XDG: a relative XDG_CACHE_HOME is invalid and ignored.
    const std::string xdg = variable("XDG_CACHE_HOME");
    // The emptiness test must come first, since front() needs a character; "/var/c" gives
    // "/var/c/quorvane", while "c" falls through to HOME.
    if (!xdg.empty() && xdg.front() == '/') return (std::filesystem::path(xdg) / "quorvane").string();
    const std::string home = variable("HOME");
    if (home.empty()) return {};
    return (std::filesystem::path(home) / ".cache" / "quorvane").string();
#endif
}

std::string cache_database_path(const std::string& folder) {
    // An empty folder yields the bare file name, relative to the working directory.
    return (std::filesystem::path(folder) / "extracted-text.sqlite3").string();
}

}  // namespace quorvane
