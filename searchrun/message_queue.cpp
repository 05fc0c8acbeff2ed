// The worker-to-consumer message queue.
#include "searchrun/message_queue.hpp"

#include <utility>

namespace quorvane {

void MessageQueue::push(WorkerMessage message) {
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        // A consumer waiting for "done" alone is not woken for each row and progress message.
        wake = waiters_for_any_ > 0 || std::holds_alternative<DoneMessage>(message);
        if (std::holds_alternative<DoneMessage>(message)) done_waiting_ = true;
        if (auto* row = std::get_if<RowMessage>(&message)) {
            std::vector<std::vector<ResultRow>>& blocks = waiting_.row_blocks;
            // A block grows by doubling up to its size, so the producer never holds the lock
            // to move more than half a block.
            if (blocks.empty() || blocks.back().size() == ROW_BLOCK_SIZE) blocks.emplace_back();
            blocks.back().push_back(std::move(row->row));
            ++waiting_rows_;
        } else {
            waiting_.others.push_back(PlacedMessage{waiting_rows_, std::move(message)});
        }
    }
    if (wake) arrived_.notify_all();
}

TakenMessages MessageQueue::take_locked() {
    TakenMessages taken = std::exchange(waiting_, TakenMessages{});
    waiting_rows_ = 0;
    done_waiting_ = false;
    return taken;
}

std::vector<WorkerMessage> MessageQueue::in_arrival_order(TakenMessages taken) {
    std::size_t rows = 0;
    for (const std::vector<ResultRow>& block : taken.row_blocks) rows += block.size();
    std::vector<WorkerMessage> messages;
    messages.reserve(rows + taken.others.size());
    std::size_t rows_done = 0;
    auto block = taken.row_blocks.begin();
    std::size_t in_block = 0;
    const auto add_rows_until = [&](std::size_t until) {
        for (; rows_done < until; ++rows_done) {
            if (in_block == block->size()) {
                ++block;
                in_block = 0;
            }
            messages.emplace_back(RowMessage{std::move((*block)[in_block++])});
        }
    };
    for (PlacedMessage& placed : taken.others) {
        add_rows_until(placed.rows_before);
        messages.push_back(std::move(placed.message));
    }
    add_rows_until(rows);
    return messages;
}

std::vector<WorkerMessage> MessageQueue::take_all() {
    std::unique_lock lock(mutex_);
    TakenMessages taken = take_locked();
    lock.unlock();
    return in_arrival_order(std::move(taken));
}

std::vector<WorkerMessage> MessageQueue::wait_take_all(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    ++waiters_for_any_;
    arrived_.wait_for(lock, timeout, [this] { return waiting_rows_ != 0 || !waiting_.others.empty(); });
    --waiters_for_any_;
    TakenMessages taken = take_locked();
    lock.unlock();
    return in_arrival_order(std::move(taken));
}

std::vector<WorkerMessage> MessageQueue::wait_done_take_all(std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, period, [this] { return done_waiting_; });
    TakenMessages taken = take_locked();
    lock.unlock();
    return in_arrival_order(std::move(taken));
}

TakenMessages MessageQueue::take_all_grouped() {
    const std::lock_guard lock(mutex_);
    return take_locked();
}

bool MessageQueue::empty() const {
    const std::lock_guard lock(mutex_);
    return waiting_rows_ == 0 && waiting_.others.empty();
}

}  // namespace quorvane
