// Collection of the target files under the user's folders.
#pragma once

#include <string>
#include <vector>

#include "search/file_formats.hpp"
#include "searchrun/result_row.hpp"

namespace quorvane {

// Joins a folder and a name with one "/", never doubling a separator the folder ends with.
std::string join_path(const std::string& folder, const std::string& name);

// The target files under `folders`, in list order: each folder's own files in the file
// system's listing order, then each subfolder's whole tree in listing order. Links to
// folders inside a tree are neither followed nor collected (a folder given directly is
// walked even when it is a link). Folders that cannot be listed are skipped. A file
// under two given folders is listed twice.
std::vector<std::string> collect_files(const std::vector<std::string>& folders);

// As above, and appends to `problems` one entry (unreadable) for each folder that could not be
// listed, a given folder or one inside a tree, in the order of the walk. The target files are
// those whose extension is in `formats` (the default choice unless another is given).
std::vector<std::string> collect_files(const std::vector<std::string>& folders, std::vector<ProblemRow>& problems,
                                       const FormatSet& formats = target_exts());

}  // namespace quorvane
