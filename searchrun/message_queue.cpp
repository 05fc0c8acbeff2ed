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
            if (add_row_locked(std::move(row->row))) wake = true;
        } else {
            waiting_.others.push_back(PlacedMessage{waiting_rows_, std::move(message)});
        }
    }
    if (wake) arrived_.notify_all();
}

void MessageQueue::push_rows(std::vector<ResultRow>&& rows) {
    if (rows.empty()) return;
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        wake = waiters_for_any_ > 0;
        for (ResultRow& row : rows)
            if (add_row_locked(std::move(row))) wake = true;
    }
    if (wake) arrived_.notify_all();
}

bool MessageQueue::add_row_locked(ResultRow&& row) {
    std::vector<std::vector<ResultRow>>& blocks = waiting_.row_blocks;
    // A block grows by doubling up to its size, so the producer never holds the lock to move
    // more than half a block.
    if (blocks.empty() || blocks.back().size() == ROW_BLOCK_SIZE) blocks.emplace_back();
    blocks.back().push_back(std::move(row));
    ++waiting_rows_;
    if (blocks.back().size() != ROW_BLOCK_SIZE) return false;
    full_block_waiting_ = true;
    return true;
}

TakenMessages MessageQueue::take_locked() {
    TakenMessages taken = std::exchange(waiting_, TakenMessages{});
    waiting_rows_ = 0;
    done_waiting_ = false;
    full_block_waiting_ = false;
    return taken;
}

namespace {

std::vector<WorkerMessage> in_arrival_order(TakenMessages taken) {
    std::size_t rows = 0;
    for (const std::vector<ResultRow>& block : taken.row_blocks) rows += block.size();
    std::vector<WorkerMessage> messages;
    messages.reserve(rows + taken.others.size());
    for_each_in_arrival_order(
        taken, [&](ResultRow& row) { messages.emplace_back(RowMessage{std::move(row)}); },
        [&](WorkerMessage& message) { messages.push_back(std::move(message)); });
    return messages;
}

}  // namespace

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

TakenMessages MessageQueue::wait_batch_take_grouped(std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, period, [this] { return done_waiting_ || full_block_waiting_; });
    return take_locked();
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
