// Per-thread reader state, and the note of a part that failed.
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
