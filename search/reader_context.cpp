// Per-thread reader state, the note of a part that failed, and the end of a reading that failed.
#include <string>

#include "search/pdf/mupdf_context.hpp"
#include "search/reader.hpp"

namespace quorvane {

ReaderContext::ReaderContext() = default;
ReaderContext::~ReaderContext() = default;

void report_part_failure(UnitSink& out, std::string_view part, const std::exception& failure) noexcept {
    report_part_failure(out, part, problem_kind_of(failure), failure.what());
}

void report_part_failure(UnitSink& out, std::string_view part, ProblemKind cause_kind,
                         std::string_view cause) noexcept {
    try {
        std::string detail;
        detail.reserve(part.size() + 2 + cause.size());
        detail.append(part).append(": ").append(cause);
        out.report_problem(cause_kind == ProblemKind::over_limit ? cause_kind : ProblemKind::partly_read,
                           std::move(detail));
    } catch (...) {
        // No memory for the note: the file's rows stand without it.
    }
}

ReadProblem failure_problem(const std::string& /*path*/, const std::exception& failure) {
    return {problem_kind_of(failure), failure.what()};
}

void note_reader_failure(const std::string& path, std::string_view operation, UnitSink& out,
                         const std::exception& failure, ProblemOf problem_of) noexcept {
    out.diagnose(operation, path, failure.what());
    try {
        out.report_problem(problem_of(path, failure));
    } catch (...) {
        // No memory for the note: the diagnostic stands alone.
    }
}

void note_unknown_reader_failure(const std::string& path, std::string_view operation, UnitSink& out) noexcept {
    out.diagnose(operation, path, "unknown failure");
    try {
        out.report_problem(ProblemKind::damaged, "unknown failure");
    } catch (...) {
        // As above.
    }
}

MupdfContext& ReaderContext::mupdf() {
    if (!mupdf_) {
        try {
            mupdf_ = std::make_unique<MupdfContext>();
        } catch (const MupdfError& e) {
            throw ReaderFailure(e.what());
        }
    }
    return *mupdf_;
}

}  // namespace quorvane
