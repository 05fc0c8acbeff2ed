// The unbounded first-in-first-out queue that carries WorkerMessages from the worker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "searchrun/result_row.hpp"

namespace quorvane {

// A message other than a row, with its place among the rows: `rows_before` rows of the same
// take arrived before it.
struct PlacedMessage {
    std::size_t rows_before = 0;
    WorkerMessage message;
};

// Every waiting message, the rows apart from the others. The rows, in arrival order, are in the
// blocks in which the queue kept them; none is empty.
struct TakenMessages {
    std::vector<std::vector<ResultRow>> row_blocks;
    std::vector<PlacedMessage> others;  // in arrival order
};

// Thread-safe and unbounded: the producer never waits for the consumer. Rows are kept in blocks
// of at most ROW_BLOCK_SIZE rows that a consumer can take over without moving a row: a poll of
// many thousand rows then costs the consumer no copy and no fresh memory.
class MessageQueue {
public:
    static constexpr std::size_t ROW_BLOCK_SIZE = 1024;

    void push(WorkerMessage message);

    // Takes every waiting message, in arrival order, without waiting.
    std::vector<WorkerMessage> take_all();

    // Waits up to `timeout` for a message, then takes every waiting one (possibly none).
    std::vector<WorkerMessage> wait_take_all(std::chrono::milliseconds timeout);

    // Waits until "done" is waiting or `period` has passed, then takes every waiting message.
    // A consumer that shows rows and progress now and then wakes once a period instead of once
    // a message, and still learns of the end at once.
    std::vector<WorkerMessage> wait_done_take_all(std::chrono::milliseconds period);

    // Takes every waiting message without waiting, as take_all does, with the rows in their blocks.
    TakenMessages take_all_grouped();

    bool empty() const;

private:
    // Takes everything; the caller holds the lock.
    TakenMessages take_locked();
    static std::vector<WorkerMessage> in_arrival_order(TakenMessages taken);

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    TakenMessages waiting_;         // guarded by mutex_
    std::size_t waiting_rows_ = 0;  // rows in waiting_.row_blocks; guarded by mutex_
    bool done_waiting_ = false;     // a "done" is among waiting_.others; guarded by mutex_
    int waiters_for_any_ = 0;       // consumers in wait_take_all; guarded by mutex_
};

}  // namespace quorvane
