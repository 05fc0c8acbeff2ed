// What kept a file from being searched whole: the kinds of problem, and the failure that carries one.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane {

// Why a file was not searched, or not searched whole. A file has at most one.
enum class ProblemKind {
    password_protected,  // a PDF that needs a password; an encrypted Office package
    damaged,             // not readable as its format, or a part of it is damaged
    unreadable,          // cannot be opened or read (permission, I/O, vanished, not a regular file)
    over_limit,          // a safety bound stopped the reading
    partly_read,         // searched, but a part of it failed; the other parts' hits stand
    no_text,             // a PDF whose pages give no text at all: searched, nothing to find
};

// A problem of one file, with what failed in the reader's words.
struct ReadProblem {
    ProblemKind kind = ProblemKind::damaged;
    std::string detail;

    bool operator==(const ReadProblem&) const = default;
};

// A failure that says what kind of problem stopped the reading. Failures of other types are
// taken as damage (see problem_kind_of).
class ReadFailure : public std::runtime_error {
public:
    ReadFailure(ProblemKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}

    ProblemKind kind() const { return kind_; }

private:
    ProblemKind kind_;
};

// The kind of problem that `failure` stands for: a ReadFailure's own kind, over_limit for
// running out of memory, damaged for anything else.
ProblemKind problem_kind_of(const std::exception& failure);

// Throws a ReadFailure of `failure`'s kind whose text is `context` followed by `failure`'s:
// a reader that names where a failure happened keeps what kind of failure it was.
[[noreturn]] void rethrow_within(const std::exception& failure, std::string_view context);

}  // namespace quorvane
