// A look at an OLE2 compound file's directory alone, for a file that CompoundFile may refuse.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// True when the file at `path` has a compound file's header and its directory, read as a flat
// list of entries, holds a stream entry named exactly `name` (whatever storage it is in). Reads
// the header, the directory's sectors and the allocation table entries that link them, one at a
// time: never more sectors than the file has, and nothing else of the file, so a file cut short
// after its directory still answers (an encrypted Office package copied in part is still told as
// one). False for anything else, a file that cannot be read or a damaged directory included.
// Never throws.
bool directory_lists_stream(const std::string& path, std::u16string_view name) noexcept;

}  // namespace quorvane
