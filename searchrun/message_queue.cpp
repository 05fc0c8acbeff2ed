// The worker-to-consumer message queue.
#include "searchrun/message_queue.hpp"

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {

// A consumer that waits for a block's worth of rows is woken once, when the rows waiting
// reach a block.
bool completes_a_block(std::size_t rows_before, std::size_t rows_after) {
    // True just for the push that crosses the mark: 1023 to 1024 rows wakes the consumer, 1024 to
    // 1025 does not, and one file that takes the count from 10 to 3000 does. The count falls back
    // only in take_locked(), so rows cause at most one wake between two takes.
    return rows_before < MessageQueue::ROW_BLOCK_SIZE && rows_after >= MessageQueue::ROW_BLOCK_SIZE;
}

}  // namespace

void MessageQueue::push(WorkerMessage message) {
    if (auto* row_message = std::get_if<RowMessage>(&message)) {
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            wake = add_row_locked(std::move(row_message->row));
        }
        // Notified after the lock is released, so the woken consumer does not run straight into a
        // mutex still held here.
        if (wake) arrived_.notify_all();
        return;
    }
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        // A consumer waiting for "done" alone is not woken for each progress message.
        wake = std::holds_alternative<DoneMessage>(message);
        // Set under the lock because the predicate of wait_batch_take_files() reads it there.
        if (std::holds_alternative<DoneMessage>(message)) done_waiting_ = true;
        // The current row count is the message's place: pushed after five rows, it is handed over
        // after the fifth and before the sixth.
        waiting_.others.push_back(PlacedMessage{waiting_rows_, std::move(message)});
    }
    if (wake) arrived_.notify_all();
}

void MessageQueue::push_file(FileRows&& rows) {
    if (rows.rows() == 0) return;
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        wake = add_file_locked(std::move(rows));
    }
    if (wake) arrived_.notify_all();
}

void MessageQueue::push_rows(std::vector<ResultRow>&& rows) {
    if (rows.empty()) return;
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        // One row of the batch at most reports the crossing and the rows after it report false, so
        // the flag is only ever raised here, not assigned from each row.
        for (ResultRow& row : rows)
            if (add_row_locked(std::move(row))) wake = true;
    }
    if (wake) arrived_.notify_all();
}

bool MessageQueue::add_row_locked(ResultRow&& row) {
    std::vector<FileRows>& files = waiting_.files;
    // An entry with no made rows holds a file from push_file(). A row that comes after it needs a
    // new block, or it would overtake that file's rows.
    if (files.empty() || files.back().made.empty() || files.back().made.size() == ROW_BLOCK_SIZE) files.emplace_back();
    // A block grows by doubling up to its size, so the producer never holds the lock to move
    // more than half a block.
    files.back().made.push_back(std::move(row));
    const std::size_t before = std::exchange(waiting_rows_, waiting_rows_ + 1);
    return completes_a_block(before, waiting_rows_);
}

bool MessageQueue::add_file_locked(FileRows&& rows) {
    // Counted before the move below, which empties the vectors that rows() adds up.
    const std::size_t before = std::exchange(waiting_rows_, waiting_rows_ + rows.rows());
    waiting_.files.push_back(std::move(rows));
    return completes_a_block(before, waiting_rows_);
}

MessageQueue::Waiting MessageQueue::take_locked() {
    Waiting taken = std::exchange(waiting_, Waiting{});
    // Places in `others` count from the last take, so the row count restarts together with the
    // containers.
    waiting_rows_ = 0;
    done_waiting_ = false;
    return taken;
}

TakenMessages MessageQueue::make_rows(Waiting&& taken) {
    TakenMessages result;
    result.others = std::move(taken.others);
    // Sizes the reservations: 1500 rows from records reserve 1024, then 476.
    std::size_t rows_left = 0;
    for (const FileRows& file : taken.files) rows_left += file.rows();
    std::vector<ResultRow>* block = nullptr;
    const auto add = [&](ResultRow&& row) {
        if (block == nullptr || block->size() == ROW_BLOCK_SIZE) {
            block = &result.row_blocks.emplace_back();
            block->reserve(std::min(rows_left, ROW_BLOCK_SIZE));
        }
        block->push_back(std::move(row));
        --rows_left;
    };
    for (FileRows& file : taken.files) {
        // Rows made already keep their block.
        if (!file.made.empty()) {
            rows_left -= file.made.size();
            result.row_blocks.push_back(std::move(file.made));
            // The next row must open a block behind this one, and the push_back above may have
            // moved the blocks that `block` pointed into.
            block = nullptr;
        }
        // Numbering runs on from records into lines: from 10, two records and three lines give 10
        // to 14.
        std::int64_t no = file.first_no;
        for (MatchRecord& record : file.records) {
            add(ResultRow{no++, file.filename, std::move(record.location), record.count, file.count_file,
                          std::move(record.preview), file.path});
        }
        const LineMatches& lines = file.lines;
        for (std::size_t i = 0; i < lines.lines.size(); ++i) {
            add(ResultRow{no++, file.filename, line_label(lines.lines[i].number), lines.lines[i].count, file.count_file,
                          std::string(lines.preview_of(i)), file.path});
        }
    }
    return result;
}

TakenFiles MessageQueue::wait_batch_take_files(std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping, so a wake sent earlier is not lost. After a timeout
    // the take may hold few rows or nothing.
    arrived_.wait_for(lock, period, [this] { return done_waiting_ || waiting_rows_ >= ROW_BLOCK_SIZE; });
    return take_locked();
}

TakenMessages MessageQueue::take_all_grouped() {
    std::unique_lock lock(mutex_);
    Waiting taken = take_locked();
    // Released before the rows are made, so the worker can push meanwhile.
    lock.unlock();
    return make_rows(std::move(taken));
}

bool MessageQueue::empty() const {
    const std::lock_guard lock(mutex_);
    return waiting_rows_ == 0 && waiting_.others.empty();
}

}  // namespace quorvane
