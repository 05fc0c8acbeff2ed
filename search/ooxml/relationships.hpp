// Relationship parts of Office Open XML packages: ids to target part names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "search/zip/zip_archive.hpp"

namespace quorvane {

struct Relationship {
    std::string id;
    std::string type;         // the full type URI
    std::string target_part;  // the target as an archive entry name; empty when external or outside the archive
};

// The relationships that one part owns, read from its "_rels/{name}.rels" part.
class Relationships {
public:
    // Reads the relationships of `source_part` (for example "xl/workbook.xml"); a part
    // without a relationships part has none. Throws std::runtime_error when the relationships
    // part exists but cannot be read or parsed.
    static Relationships read_for(const ZipArchive& archive, std::string_view source_part);

    // The relationship with the given id, or nothing.
    const Relationship* find(std::string_view id) const;

    // The relationships whose type URI ends with "/{type_suffix}" (for example "worksheet"),
    // in the order of the relationships part.
    std::vector<const Relationship*> of_type(std::string_view type_suffix) const;

    const std::vector<Relationship>& all() const { return relationships_; }

private:
    std::vector<Relationship> relationships_;
    // The first relationship of each id, so that looking up every slide or sheet of a package
    // with a hundred thousand of them stays linear.
    std::unordered_map<std::string, std::size_t> index_by_id_;
};

// The name of the package's main part (the document, workbook or presentation): the first
// target of the package's "officeDocument" relationships that is not empty and that `accept`
// takes (any, when it is empty), or `usual_name` when there is none. Throws std::runtime_error
// when the package relationships part exists but cannot be read or parsed.
std::string main_part_name(const ZipArchive& archive, std::string_view usual_name,
                           const std::function<bool(const std::string&)>& accept = {});

// The relationships part name of a part: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
std::string relationships_part_of(std::string_view source_part);

// Resolves a relationship target against the part that owns it: "../comments1.xml" from
// "xl/worksheets/sheet1.xml" gives "xl/comments1.xml"; a target starting with "/" counts from
// the archive root; percent escapes are decoded. Gives nothing for a target that leaves the
// archive (such as "../../etc/passwd") or is empty. Never touches the file system.
std::optional<std::string> resolve_target(std::string_view source_part, std::string_view target);

}  // namespace quorvane
