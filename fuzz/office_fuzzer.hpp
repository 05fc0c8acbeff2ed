// The libFuzzer entry points shared by the DOCX, XLSX and PPTX targets (each defines its format).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/office_driver.hpp"
#include "fuzz/seeds.hpp"

namespace quorvane::fuzzing {

// One Office format: its fixture folder, its extension and its reader.
struct OfficeFormat {
    const char* area;  // "docx", the folder under the fixtures
    const char* ext;   // ".docx"
    OfficeExtractor extract;
};

inline const OfficeTemplates& templates_of(const OfficeFormat& format) {
    static const OfficeTemplates templates =
        load_office_templates(std::filesystem::path(QUORVANE_FIXTURES) / format.area, format.ext);
    return templates;
}

// The fixtures whole, and each of their XML parts behind its slot number.
inline std::vector<std::string> office_seeds(const OfficeFormat& format) {
    std::vector<std::string> seeds = fixture_files(format.area, format.ext);
    // Files of the format that cannot be read, a password-protected one among them (an OLE2
    // compound file, not a ZIP archive).
    for (std::string& file : fixture_files("problems", format.ext)) seeds.push_back(std::move(file));
    const OfficeTemplates& templates = templates_of(format);
    for (std::size_t slot = 0; slot < templates.slots.size() && slot < 256; ++slot) {
        const auto [archive, entry] = templates.slots[slot];
        seeds.push_back(std::string(1, static_cast<char>(slot)) + templates.archives[archive][entry].second);
    }
    return seeds;
}

inline void office_initialize(const OfficeFormat& format) {
    write_seeds_if_asked([&format] { return office_seeds(format); });
    (void)templates_of(format);
}

// Runs one input. With $QUORVANE_FUZZ_EXPORT set, also writes the file the reader opened there
// (to turn a structure-aware finding into a regression fixture).
inline void office_test_one_input(const OfficeFormat& format, const std::uint8_t* data, std::size_t size) {
    static const ScratchDir scratch;
    static const char* const export_path = std::getenv("QUORVANE_FUZZ_EXPORT");
    if (export_path != nullptr && *export_path != '\0')
        write_office_input({data, size}, templates_of(format), export_path);
    run_office_input({data, size}, templates_of(format), scratch, format.ext, format.extract);
}

}  // namespace quorvane::fuzzing
