// The worker-to-consumer message queue.
#include "searchrun/message_queue.hpp"

namespace quorvane {

void MessageQueue::push(WorkerMessage message) {
    {
        const std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }
    arrived_.notify_one();
}

std::vector<WorkerMessage> MessageQueue::take_all() {
    std::deque<WorkerMessage> taken;
    {
        const std::lock_guard lock(mutex_);
        taken.swap(messages_);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

std::vector<WorkerMessage> MessageQueue::wait_take_all(std::chrono::milliseconds timeout) {
    std::deque<WorkerMessage> taken;
    {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, timeout, [this] { return !messages_.empty(); });
        taken.swap(messages_);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

bool MessageQueue::empty() const {
    const std::lock_guard lock(mutex_);
    return messages_.empty();
}

}  // namespace quorvane
