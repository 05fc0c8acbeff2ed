// OpenDocument packages: the content part streamed, a password-protected package told apart, failures handled.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "search/match/unit_sink.hpp"

namespace quorvane {

class ZipArchive;
class OdfBodyWalker;

// The part that holds a package's document body, and the manifest that lists its parts.
inline constexpr std::string_view ODF_CONTENT_PART = "content.xml";
inline constexpr std::string_view ODF_MANIFEST_PART = "META-INF/manifest.xml";

// True when the package's manifest gives encryption data for its content part, as a package
// saved with a password has. False for anything else, a missing or damaged manifest included.
// Never throws.
bool is_encrypted_odf_package(const ZipArchive& archive) noexcept;

// Checks that `archive` has a content part that can be read: throws ReadFailure
// (password_protected) when the package is encrypted, and std::runtime_error when it has no
// content part.
void check_odf_content_part(const ZipArchive& archive);

// Streams the content part of `archive` through `walker` and checks that it held the walker's
// body. Throws ReadFailure (password_protected) when the package is encrypted, and
// std::runtime_error when it has no content part or the part cannot be read, is not
// well-formed XML or holds another kind of document (through stream_xml_part and the walker);
// what the walker throws passes through.
void stream_odf_content(const ZipArchive& archive, OdfBodyWalker& walker);

// Opens the file at `path` as an archive and hands it to `read`. Whatever the opening or `read`
// throws ends the reading as it ends an Office reader: one diagnostic `operation` ("read ODT")
// naming the file and the cause, and the file's problem (its kind from the failure) noted in `out`;
// what `read` handed to `out` before stays. Never throws.
void read_odf_package(const std::string& path, std::string_view operation, UnitSink& out,
                      const std::function<void(const ZipArchive&)>& read) noexcept;

}  // namespace quorvane
