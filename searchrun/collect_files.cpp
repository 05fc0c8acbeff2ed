// The directory walk that collects the target files, depth first, in listing order.
#include "searchrun/collect_files.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "search/file_formats.hpp"

namespace quorvane {

namespace {

// The text of a listing failure: "the folder does not exist", "not a folder", or the cause.
std::string folder_failure_text(int error_number) {
    if (error_number == ENOENT) return "the folder does not exist";
    if (error_number == ENOTDIR) return "not a folder";
    return std::string("cannot list the folder: ") + std::strerror(error_number);
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

enum class EntryKind { File, Folder, Skip };

EntryKind kind_of(const std::string& path, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR:
            return EntryKind::Folder;
        case DT_LNK: {
            // A link to a folder is neither followed nor collected; a link to anything else
            // (or a dangling one) is a file entry like any other.
            struct stat target {};
            if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return EntryKind::Skip;
            return EntryKind::File;
        }
        case DT_UNKNOWN: {
            struct stat info {};
            if (::lstat(path.c_str(), &info) != 0) return EntryKind::File;
            if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
            if (S_ISLNK(info.st_mode)) {
                struct stat target {};
                if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return EntryKind::Skip;
            }
            return EntryKind::File;
        }
        default:
            return EntryKind::File;
    }
}

// The folder's last component ("b" for "/a/b/"); "/" for the root.
std::string folder_name(std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    const std::size_t slash = folder.find_last_of('/');
    if (slash == std::string_view::npos || folder.size() == 1) return std::string(folder);
    return std::string(folder.substr(slash + 1));
}

}  // namespace

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::vector<std::string> collect_files(const std::vector<std::string>& folders) {
    std::vector<ProblemRow> ignored;
    return collect_files(folders, ignored);
}

std::vector<std::string> collect_files(const std::vector<std::string>& folders, std::vector<ProblemRow>& problems,
                                       const FormatSet& formats) {
    std::vector<std::string> files;
    for (const std::string& root : folders) {
        // An explicit stack instead of recursion: a very deep tree cannot exhaust the stack.
        std::vector<std::string> pending{root};
        while (!pending.empty()) {
            const std::string folder = std::move(pending.back());
            pending.pop_back();
            const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
            if (!dir) {
                // Cannot be listed: skipped, and noted.
                const int error_number = errno;
                problems.push_back(ProblemRow{folder_name(folder), ProblemKind::unreadable,
                                              folder_failure_text(error_number), folder});
                continue;
            }
            std::vector<std::string> subfolders;
            while (const dirent* entry = ::readdir(dir.get())) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..") continue;
                std::string path = join_path(folder, name);
                switch (kind_of(path, *entry)) {
                    case EntryKind::Folder:
                        subfolders.push_back(std::move(path));
                        break;
                    case EntryKind::File:
                        if (formats.count(file_extension(name)) != 0) files.push_back(std::move(path));
                        break;
                    case EntryKind::Skip:
                        break;
                }
            }
            // Pushed in reverse so that the first subfolder is walked first.
            pending.insert(pending.end(), std::make_move_iterator(subfolders.rbegin()),
                           std::make_move_iterator(subfolders.rend()));
        }
    }
    return files;
}

}  // namespace quorvane
