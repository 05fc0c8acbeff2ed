// Test support for the storage tests: a temporary folder that APPDATA points at.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace quorvane::testing_support {

// Creates a fresh temporary folder, points APPDATA at it, and undoes both when destroyed.
class TempAppdata {
public:
    TempAppdata() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-store-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        if (const char* old = std::getenv("APPDATA")) old_appdata_ = old;
        ::setenv("APPDATA", root_.c_str(), 1);
    }
    ~TempAppdata() {
        if (old_appdata_) {
            ::setenv("APPDATA", old_appdata_->c_str(), 1);
        } else {
            ::unsetenv("APPDATA");
        }
        std::error_code ignored;
        std::filesystem::permissions(data_dir(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    TempAppdata(const TempAppdata&) = delete;
    TempAppdata& operator=(const TempAppdata&) = delete;

    const std::string& root() const { return root_; }
    std::string data_dir() const { return root_ + "/Ostrivel/Lumikar"; }
    std::string file(const std::string& name) const { return data_dir() + "/" + name; }

    // Writes `bytes` as the data folder's file `name`, creating the folder.
    void put(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories(data_dir());
        std::ofstream(file(name), std::ios::binary) << bytes;
    }

    // The bytes of the data folder's file `name`, or nothing when it does not exist.
    std::optional<std::string> read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // The number of entries in the data folder (to find stray temporary files).
    std::size_t entry_count() const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data_dir())) ++count;
        return count;
    }

private:
    std::string root_;
    std::optional<std::string> old_appdata_;
};

}  // namespace quorvane::testing_support
