// Opening OpenDocument packages: the manifest's encryption data, the content part, the readers' failures.
#include "search/odf/odf_package.hpp"

#include <exception>
#include <stdexcept>
#include <string>

#include "base/diagnostics.hpp"
#include "base/read_failure.hpp"
#include "search/odf/odf_names.hpp"
#include "search/odf/odf_walker.hpp"
#include "search/reader.hpp"
#include "search/xml/xml_stream.hpp"
#include "search/zip/zip_archive.hpp"

namespace quorvane {

namespace {

// Finds whether the manifest's entry for the content part holds "manifest:encryption-data".
class ManifestWalk final : public XmlEvents {
public:
    bool encrypted = false;

    void start_element(const XmlStartTag& tag) override {
        if (tag.uri != odf::MANIFEST) return;
        if (tag.depth == 2 && tag.local == "file-entry") {
            // Assigned afresh at each file entry, so encryption data given for some other part of
            // the package does not count.
            in_content_entry_ = tag.attributes.value(odf::MANIFEST, "full-path") == ODF_CONTENT_PART;
        } else if (tag.depth == 3 && in_content_entry_ && tag.local == "encryption-data") {
            // Once set it stays set: no later entry clears it.
            encrypted = true;
        }
    }
    void end_element(int depth) override {
        if (depth == 2) in_content_entry_ = false;
    }
    void text(std::string_view, int) override {}

private:
    bool in_content_entry_ = false;
};

}  // namespace

bool is_encrypted_odf_package(const ZipArchive& archive) noexcept {
    try {
        if (!archive.find(ODF_MANIFEST_PART)) return false;
        ManifestWalk walk;
        stream_xml_part(archive, ODF_MANIFEST_PART, walk);
        return walk.encrypted;
    } catch (...) {
        // A manifest that cannot be read says nothing; the content part will tell.
        return false;
    }
}

void check_odf_content_part(const ZipArchive& archive) {
    // Encryption is tested before the part is looked up, so a package whose manifest marks the
    // part encrypted is reported as password protected even when the part itself is absent.
    if (is_encrypted_odf_package(archive))
        throw ReadFailure(ProblemKind::password_protected, "an encrypted package: the file is protected by a password");
    if (!archive.find(ODF_CONTENT_PART))
        throw std::runtime_error("not an OpenDocument package: the archive has no " + std::string(ODF_CONTENT_PART));
}

void stream_odf_content(const ZipArchive& archive, OdfBodyWalker& walker) {
    // Must come before the streaming: encrypted bytes handed to the XML parser would be reported
    // as a malformed part, not as a password.
    check_odf_content_part(archive);
    stream_xml_part(archive, ODF_CONTENT_PART, walker);
    // Only meaningful once the whole part has gone by, because the walker notes its body as the
    // start tags arrive. A body of another kind has already thrown by then; this catches a part
    // with no body at all.
    walker.check_body_found();
}

void read_odf_package(const std::string& path, std::string_view operation, UnitSink& out,
                      const std::function<void(const ZipArchive&)>& read) noexcept {
    read_guarded(path, operation, out, [&] {
        // Opened inside the guarded call, so that a file that is no archive is handled like a
        // failure of `read`. The archive lives only until `read` returns.
        const ZipArchive archive(path);
        read(archive);
    });
}

}  // namespace quorvane
