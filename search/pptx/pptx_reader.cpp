// The PPTX reader: slide shapes and notes in presentation order, then the comment parts.
#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/diagnostics.hpp"
#include "base/read_failure.hpp"
#include "search/match/place_labels.hpp"
#include "search/ooxml/comment_part.hpp"
#include "search/ooxml/encrypted_package.hpp"
#include "search/ooxml/relationships.hpp"
#include "search/pptx/pptx_reader.hpp"
#include "search/pptx/pptx_shapes.hpp"
#include "search/reader.hpp"
#include "search/xml/xml_part.hpp"
#include "search/zip/zip_archive.hpp"

namespace quorvane {

namespace {

constexpr std::string_view DEFAULT_PRESENTATION_PART = "ppt/presentation.xml";
constexpr std::string_view COMMENT_PART_PREFIX = "ppt/comments/comment";
constexpr std::string_view COMMENT_PART_SUFFIX = ".xml";

// Reads parts of one archive, each at most once, within a bound on the bytes inflated in all.
class PartReader {
public:
    PartReader(const ZipArchive& archive, std::uint64_t max_bytes)
        : archive_(archive), max_bytes_(max_bytes), remaining_(max_bytes) {}

    const ZipArchive& archive() const { return archive_; }

    // The bytes of `part`. Throws std::runtime_error when the part is missing, damaged, was
    // read before (under any spelling of its name), or would take the total beyond the bound.
    std::string read(const std::string& part) {
        const std::optional<std::uint64_t> index = archive_.find(part);
        if (!index) throw std::runtime_error("the package has no part " + part);
        if (!read_entries_.insert(*index).second) throw std::runtime_error(part + ": the part is used twice");
        if (remaining_ == 0) throw ReadFailure(ProblemKind::over_limit, part + ": " + bound_text());
        if (remaining_ >= MAX_ENTRY_BYTES) return count(archive_.read(part));
        try {
            return count(archive_.read(part, remaining_));
        } catch (const std::runtime_error& e) {
            throw ReadFailure(problem_kind_of(e), std::string(e.what()) + " (" + bound_text() + ")");
        }
    }

private:
    std::string count(std::string bytes) {
        remaining_ -= bytes.size();
        return bytes;
    }
    std::string bound_text() const {
        return "the parts of one presentation may inflate to " + std::to_string(max_bytes_) + " bytes in all";
    }

    const ZipArchive& archive_;
    std::uint64_t max_bytes_;
    std::uint64_t remaining_;
    std::set<std::uint64_t> read_entries_;
};

// Namespace prefixes in scope: prefix to namespace URI.
using PrefixMap = std::unordered_map<std::string_view, std::string_view>;

// Adds the prefixes that `node` declares to `map`, keeping any already there: filled from an
// element outwards, the innermost declaration of a prefix stands.
void add_declarations(const pugi::xml_node& node, PrefixMap& map) {
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const std::string_view name = attribute.name();
        if (name.starts_with("xmlns:")) map.try_emplace(name.substr(6), attribute.value());
    }
}

// The prefixes in scope at `node`, its own declarations included. Built once for the slide id
// list, so that a root with many declarations is read once, not once per slide.
PrefixMap declarations_at(pugi::xml_node node) {
    PrefixMap map;
    for (; node; node = node.parent()) add_declarations(node, map);
    return map;
}

// The relationship id of an element ("r:id"), whose parent has the prefixes `outer` in scope.
// A slide id entry also has a plain "id" (its number), so the attribute is told apart by its
// namespace; a prefixed "id" in an undeclared namespace is taken as a last resort.
std::string_view relationship_id(const pugi::xml_node& node, const PrefixMap& outer) {
    PrefixMap own;
    add_declarations(node, own);
    std::string_view fallback;
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const std::string_view name = attribute.name();
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos || name.substr(colon + 1) != "id") continue;
        const std::string_view prefix = name.substr(0, colon);
        std::string_view uri;
        if (const auto found = own.find(prefix); found != own.end()) {
            uri = found->second;
        } else if (const auto above = outer.find(prefix); above != outer.end()) {
            uri = above->second;
        }
        if (uri.ends_with("/relationships")) return attribute.value();
        if (fallback.empty()) fallback = attribute.value();
    }
    return fallback;
}

// Parses a part and checks that its root element has the expected local name.
pugi::xml_document read_part(PartReader& parts, const std::string& part, std::string_view root_name) {
    pugi::xml_document document = parse_xml_part(parts.read(part), part);
    if (local_name(document.document_element()) != root_name)
        throw std::runtime_error(part + ": not a " + std::string(root_name) + " part");
    return document;
}

// The shape tree of a slide or notes slide; an empty node when the part has none.
pugi::xml_node shape_tree_of(const pugi::xml_document& document) {
    return child_named(child_named(document.document_element(), "cSld"), "spTree");
}

// Appends the notes text of a notes slide to `notes`: each text-bearing shape's text and one
// LF. Throws when the part is missing, unreadable or not a notes slide.
void append_notes_text(PartReader& parts, const std::string& notes_part, std::string& notes) {
    if (notes_part.empty()) throw std::runtime_error("the notes slide lies outside the package");
    const pugi::xml_document document = read_part(parts, notes_part, "notes");
    for (const std::string& text : shape_texts(shape_tree_of(document))) {
        notes += text;
        notes += '\n';
    }
}

// One slide: a unit per shape with a non-empty text, then the notes unit. Throws when the
// slide or its relationships cannot be read; a failing notes slide only loses the notes.
void read_slide(PartReader& parts, const std::string& slide_part, int number, UnitSink& extracted) {
    const std::string label = place_label::slide_label(number);
    {
        const pugi::xml_document document = read_part(parts, slide_part, "sld");
        for (const std::string& text : shape_texts(shape_tree_of(document)))
            if (!text.empty()) extracted.add_unit(label, text);
    }

    const Relationships relationships = Relationships::read_for(parts.archive(), slide_part);
    const std::vector<const Relationship*> notes_slides = relationships.of_type("notesSlide");
    if (notes_slides.empty()) return;
    std::string notes;
    try {
        append_notes_text(parts, notes_slides.front()->target_part, notes);
    } catch (const std::exception& e) {
        // The notes are optional: what was gathered stands, and the slides go on.
        report_part_failure(extracted, place_label::notes_label(label), e);
    }
    if (!notes.empty()) extracted.add_unit(place_label::notes_label(label), notes);
}

// Every slide in the order of the presentation's slide id list. Throws at the first failure,
// leaving the units of the slides read before it.
void read_slides(PartReader& parts, UnitSink& extracted) {
    const std::string part = main_part_name(parts.archive(), DEFAULT_PRESENTATION_PART);
    const pugi::xml_document presentation = read_part(parts, part, "presentation");
    const Relationships relationships = Relationships::read_for(parts.archive(), part);
    const pugi::xml_node slide_ids = child_named(presentation.document_element(), "sldIdLst");
    const PrefixMap outer = declarations_at(slide_ids);
    int number = 0;
    for (pugi::xml_node entry = slide_ids.first_child(); entry; entry = entry.next_sibling()) {
        if (entry.type() != pugi::node_element || local_name(entry) != "sldId") continue;
        ++number;
        const std::string_view id = relationship_id(entry, outer);
        const Relationship* slide = relationships.find(id);
        if (slide == nullptr || slide->target_part.empty())
            throw std::runtime_error("slide " + std::to_string(number) + " (" + std::string(id) +
                                     ") has no part in the package");
        try {
            read_slide(parts, slide->target_part, number, extracted);
        } catch (const std::exception& e) {
            // The slides before this one stand: the presentation was read in part.
            report_part_failure(extracted, "slide " + std::to_string(number), e);
            throw;
        }
    }
}

// The comment parts in archive order, each as one unit of its tag-free text. A part that
// cannot be read is skipped without a diagnostic; the file counts as read in part.
void read_comment_parts(PartReader& parts, UnitSink& extracted) noexcept {
    try {
        for (const std::string& name : parts.archive().entry_names()) {
            if (!name.starts_with(COMMENT_PART_PREFIX) || !name.ends_with(COMMENT_PART_SUFFIX)) continue;
            try {
                const std::string text = comment_part_text(parts.read(name));
                if (!text.empty()) extracted.add_unit(place_label::COMMENTS, text);
            } catch (const std::exception& e) {
                // A damaged comment part costs only its own text.
                report_part_failure(extracted, name, e);
            } catch (...) {
                report_part_failure(extracted, name, ProblemKind::damaged, "unknown failure");
            }
        }
    } catch (const std::exception& e) {
        // Out of memory while listing: the units gathered so far stand.
        report_part_failure(extracted, "comments", e);
    } catch (...) {
        report_part_failure(extracted, "comments", ProblemKind::damaged, "unknown failure");
    }
}

}  // namespace

void extract_pptx_within(const std::string& path, std::uint64_t max_bytes, UnitSink& extracted) {
    if (!HAS_PPTX) return;
    read_guarded(
        path, "read PPTX", extracted,
        [&] {
            const ZipArchive archive(path);
            PartReader parts(archive, max_bytes);
            read_slides(parts, extracted);
            // Only once the slides are read; this step lets nothing out.
            read_comment_parts(parts, extracted);
        },
        office_file_problem);
}

void extract_pptx(const std::string& path, UnitSink& out) { extract_pptx_within(path, MAX_PRESENTATION_BYTES, out); }

}  // namespace quorvane
