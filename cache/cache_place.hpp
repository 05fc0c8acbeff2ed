// Where the extraction cache lives: the user's cache folder, and the database file in it.
#pragma once

#include <string>

namespace quorvane {

// The default cache folder: %LOCALAPPDATA%\quorvane on Windows; elsewhere
// $XDG_CACHE_HOME/quorvane, else $HOME/.cache/quorvane. Empty when the environment names none
// of them.
std::string default_cache_folder();

// The database file in the cache folder `folder`.
std::string cache_database_path(const std::string& folder);

}  // namespace quorvane
