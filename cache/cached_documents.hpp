// Documents read through the extraction cache: a kept reading replayed, or the file read by its
// reader while its reading is recorded for the cache.
#pragma once

#include <string>

#include "cache/extraction_cache.hpp"
#include "search/document_source.hpp"

namespace quorvane {

// A DocumentSource over an ExtractionCache. For a document whose key (path, device, inode,
// size, times, the format's reader version) matches a kept reading, it replays that reading; otherwise it
// reads the file and keeps what its reader handed over (unless the file changed meanwhile, or
// in the tick of the clock its reading began, or its problem may pass: an unreadable file, a
// bound reached). What leaves the reader (ReaderFailure) leaves here too, and is not kept.
// With the cache off it only reads. Safe to use from several threads at once.
class CachedDocuments final : public DocumentSource {
public:
    explicit CachedDocuments(ExtractionCache& cache) : cache_(cache) {}

    void read(const FormatRow& format, const std::string& path, ReaderContext& context, UnitSink& out) override;

private:
    ExtractionCache& cache_;
};

}  // namespace quorvane
