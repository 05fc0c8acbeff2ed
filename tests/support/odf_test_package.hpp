// Tiny OpenDocument packages built in the tests, for structures an office program will not write.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/reader_entry_points.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane::testing {

// A content part ("content.xml") whose body element office:{kind} holds `content`, with the
// namespace prefixes LibreOffice writes.
inline std::string odf_content_xml(std::string_view kind, std::string_view content) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
                       R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
                       R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
                       R"( xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")"
                       R"( xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
                       R"( xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0")"
                       R"( xmlns:officeooo="http://openoffice.org/2009/office")"
                       R"( xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0")"
                       R"( xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:dc="http://purl.org/dc/elements/1.1/")"
                       R"( office:version="1.3"><office:automatic-styles/><office:body><office:)") +
           std::string(kind) + ">" + std::string(content) + "</office:" + std::string(kind) +
           "></office:body></office:document-content>";
}

inline std::string odf_mimetype(std::string_view kind) {
    if (kind == "spreadsheet") return "application/vnd.oasis.opendocument.spreadsheet";
    if (kind == "presentation") return "application/vnd.oasis.opendocument.presentation";
    return "application/vnd.oasis.opendocument.text";
}

// The entries of a package: the stored "mimetype" first, then `content` as "content.xml".
inline std::vector<ZipEntry> odf_entries(std::string_view kind, std::string content) {
    return {{"mimetype", odf_mimetype(kind), true}, {"content.xml", std::move(content)}};
}

// A manifest that lists the content part; with `encrypted`, with the encryption data that a
// package saved with a password gives it.
inline std::string odf_manifest(bool encrypted) {
    const std::string encryption =
        encrypted
            ? R"(<manifest:encryption-data manifest:checksum-type="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#sha256-1k")"
              R"( manifest:checksum="Zm9v"><manifest:algorithm manifest:algorithm-name="http://www.w3.org/2001/04/xmlenc#aes256-cbc")"
              R"( manifest:initialisation-vector="YmFy"/><manifest:start-key-generation manifest:start-key-generation-name="http://www.w3.org/2000/09/xmldsig#sha256")"
              R"( manifest:key-size="32"/><manifest:key-derivation manifest:key-derivation-name="PBKDF2" manifest:key-size="32")"
              R"( manifest:iteration-count="100000" manifest:salt="YmF6"/></manifest:encryption-data>)"
            : "";
    return R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">)"
           R"(<manifest:file-entry manifest:full-path="/" manifest:version="1.3" manifest:media-type="application/vnd.oasis.opendocument.text"/>)"
           R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml" manifest:size="1234">)" +
           encryption + "</manifest:file-entry></manifest:manifest>";
}

// Writes a package of the given kind whose body holds `content`.
inline void write_odf(const std::string& path, std::string_view kind, std::string_view content) {
    write_zip(path, odf_entries(kind, odf_content_xml(kind, content)));
}

// A search with what the reader wrote to standard error meanwhile, and the file's problem.
struct OdfSearched {
    FileMatches matches;
    std::string diagnostics;
    std::optional<ReadProblem> problem;
};

// Reads the file with `extract` (one of the kept-text entry points) and matches `keyword`.
inline OdfSearched search_odf_capturing(ExtractedText (*extract)(const std::string&), const std::string& path,
                                        std::string_view keyword) {
    ::testing::internal::CaptureStderr();
    ExtractedText text = extract(path);
    OdfSearched searched{text.match(keyword), ::testing::internal::GetCapturedStderr(), text.take_problem()};
    return searched;
}

// One place a reader gave: its location and text.
struct Place {
    std::string location;
    std::string text;
    bool operator==(const Place&) const = default;
};

inline void PrintTo(const Place& place, std::ostream* out) {
    *out << place.location << " " << ::testing::PrintToString(place.text);
}

// Every place of `text`, in order.
inline std::vector<Place> places_of(const ExtractedText& text) {
    std::vector<Place> places;
    for (std::size_t i = 0; i < text.unit_count(); ++i)
        places.push_back({std::string(text.unit_location(i)), std::string(text.unit_text(i))});
    return places;
}

// A row of a reader's rule table: the content of a package's body and the places it gives.
struct OdfCase {
    const char* name;
    std::string content;
    std::vector<Place> places;
};

inline void PrintTo(const OdfCase& c, std::ostream* out) { *out << c.name; }

inline std::string odf_case_name(const ::testing::TestParamInfo<OdfCase>& info) { return info.param.name; }

// Writes `c.content` as the body of a package of `kind` into a file named `file_name` and
// checks that `extract` gives exactly the case's places, silently and without a problem.
inline void expect_exact_places(const OdfCase& c, std::string_view kind, const char* file_name,
                                ExtractedText (*extract)(const std::string&)) {
    TempDir dir;
    const std::string path = dir.file(file_name);
    write_odf(path, kind, c.content);
    ::testing::internal::CaptureStderr();
    const ExtractedText text = extract(path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(places_of(text), c.places);
    EXPECT_FALSE(text.problem().has_value());
}

// Checks that `diagnostics` is one line, the reader's for `format` ("ODT") on `path`, naming
// `cause_part`.
inline void expect_one_diagnostic(std::string_view format, const std::string& diagnostics, const std::string& path,
                                  const std::string& cause_part) {
    EXPECT_EQ(diagnostics.rfind("quorvane: read " + std::string(format) + ": " + path + ": ", 0), 0u) << diagnostics;
    EXPECT_EQ(diagnostics.find('\n'), diagnostics.size() - 1) << diagnostics;
    EXPECT_NE(diagnostics.find(cause_part), std::string::npos) << diagnostics;
}

}  // namespace quorvane::testing
