// Reading a document through the cache: look up, replay, or read and record.
#include "cache/cached_documents.hpp"

#include <optional>

#include "cache/cached_reading.hpp"
#include "cache/file_key.hpp"

namespace quorvane {

namespace {

// Whether a reading that ended with `problem` says what every later reading of the same file
// would: not when the file could not be read (it may be readable later) or a bound stopped it
// (memory may be the bound).
bool lasting(const std::optional<ReadProblem>& problem) {
    return !problem || (problem->kind != ProblemKind::unreadable && problem->kind != ProblemKind::over_limit);
}

}  // namespace

void CachedDocuments::read(const FormatRow& format, const std::string& path, ReaderContext& context, UnitSink& out) {
    if (!cache_.usable()) {
        format.read(path, context, out);
        return;
    }
    const std::int64_t read_start = file_clock_now_ns();
    const std::optional<FileKey> key = file_key_of(path, format.reader_version);
    if (!key) {
        format.read(path, context, out);
        return;
    }
    if (cache_.replay(*key, path, out)) return;
    RecordingSink recorder(out, cache_.max_reading_bytes(), cache_.pools());
    format.read(path, context, recorder);
    if (recorder.problem()) out.report_problem(*recorder.problem());
    if (!lasting(recorder.problem()) || !settled_before(*key, read_start)) return;
    std::optional<KeptReading> reading = recorder.finish();
    if (!reading) return;
    // A file changed while it was read: what was read may be of either content.
    if (file_key_of(path, format.reader_version) == key)
        cache_.store(*key, std::move(*reading));
    else
        cache_.pools().give_back(std::move(reading->frame));
}

}  // namespace quorvane
