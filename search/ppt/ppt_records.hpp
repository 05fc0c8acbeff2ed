// PowerPoint 97-2003 records: headers, containers' children, and the persist directory that
// maps object ids to their records' offsets in the "PowerPoint Document" stream.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvane {

// Record types that the PPT reader uses.
namespace ppt {
inline constexpr std::uint16_t DOCUMENT = 0x03E8;
inline constexpr std::uint16_t SLIDE = 0x03EE;
inline constexpr std::uint16_t SLIDE_ATOM = 0x03EF;
inline constexpr std::uint16_t NOTES = 0x03F0;
inline constexpr std::uint16_t SLIDE_PERSIST_ATOM = 0x03F3;
inline constexpr std::uint16_t OUTLINE_TEXT_REF = 0x0F9E;
inline constexpr std::uint16_t TEXT_HEADER = 0x0F9F;
inline constexpr std::uint16_t TEXT_CHARS = 0x0FA0;
inline constexpr std::uint16_t TEXT_BYTES = 0x0FA8;
inline constexpr std::uint16_t C_STRING = 0x0FBA;
inline constexpr std::uint16_t SLIDE_LIST_WITH_TEXT = 0x0FF0;
inline constexpr std::uint16_t USER_EDIT = 0x0FF5;
inline constexpr std::uint16_t CURRENT_USER = 0x0FF6;
inline constexpr std::uint16_t PERSIST_DIRECTORY = 0x1772;
inline constexpr std::uint16_t COMMENT = 0x2EE0;
inline constexpr std::uint16_t CRYPT_SESSION = 0x2F14;
inline constexpr std::uint16_t CLIENT_TEXTBOX = 0xF00D;
}  // namespace ppt

// One record: its header's fields and its data (a view into the stream).
struct PptRecord {
    std::uint16_t instance = 0;
    std::uint16_t type = 0;
    bool container = false;
    std::string_view data;
};

// The record at `offset` of `stream`. Throws std::runtime_error when its header or data run
// past the end of the stream.
PptRecord ppt_record_at(std::string_view stream, std::uint64_t offset);

// The records directly inside `data` (a container's data), in order. Throws std::runtime_error
// when one runs past the container.
std::vector<PptRecord> ppt_children(std::string_view data);

std::uint32_t ppt_u32(std::string_view data, std::size_t at);

// The most persist objects (slides, notes, masters...) one presentation may name.
inline constexpr std::size_t MAX_PPT_PERSIST_OBJECTS = std::size_t{1} << 20;

// The presentation's edits, newest first: which record each persist object id names.
struct PptPersist {
    std::map<std::uint32_t, std::uint32_t> offsets;  // persist id to stream offset; the newest edit's stands
    std::uint32_t document_id = 0;                   // the document container's persist id
    std::optional<std::uint32_t> encryption_id;      // the encryption session's, when the file says so
};

// Follows the chain of edits from the one at `current_edit`, each edit at most once. Throws
// std::runtime_error when an edit or a persist directory is damaged or outside the stream,
// ReadFailure (over_limit) past MAX_PPT_PERSIST_OBJECTS or when the directories read pass twice
// the stream's size.
PptPersist read_ppt_persist(std::string_view stream, std::uint32_t current_edit);

}  // namespace quorvane
