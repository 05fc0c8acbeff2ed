// The directory walk that collects the target files, depth first, in listing order.
#include "searchrun/collect_files.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "search/search_file.hpp"

namespace quorvane {

namespace {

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

}  // namespace

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::vector<std::string> collect_files(const std::vector<std::string>& folders) {
    const std::set<std::string>& exts = target_exts();
    std::vector<std::string> files;
    for (const std::string& root : folders) {
        // An explicit stack instead of recursion: a very deep tree cannot exhaust the stack.
        std::vector<std::string> pending{root};
        while (!pending.empty()) {
            const std::string folder = std::move(pending.back());
            pending.pop_back();
            const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
            if (!dir) continue;  // cannot be listed: skipped silently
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
                        if (exts.count(file_extension(name)) != 0) files.push_back(std::move(path));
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
