// Shared pieces of the fuzz targets and of their regression test: scratch folders and result checks.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/unicode_text.hpp"
#include "search/match/extracted_text.hpp"
#include "search/match/match_options.hpp"
#include "search/match/match_types.hpp"
#include "search/match/snippet.hpp"

namespace quorvane::fuzzing {

// A broken invariant. The fuzz targets let it escape (libFuzzer then reports a crash with the
// input); the regression test reports it as a failure.
class CheckFailure : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

inline void check(bool condition, std::string_view what) {
    if (!condition) throw CheckFailure(std::string(what));
}

inline std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A fresh folder for the files that the readers open: under $QUORVANE_FUZZ_SCRATCH when set,
// else in memory (/dev/shm) where the machine has it; removed with its content when the object
// goes away.
class ScratchDir {
public:
    ScratchDir() {
        std::error_code error;
        std::filesystem::path base = "/dev/shm";
        if (const char* chosen = std::getenv("QUORVANE_FUZZ_SCRATCH"); chosen != nullptr && *chosen != '\0')
            base = chosen;
        else if (!std::filesystem::is_directory(base, error))
            base = std::filesystem::temp_directory_path();
        std::string pattern = (base / "quorvane-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Replaces the file at `path` with `bytes`. Throws std::runtime_error on failure.
inline void write_bytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Keywords tried on every extracted text: ASCII, Japanese, markup characters.
inline const std::vector<std::string>& fixed_keywords() {
    static const std::vector<std::string> keywords = {"a", "e", "1", "の", "会議", "テスト", "<", "&", "x000D"};
    return keywords;
}

// A keyword as a user could type it, cut from `text` at a place chosen by `seed`: valid UTF-8,
// no whitespace, at most four characters. Empty when that place holds only whitespace.
inline std::string keyword_from(std::string_view text, std::uint32_t seed) {
    if (text.empty()) return {};
    const std::size_t start = seed % text.size();
    const std::string piece = replace_invalid_utf8(text.substr(start, 16));
    const std::vector<std::string> words = split_at_whitespace(piece);
    if (words.empty()) return {};
    const std::string& word = words.front();
    std::size_t end = 0;
    for (int characters = 0; characters < 4 && end < word.size(); ++characters) {
        std::size_t length = 0;
        decode_utf8_at(word, end, length);
        end += length;
    }
    return word.substr(0, end);
}

// The number of characters (code points) of valid UTF-8 `text`.
inline std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// The records of a search under matching options: counts of at least 1 that add up to the
// total, valid UTF-8 labels and snippets.
inline void check_folded_matches(const FileMatches& matches) {
    std::int64_t sum = 0;
    for (const MatchRecord& record : matches.records) {
        check(record.count >= 1, "a folded record with a count below 1");
        check(is_valid_utf8(record.location) && is_valid_utf8(record.preview), "a folded record that is not UTF-8");
        sum += record.count;
    }
    check(sum == matches.total, "folded record counts that do not add up to the total");
}

// What every FileMatches must satisfy, whatever the file: counts of at least 1 that add up to
// the total, valid UTF-8 labels and snippets, each snippet holding the keyword and no longer
// than the keyword with the radius on both sides.
inline void check_matches(const FileMatches& matches, std::string_view keyword) {
    std::int64_t sum = 0;
    for (const MatchRecord& record : matches.records) {
        check(record.count >= 1, "a record with a count below 1");
        check(is_valid_utf8(record.location), "a location that is not valid UTF-8");
        check(is_valid_utf8(record.preview), "a snippet that is not valid UTF-8");
        if (!record.preview.empty()) {
            check(record.preview.find(keyword) != std::string::npos, "a snippet without the keyword");
            check(character_count(record.preview) <= character_count(keyword) + 2 * PREVIEW_RADIUS,
                  "a snippet longer than the radius allows");
        }
        sum += record.count;
    }
    check(sum == matches.total, "record counts that do not add up to the total");
    check(matches.records.empty() == (matches.total == 0), "records without a total or a total without records");
}

// Checks the extracted text itself and its matches for the fixed keywords and `extra_keyword`.
inline void check_extracted(const ExtractedText& extracted, std::string_view extra_keyword = {}) {
    if (extracted.is_lines()) {
        check(is_valid_utf8(extracted.lines_text()), "a plain text that is not valid UTF-8");
    } else {
        for (std::size_t i = 0; i < extracted.unit_count(); ++i) {
            check(is_valid_utf8(extracted.unit_location(i)), "a place label that is not valid UTF-8");
            check(is_valid_utf8(extracted.unit_text(i)), "a place text that is not valid UTF-8");
        }
    }
    for (const std::string& keyword : fixed_keywords()) check_matches(extracted.match(keyword), keyword);
    if (!extra_keyword.empty()) check_matches(extracted.match(extra_keyword), extra_keyword);
    check(extracted.match("").records.empty(), "an empty keyword that matches");

    // The same places under every matching option: the folded search's records hold together.
    constexpr MatchOptions ALL_OPTIONS{true, true, true};
    std::vector<std::string> keywords = fixed_keywords();
    if (!extra_keyword.empty()) keywords.emplace_back(extra_keyword);
    for (const FileMatches& matches : extracted.match_all(keywords, ALL_OPTIONS)) check_folded_matches(matches);
}

}  // namespace quorvane::fuzzing
