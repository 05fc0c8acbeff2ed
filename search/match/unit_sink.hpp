// Where a reader puts the places it extracts: kept for later (ExtractedText) or matched at once (UnitMatcher).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/diagnostics.hpp"
#include "base/read_failure.hpp"

namespace quorvane {

// The receiver of a document's places, in reading order, and of the problems met reading them.
class UnitSink {
public:
    virtual ~UnitSink() = default;

    // A place (a page, a paragraph, a cell, a shape...) with its location label and the text
    // that is counted and gives the snippet. An empty text still opens a place, which later
    // count-only texts may add to.
    virtual void add_unit(std::string_view location, std::string_view text) = 0;

    // As add_unit, for a location and text that the caller knows to be well-formed UTF-8, so
    // that a sink may skip its own check of them.
    virtual void add_valid_unit(std::string_view location, std::string_view text) { add_unit(location, text); }

    // A text that only adds to the last place's count and never gives a snippet; nothing when
    // no place was added yet or `text` is empty.
    virtual void add_count_only(std::string_view text) = 0;

    // Prints the diagnostic line of a failure met reading the file at `path` (print_diagnostic).
    // A sink that keeps a reading (the extraction cache) records it too, so that a reading
    // replayed later prints the same line. Never throws.
    virtual void diagnose(std::string_view operation, std::string_view path, std::string_view cause) noexcept {
        print_diagnostic(operation, path, cause);
    }

    // Forgets every place and the problem given so far, as if the file's reading had not begun:
    // a kept reading that the extraction cache replays as it decompresses it, found damaged part
    // way, is followed by a reading of the file into the same sink. The sinks that a kept
    // reading is replayed into (UnitMatcher, ExtractedText) can; the others throw
    // std::logic_error.
    virtual void restart() { throw std::logic_error("this sink cannot start over"); }

    // Notes a problem met while reading: a part that failed while the reading went on, or what
    // stopped it. The first problem noted is the file's; later ones are dropped.
    void report_problem(ReadProblem problem) {
        if (!problem_) problem_ = std::move(problem);
    }
    void report_problem(ProblemKind kind, std::string detail) { report_problem(ReadProblem{kind, std::move(detail)}); }

    // The file's problem, if any was noted.
    const std::optional<ReadProblem>& problem() const { return problem_; }

    // The file's problem, if any was noted; the sink no longer holds it.
    std::optional<ReadProblem> take_problem() { return std::exchange(problem_, std::nullopt); }

protected:
    void forget_problem() { problem_.reset(); }

private:
    std::optional<ReadProblem> problem_;
};

}  // namespace quorvane
