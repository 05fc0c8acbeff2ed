// Work over a range of rows split into parts that run on threads of their own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace quorvane {

// The number of parts worth making of `count` items for a machine with `threads` hardware
// threads: one per thread, but none smaller than `smallest` items (a thread's start and the
// copy of its state cost more than a few rows' work), and at least one.
inline std::size_t parts_for(std::size_t count, std::size_t threads, std::size_t smallest) {
    return std::max<std::size_t>(1, std::min(threads, count / std::max<std::size_t>(1, smallest)));
}

// The number of hardware threads, at least 1 and at most 8.
inline std::size_t hardware_threads() { return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8); }

// Runs `work(part, begin, end)` for `parts` consecutive ranges [begin, end) that together make
// [0, count): part 0 on the calling thread, each other part on a thread of its own (or on the
// calling thread when the system gives no further thread). Returns when every part is done;
// rethrows the first part's failure (after all parts ended). `work` must touch only what its
// part owns and what nobody changes meanwhile.
template <typename Work>
void run_in_parts(std::size_t count, std::size_t parts, const Work& work) {
    parts = std::max<std::size_t>(1, parts);
    if (parts == 1) {
        work(std::size_t{0}, std::size_t{0}, count);
        return;
    }
    std::vector<std::exception_ptr> failures(parts);
    const auto run_part = [&](std::size_t part) {
        try {
            work(part, count * part / parts, count * (part + 1) / parts);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;  // joined when they go out of scope, also on a throw
        threads.reserve(parts - 1);
        std::vector<std::size_t> on_this_thread{0};
        for (std::size_t part = 1; part < parts; ++part) {
            try {
                threads.emplace_back(run_part, part);
            } catch (const std::system_error&) {
                on_this_thread.push_back(part);  // no thread to be had: the part runs here
            }
        }
        for (const std::size_t part : on_this_thread) run_part(part);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace quorvane
