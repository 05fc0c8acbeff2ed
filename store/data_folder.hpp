// Where the program keeps its per-user files.
#pragma once

#include <string>

namespace quorvane {

// The data folder: the base folder ($APPDATA when set and not empty, else the user's home
// folder) joined with "Ostrivel" and "Lumikar". Creates it with its parents at every call, so
// that the files' readers and writers always find it. Returns its path; throws
// std::runtime_error with the cause when there is no home folder or the folder cannot be created.
std::string get_appdata_dir();

}  // namespace quorvane
