// Look-ahead search of a run's files on several threads, results handed over in order.
#include "searchrun/parallel_search.hpp"

#include <algorithm>
#include <exception>

#include "base/diagnostics.hpp"

namespace quorvane {

unsigned default_search_threads() { return std::max(2u, std::thread::hardware_concurrency()); }

ParallelFileSearch::ParallelFileSearch(const std::vector<std::string>& files, Search search,
                                       const std::atomic<bool>& cancel, unsigned threads)
    : files_(files),
      search_(std::move(search)),
      cancel_(cancel),
      window_(std::max(1u, threads) * FILES_AHEAD_PER_THREAD) {
    // The thread that takes the results searches too, while the file it waits for is not done.
    const unsigned helpers = std::max(1u, threads) - 1;
    threads_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) threads_.emplace_back([this] { run_thread(); });
}

ParallelFileSearch::~ParallelFileSearch() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void ParallelFileSearch::run_thread() {
    ReaderContext context;
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock,
                          [this] { return stopping_ || next_to_claim_ >= files_.size() || may_claim_ahead_locked(); });
            if (stopping_ || next_to_claim_ >= files_.size() || cancel_.load()) return;
            index = claim_locked();
        }
        search_and_store(index, context);
    }
}

bool ParallelFileSearch::may_claim_ahead_locked() const {
    return next_to_claim_ < files_.size() && next_to_claim_ < next_to_take_ + window_ &&
           (places_held_ < PLACES_HELD_MAX || next_to_claim_ == next_to_take_);
}

std::size_t ParallelFileSearch::claim_locked() {
    const std::size_t index = next_to_claim_++;
    done_.resize(std::max(done_.size(), index + 1 - next_to_take_));
    return index;
}

void ParallelFileSearch::search_and_store(std::size_t index, ReaderContext& context) {
    FileMatches matches;
    try {
        matches = search_(files_[index], context);
    } catch (const std::exception& e) {
        print_diagnostic("search", files_[index], e.what());
        matches = FileMatches::failed(problem_kind_of(e), e.what());
    }
    {
        const std::lock_guard lock(mutex_);
        places_held_ += matches.places();
        done_[index - next_to_take_] = std::move(matches);
    }
    changed_.notify_all();
}

FileMatches ParallelFileSearch::take(std::size_t index) {
    std::unique_lock lock(mutex_);
    // A file nobody claimed (the threads stopped for a cancel before reaching it) is claimed
    // and searched here, so the consumer always gets its result.
    if (index >= next_to_claim_) {
        next_to_claim_ = index;
        claim_locked();
        lock.unlock();
        search_and_store(index, own_context_);
        lock.lock();
    }
    // While the file is not done, this thread searches the next files ahead rather than sleep.
    while (!done_.front().has_value()) {
        if (!cancel_.load() && may_claim_ahead_locked()) {
            const std::size_t ahead = claim_locked();
            lock.unlock();
            search_and_store(ahead, own_context_);
            lock.lock();
        } else {
            changed_.wait(lock);
        }
    }
    FileMatches matches = std::move(*done_.front());
    places_held_ -= matches.places();
    done_.pop_front();
    ++next_to_take_;
    lock.unlock();
    changed_.notify_all();
    return matches;
}

}  // namespace quorvane
