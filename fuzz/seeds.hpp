// Seed corpora: each fuzz target writes its own seeds when asked, from the test fixtures.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.hpp"

namespace quorvane::fuzzing {

// The bytes of every file with extension `ext` in the fixture folder `area`, in name order.
inline std::vector<std::string> fixture_files(std::string_view area, std::string_view ext) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(QUORVANE_FIXTURES) / area, error))
        if (entry.path().extension() == ext) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> files;
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

// When $QUORVANE_FUZZ_SEEDS names a folder, writes `make()`'s seeds there as seed-1, seed-2...
// and ends the process; otherwise does nothing. fuzz/run.sh calls each target this way once
// to prepare its corpus.
template <typename MakeSeeds>
void write_seeds_if_asked(MakeSeeds make) {
    const char* folder = std::getenv("QUORVANE_FUZZ_SEEDS");
    if (folder == nullptr || *folder == '\0') return;
    std::filesystem::create_directories(folder);
    int number = 0;
    for (const std::string& seed : make())
        write_bytes((std::filesystem::path(folder) / ("seed-" + std::to_string(++number))).string(), seed);
    std::printf("%d seeds written to %s\n", number, folder);
    std::exit(0);
}

}  // namespace quorvane::fuzzing
