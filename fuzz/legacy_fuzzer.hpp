// The libFuzzer entry points shared by the XLS, DOC and PPT targets (each defines its format).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/legacy_driver.hpp"
#include "fuzz/seeds.hpp"

namespace quorvane::fuzzing {

// One legacy format: its fixture folder, its extension and its reader.
struct LegacyFormat {
    const char* area;  // "xls", the folder under the fixtures
    const char* ext;   // ".xls"
    LegacyExtractor extract;
};

inline const LegacyTemplates& templates_of(const LegacyFormat& format) {
    static const LegacyTemplates templates =
        load_legacy_templates(std::filesystem::path(QUORVANE_FIXTURES) / format.area, format.ext);
    return templates;
}

// The fixtures whole, and each of their streams behind its slot number.
inline std::vector<std::string> legacy_seeds(const LegacyFormat& format) {
    std::vector<std::string> seeds = fixture_files(format.area, format.ext);
    const LegacyTemplates& templates = templates_of(format);
    for (std::size_t slot = 0; slot < templates.slots.size() && slot < 256; ++slot) {
        const auto [file, stream] = templates.slots[slot];
        seeds.push_back(std::string(1, static_cast<char>(slot)) + templates.files[file][stream].bytes);
    }
    return seeds;
}

inline void legacy_initialize(const LegacyFormat& format) {
    write_seeds_if_asked([&format] { return legacy_seeds(format); });
    (void)templates_of(format);
}

inline void legacy_test_one_input(const LegacyFormat& format, const std::uint8_t* data, std::size_t size) {
    static const ScratchDir scratch;
    run_legacy_input({data, size}, templates_of(format), scratch, format.ext, format.extract);
}

}  // namespace quorvane::fuzzing
