// The unbounded first-in-first-out queue that carries WorkerMessages from the worker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "searchrun/result_row.hpp"

namespace quorvane {

// Thread-safe and unbounded: the producer never waits for the consumer.
class MessageQueue {
public:
    void push(WorkerMessage message);

    // Takes every waiting message, in arrival order, without waiting.
    std::vector<WorkerMessage> take_all();

    // Waits up to `timeout` for a message, then takes every waiting one (possibly none).
    std::vector<WorkerMessage> wait_take_all(std::chrono::milliseconds timeout);

    bool empty() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<WorkerMessage> messages_;  // guarded by mutex_
};

}  // namespace quorvane
