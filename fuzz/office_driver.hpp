// One fuzz input through an Office reader: as a whole archive, or as one XML part of a valid one.
#pragma once

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "search/zip/zip_archive.hpp"
#include "tests/support/reader_entry_points.hpp"

namespace quorvane::fuzzing {

using ArchiveEntries = std::vector<std::pair<std::string, std::string>>;  // name, bytes

// The valid archives whose XML parts the structure-aware inputs replace. A slot is one XML
// part (".xml" or ".rels") of one archive; slots are numbered in file-name order, then in
// archive order.
struct OfficeTemplates {
    std::vector<ArchiveEntries> archives;
    std::vector<std::pair<std::size_t, std::size_t>> slots;  // archive, entry
};

inline bool is_xml_part_name(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.ends_with(".xml") || lower.ends_with(".rels");
}

// Reads every archive with extension `ext` (e.g. ".docx") in `folder`, entries in archive order.
inline OfficeTemplates load_office_templates(const std::filesystem::path& folder, std::string_view ext) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ext) files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    OfficeTemplates templates;
    for (const std::filesystem::path& file : files) {
        const ZipArchive archive(file.string());
        ArchiveEntries entries;
        for (const std::string& name : archive.entry_names()) {
            if (is_xml_part_name(name)) templates.slots.emplace_back(templates.archives.size(), entries.size());
            entries.emplace_back(name, archive.read(name));
        }
        templates.archives.push_back(std::move(entries));
    }
    return templates;
}

// Writes `entries` as a ZIP archive at `path`, every entry stored uncompressed. Throws
// std::runtime_error on failure.
inline void write_archive(const std::string& path, const ArchiveEntries& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("cannot create " + path);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = source == nullptr ? -1 : zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
        if (index < 0) {
            if (source != nullptr) zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name + " to " + path);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write " + path);
    }
}

// True when the input is taken as a whole archive: it starts as a ZIP file does, or there is
// no template to put it into.
inline bool is_whole_archive(std::span<const std::uint8_t> data, const OfficeTemplates& templates) {
    return templates.slots.empty() || (data.size() >= 2 && data[0] == 'P' && data[1] == 'K');
}

// Writes the file that the reader opens for `data` at `path`: the input itself when it is a
// whole archive, else a template archive whose slot data[0] holds the rest of the input.
inline void write_office_input(std::span<const std::uint8_t> data, const OfficeTemplates& templates,
                               const std::string& path) {
    if (is_whole_archive(data, templates)) {
        write_bytes(path, as_text(data));
        return;
    }
    const std::size_t selector = data.empty() ? 0 : data[0];
    const auto [archive_index, entry_index] = templates.slots[selector % templates.slots.size()];
    ArchiveEntries entries = templates.archives[archive_index];
    entries[entry_index].second = std::string(as_text(data.empty() ? data : data.subspan(1)));
    write_archive(path, entries);
}

using OfficeExtractor = ExtractedText (*)(const std::string& path);

// Builds the file for `data`, reads it with `extract` and checks the result.
inline void run_office_input(std::span<const std::uint8_t> data, const OfficeTemplates& templates,
                             const ScratchDir& scratch, std::string_view ext, OfficeExtractor extract) {
    const std::string path = scratch.file("input" + std::string(ext));
    write_office_input(data, templates, path);
    const ExtractedText extracted = extract(path);
    check(!extracted.is_lines(), "an Office file read as plain text");
    check_extracted(extracted, extracted.unit_count() > 0 ? keyword_from(extracted.unit_text(0), 7) : std::string());
}

}  // namespace quorvane::fuzzing
