// The readers' one guarded entry: whatever a reader throws ends in its diagnostic and the file's problem.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "search/match/extracted_text.hpp"
#include "search/reader.hpp"

namespace quorvane {
namespace {

// Keeps the places in an ExtractedText, and the diagnostic lines instead of printing them.
class NotingSink final : public UnitSink {
public:
    ExtractedText places;
    std::vector<std::string> diagnostics;

    void add_unit(std::string_view location, std::string_view text) override { places.add_unit(location, text); }
    void add_count_only(std::string_view text) override { places.add_count_only(text); }

    // Joins the three arguments with "|" so that one string comparison checks operation, path and
    // cause together, as in "read X|f.x|bad part". The override is noexcept, so an allocation
    // failure in here would end the test program instead of reaching the guard.
    void diagnose(std::string_view operation, std::string_view path, std::string_view cause) noexcept override {
        diagnostics.push_back(std::string(operation) + "|" + std::string(path) + "|" + std::string(cause));
    }
};

ReadProblem told_apart(const std::string& path, const std::exception& failure) {
    return {ProblemKind::password_protected, path + " said " + failure.what()};
}

struct GuardCase {
    const char* name;
    std::function<void()> failure;  // empty: the reading goes through
    // Asked only about a std::exception: the case that throws 7 also passes told_apart, yet
    // expects damaged with "unknown failure", not password_protected.
    ProblemOf problem_of;
    std::vector<std::string> diagnostics;
    std::optional<ReadProblem> problem;
};

TEST(ReadGuarded, EndsEveryFailureInOneDiagnosticAndTheFilesProblem) {
    const GuardCase cases[] = {
        {"a reading that goes through", {}, failure_problem, {}, std::nullopt},
        {"a plain failure is damage",
         [] { throw std::runtime_error("bad part"); },
         failure_problem,
         {"read X|f.x|bad part"},
         ReadProblem{ProblemKind::damaged, "bad part"}},
        {"a failure of a kind keeps its kind",
         [] { throw ReadFailure(ProblemKind::over_limit, "too big"); },
         failure_problem,
         {"read X|f.x|too big"},
         ReadProblem{ProblemKind::over_limit, "too big"}},
        {"the format may tell the problem apart",
         [] { throw std::runtime_error("not a ZIP archive"); },
         told_apart,
         {"read X|f.x|not a ZIP archive"},
         ReadProblem{ProblemKind::password_protected, "f.x said not a ZIP archive"}},
        {"what is no std::exception is an unknown failure",
         [] { throw 7; },
         told_apart,
         {"read X|f.x|unknown failure"},
         ReadProblem{ProblemKind::damaged, "unknown failure"}},
    };
    for (const GuardCase& c : cases) {
        NotingSink out;
        const bool went_through = read_guarded(
            "f.x", "read X", out,
            [&] {
                out.add_unit("行1", "before");
                // Calling an empty std::function would itself throw std::bad_function_call, so the
                // case without a failure has to skip the call.
                if (c.failure) c.failure();
                // Reached only when nothing was thrown, which makes the count of places 2 for a
                // completed reading and 1 for a broken one.
                out.add_unit("行2", "after");
            },
            c.problem_of);
        EXPECT_EQ(went_through, !c.failure) << c.name;
        EXPECT_EQ(out.diagnostics, c.diagnostics) << c.name;
        // NotingSink keeps no problem of its own; this reads the one held by the UnitSink base,
        // nullopt after a reading that goes through.
        EXPECT_EQ(out.problem(), c.problem) << c.name;
        // The places handed over before the failure stay.
        ASSERT_GE(out.places.unit_count(), 1u) << c.name;
        EXPECT_EQ(out.places.unit_text(0), "before") << c.name;
        EXPECT_EQ(out.places.unit_count(), c.failure ? 1u : 2u) << c.name;
    }
}

}  // namespace
}  // namespace quorvane
