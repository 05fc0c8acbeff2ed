// Reading PowerPoint 97-2003 record headers and the chain of edits with their persist directories.
#include "search/ppt/ppt_records.hpp"

#include <set>
#include <stdexcept>
#include <string>

#include "base/read_failure.hpp"

namespace quorvane {

namespace {

constexpr std::size_t HEADER_BYTES = 8;
constexpr std::uint16_t CONTAINER_VERSION = 0x0F;

[[noreturn]] void damaged(const std::string& what) { throw std::runtime_error("presentation: " + what); }

std::uint32_t u16_at(std::string_view data, std::size_t at) {
    if (at > data.size() || data.size() - at < 2) damaged("a record is cut short");
    return static_cast<unsigned char>(data[at]) | static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1]))
                                                      << 8;
}

}  // namespace

std::uint32_t ppt_u32(std::string_view data, std::size_t at) { return u16_at(data, at) | u16_at(data, at + 2) << 16; }

PptRecord ppt_record_at(std::string_view stream, std::uint64_t offset) {
    if (offset > stream.size() || stream.size() - offset < HEADER_BYTES) damaged("a record lies outside the stream");
    const std::size_t at = static_cast<std::size_t>(offset);
    const std::uint32_t version_instance = u16_at(stream, at);
    const std::uint32_t length = ppt_u32(stream, at + 4);
    if (stream.size() - at - HEADER_BYTES < length) damaged("a record runs past the end of the stream");
    return {static_cast<std::uint16_t>(version_instance >> 4), static_cast<std::uint16_t>(u16_at(stream, at + 2)),
            (version_instance & 0x0F) == CONTAINER_VERSION, stream.substr(at + HEADER_BYTES, length)};
}

std::vector<PptRecord> ppt_children(std::string_view data) {
    std::vector<PptRecord> children;
    std::size_t at = 0;
    while (at < data.size()) {
        children.push_back(ppt_record_at(data, at));
        at += HEADER_BYTES + children.back().data.size();
    }
    return children;
}

PptPersist read_ppt_persist(std::string_view stream, std::uint32_t current_edit) {
    PptPersist persist;
    std::set<std::uint32_t> seen;
    // Edits may name overlapping directories: all of them together are read up to twice the stream.
    std::uint64_t budget = 2 * std::uint64_t{stream.size()};
    bool newest = true;
    for (std::uint32_t edit_at = current_edit; edit_at != 0 || newest; newest = false) {
        if (!seen.insert(edit_at).second) damaged("the chain of edits loops");
        const PptRecord edit = ppt_record_at(stream, edit_at);
        if (edit.type != ppt::USER_EDIT) damaged("no edit record where the file says one is");
        if (newest) {
            persist.document_id = ppt_u32(edit.data, 16);
            if (edit.data.size() >= 32 && ppt_u32(edit.data, 28) != 0) persist.encryption_id = ppt_u32(edit.data, 28);
        }
        const PptRecord directory = ppt_record_at(stream, ppt_u32(edit.data, 12));
        if (directory.type != ppt::PERSIST_DIRECTORY) damaged("no persist directory where an edit says one is");
        if (directory.data.size() > budget)
            throw ReadFailure(ProblemKind::over_limit, "presentation: the persist directories pass twice the stream");
        budget -= directory.data.size();
        for (std::size_t at = 0; at < directory.data.size();) {
            const std::uint32_t entry = ppt_u32(directory.data, at);
            const std::uint32_t first = entry & 0xFFFFF;
            const std::uint32_t count = entry >> 20;
            at += 4;
            for (std::uint32_t k = 0; k < count; ++k, at += 4) {
                persist.offsets.try_emplace(first + k, ppt_u32(directory.data, at));  // newer edits came first
                if (persist.offsets.size() > MAX_PPT_PERSIST_OBJECTS)
                    throw ReadFailure(
                        ProblemKind::over_limit,
                        "presentation: more than " + std::to_string(MAX_PPT_PERSIST_OBJECTS) + " persist objects");
            }
        }
        edit_at = ppt_u32(edit.data, 8);
    }
    return persist;
}

}  // namespace quorvane
