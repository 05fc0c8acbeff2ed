// One fuzz input through a legacy Office reader (a whole compound file, or one stream of a
// fixture replaced), and through the compound file layer alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8_validation.hpp"
#include "fuzz/fuzz_support.hpp"
#include "search/ole2/compound_file.hpp"
#include "tests/support/ole2_builder.hpp"
#include "tests/support/reader_entry_points.hpp"

namespace quorvane::fuzzing {

// The fixtures whose streams the structure-aware inputs replace. A slot is one stream of one
// file; slots are numbered in file-name order, then in directory order. Streams inside
// storages and property sets are left out (the rebuilt file holds the root's streams only).
struct LegacyTemplates {
    std::vector<std::vector<testing::Ole2Stream>> files;
    std::vector<std::pair<std::size_t, std::size_t>> slots;  // file, stream
};

inline LegacyTemplates load_legacy_templates(const std::filesystem::path& folder, std::string_view ext) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ext) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    LegacyTemplates templates;
    for (const std::filesystem::path& path : paths) {
        const CompoundFile file(path.string());
        std::vector<testing::Ole2Stream> streams;
        for (const std::string& name : file.stream_paths()) {
            // Property sets and OLE metadata ("\x05SummaryInformation", "\x01CompObj") are read by
            // no reader; a thumbnail there would only make every input larger.
            if (name.find('/') != std::string::npos || name.starts_with('\x01') || name.starts_with('\x05')) continue;
            templates.slots.emplace_back(templates.files.size(), streams.size());
            streams.push_back({name, file.read(name)});
        }
        templates.files.push_back(std::move(streams));
    }
    return templates;
}

inline bool is_compound_file(std::span<const std::uint8_t> data) {
    static constexpr std::uint8_t MAGIC[] = {0xD0, 0xCF, 0x11, 0xE0};
    return data.size() >= 4 && std::equal(std::begin(MAGIC), std::end(MAGIC), data.begin());
}

// Writes the file that the reader opens for `data` at `path`: the input itself when it is a
// compound file (or there is no template), else a template whose stream data[0] holds the rest.
inline void write_legacy_input(std::span<const std::uint8_t> data, const LegacyTemplates& templates,
                               const std::string& path) {
    if (templates.slots.empty() || is_compound_file(data)) {
        write_bytes(path, as_text(data));
        return;
    }
    const std::size_t selector = data.empty() ? 0 : data[0];
    const auto [file, stream] = templates.slots[selector % templates.slots.size()];
    std::vector<testing::Ole2Stream> streams = templates.files[file];
    streams[stream].bytes = std::string(as_text(data.empty() ? data : data.subspan(1)));
    write_bytes(path, testing::build_compound_file(streams));
}

using LegacyExtractor = ExtractedText (*)(const std::string& path);

// Builds the file for `data`, reads it with `extract` and checks the result.
inline void run_legacy_input(std::span<const std::uint8_t> data, const LegacyTemplates& templates,
                             const ScratchDir& scratch, std::string_view ext, LegacyExtractor extract) {
    const std::string path = scratch.file("input" + std::string(ext));
    write_legacy_input(data, templates, path);
    const ExtractedText extracted = extract(path);
    check(!extracted.is_lines(), "a legacy Office file read as plain text");
    check_extracted(extracted, extracted.unit_count() > 0 ? keyword_from(extracted.unit_text(0), 7) : std::string());
}

// The container alone: the input as a compound file in memory, every stream read within
// 16 MiB. ReadFailure is the one exception allowed out of it.
inline void run_ole2_input(std::span<const std::uint8_t> data) {
    try {
        const CompoundFile file = CompoundFile::from_bytes(std::string(as_text(data)));
        for (const std::string& path : file.stream_paths()) {
            check(is_valid_utf8(path), "a stream path that is not UTF-8");
            check(file.has_stream(path), "a listed stream that is not found");
            try {
                const std::string bytes = file.read(path, std::uint64_t{16} << 20);
                check(bytes.size() <= (std::uint64_t{16} << 20), "a stream read past its bound");
            } catch (const ReadFailure&) {
                // A damaged stream is the file's problem, not a finding.
            }
        }
    } catch (const ReadFailure&) {
        // Not a sound compound file.
    }
}

}  // namespace quorvane::fuzzing
