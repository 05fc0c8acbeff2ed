// Another way to a document's places than reading it each time (the extraction cache).
#pragma once

#include <string>

#include "search/format_table.hpp"
#include "search/match/unit_sink.hpp"
#include "search/reader.hpp"

namespace quorvane {

// A way to a document's places other than reading it each time (the extraction cache). Given
// the document's row of the format table, it hands `out` exactly the calls that the row's
// reader would make for the same file, and notes the same problem; it may be used by several
// search threads at once. What leaves the reader (ReaderFailure) leaves here too.
class DocumentSource {
public:
    virtual ~DocumentSource() = default;
    virtual void read(const FormatRow& format, const std::string& path, ReaderContext& context, UnitSink& out) = 0;
};

}  // namespace quorvane
