// The differential check of the ODS reader's two ways through a content part: the plain XML reader first, and expat
// alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/read_failure.hpp"
#include "fuzz/fuzz_support.hpp"
#include "search/match/unit_sink.hpp"
#include "search/ods/ods_sheets.hpp"
#include "search/zip/zip_archive.hpp"

namespace quorvane::fuzzing {

// Small, so that inputs reach the bound of repeated cells.
inline constexpr std::uint64_t ODS_PLAIN_MAX_REPEATED_CELLS = 500;

// Everything a reading of a content part gives: each call on its sink, the failure, the sheet
// it stopped in.
struct OdsContentOutcome {
    std::vector<std::string> calls;
    std::string failure;  // "" when none; else its kind and message
    std::optional<std::string> sheet;
    bool operator==(const OdsContentOutcome&) const = default;
};

class RecordingUnitSink final : public UnitSink {
public:
    std::vector<std::string> calls;
    void add_unit(std::string_view location, std::string_view text) override {
        calls.push_back("unit " + std::string(location) + '\0' + std::string(text));
    }
    void add_valid_unit(std::string_view location, std::string_view text) override {
        calls.push_back("valid " + std::string(location) + '\0' + std::string(text));
    }
    void add_count_only(std::string_view text) override { calls.push_back("count " + std::string(text)); }
};

// Reads the content part `part` as the ODS reader does, in the given way, fed in `pieces`.
inline OdsContentOutcome read_ods_content(std::string_view part, std::span<const std::size_t> pieces,
                                          OdsContentReading how) {
    RecordingUnitSink sink;
    OdsReadState state;
    OdsContentOutcome outcome;
    try {
        add_ods_content(part, pieces, sink, state, ODS_PLAIN_MAX_REPEATED_CELLS, how);
    } catch (const std::exception& failure) {
        outcome.failure = std::to_string(static_cast<int>(problem_kind_of(failure))) + " " + failure.what();
    }
    outcome.calls = std::move(sink.calls);
    outcome.sheet = state.sheet;
    return outcome;
}

// Runs one input: its first byte picks the size of the pieces expat is fed in (so that bounds
// checked piece by piece meet their pieces), the rest is the content part. Throws CheckFailure
// when the two ways differ in anything.
inline void run_ods_plain_input(std::span<const std::uint8_t> data) {
    if (data.empty()) return;
    const std::string_view part = as_text(data.subspan(1));
    const std::size_t piece = data[0] < 128 ? ZipArchive::CHUNK_BYTES : std::size_t{data[0]} * 4 + 1;
    const std::vector<std::size_t> pieces(part.size() / piece + 1, piece);
    const OdsContentOutcome plain = read_ods_content(part, pieces, OdsContentReading::plain_first);
    const OdsContentOutcome expat = read_ods_content(part, pieces, OdsContentReading::expat_only);
    check(plain.failure == expat.failure,
          "the plain reading failed otherwise: \"" + plain.failure + "\" against \"" + expat.failure + "\"");
    check(plain.calls == expat.calls, "the plain reading handed over other places (" +
                                          std::to_string(plain.calls.size()) + " against " +
                                          std::to_string(expat.calls.size()) + ")");
    check(plain.sheet == expat.sheet, "the plain reading stopped in another sheet");
}

// The seeds: the content part of each ODS fixture, behind a first byte for whole chunks.
inline std::vector<std::string> ods_plain_seeds(const std::filesystem::path& fixtures) {
    std::vector<std::string> seeds;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fixtures / "ods", error)) {
        if (entry.path().extension() != ".ods") continue;
        try {
            const ZipArchive archive(entry.path().string());
            seeds.push_back('\0' + archive.read("content.xml"));
        } catch (const std::exception&) {
            // Not a package: no seed.
        }
    }
    return seeds;
}

}  // namespace quorvane::fuzzing
