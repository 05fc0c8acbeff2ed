// Telling the kinds of reading failure apart, also after a reader has named where one happened.
#include "base/read_failure.hpp"

#include <new>

namespace quorvane {

ProblemKind problem_kind_of(const std::exception& failure) {
    if (const auto* read_failure = dynamic_cast<const ReadFailure*>(&failure)) return read_failure->kind();
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return ProblemKind::over_limit;
    return ProblemKind::damaged;
}

void rethrow_within(const std::exception& failure, std::string_view context) {
    throw ReadFailure(problem_kind_of(failure), std::string(context) + failure.what());
}

}  // namespace quorvane
