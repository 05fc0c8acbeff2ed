// The per-user data folder.
#include "store/data_folder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quorvane {

namespace {

std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    // No HOME: the account's home folder from the user database.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    throw std::runtime_error("no home folder");
}

}  // namespace

std::string get_appdata_dir() {
    const char* appdata = std::getenv("APPDATA");
    const std::string base = (appdata != nullptr && *appdata != '\0') ? std::string(appdata) : home_folder();
    const std::string folder = (std::filesystem::path(base) / "Ostrivel" / "Lumikar").string();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw std::runtime_error("cannot create the data folder " + folder + ": " + error.message());
    // create_directories reports no error when something other than a folder stands at the path.
    if (!std::filesystem::is_directory(folder, error)) {
        throw std::runtime_error("the data folder " + folder + " is not a folder");
    }
    return folder;
}

}  // namespace quorvane
