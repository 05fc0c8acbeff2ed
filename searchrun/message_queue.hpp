// The unbounded first-in-first-out queue that carries WorkerMessages from the worker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "search/match/match_types.hpp"
#include "searchrun/result_row.hpp"

namespace quorvane {

// Rows as the worker hands them over: the results of one file, a row per record then one per
// compact line, numbered from `first_no` on, each with the file's name, path and total; or rows
// already made (`made`, at most a block of them, the other members unused).
struct FileRows {
    std::int64_t first_no = 0;
    std::string filename;
    std::string path;
    std::int64_t count_file = 0;
    std::vector<MatchRecord> records;
    LineMatches lines{};
    std::vector<ResultRow> made{};

    std::size_t rows() const { return records.size() + lines.lines.size() + made.size(); }
};

// A message other than a row, with its place among the rows: `rows_before` rows of the same
// take arrived before it.
struct PlacedMessage {
    std::size_t rows_before = 0;
    WorkerMessage message;
};

// Every waiting message, the rows apart from the others. The rows, in arrival order, are in
// blocks of at most MessageQueue::ROW_BLOCK_SIZE rows; none is empty.
struct TakenMessages {
    std::vector<std::vector<ResultRow>> row_blocks;
    std::vector<PlacedMessage> others;  // in arrival order
};

// Every waiting message, the rows in the files as the worker handed them over.
struct TakenFiles {
    std::vector<FileRows> files;
    std::vector<PlacedMessage> others;  // rows_before counts the rows of `files`
};

// Hands every row of `taken` to `on_row` and the other messages to `on_other`, in arrival order.
// The rows are made one at a time in one ResultRow, whose memory serves every row: a consumer
// that writes each row out needs no memory per row, however many rows a file has.
template <typename OnRow, typename OnOther>
void for_each_in_arrival_order(TakenFiles& taken, OnRow&& on_row, OnOther&& on_other) {
    ResultRow row;
    std::size_t rows_done = 0;
    auto other = taken.others.begin();
    const auto others_until = [&](std::size_t rows) {
        for (; other != taken.others.end() && other->rows_before <= rows; ++other) on_other(other->message);
    };
    for (FileRows& file : taken.files) {
        for (ResultRow& made : file.made) {
            others_until(rows_done++);
            on_row(made);
        }
        row.no = file.first_no;
        row.filename.assign(file.filename);
        row.path.assign(file.path);
        row.count_file = file.count_file;
        for (MatchRecord& record : file.records) {
            others_until(rows_done++);
            row.location.swap(record.location);
            row.count_unit = record.count;
            row.preview.swap(record.preview);
            on_row(row);
            ++row.no;
        }
        const LineMatches& lines = file.lines;
        for (std::size_t i = 0; i < lines.lines.size(); ++i) {
            others_until(rows_done++);
            row.location = line_label(lines.lines[i].number);
            row.count_unit = lines.lines[i].count;
            row.preview.assign(lines.preview_of(i));
            on_row(row);
            ++row.no;
        }
    }
    others_until(static_cast<std::size_t>(-1));
}

// Hands every taken message to `on_row` (each row) or `on_other` (the rest) in arrival order.
template <typename OnRow, typename OnOther>
void for_each_in_arrival_order(TakenMessages& taken, OnRow&& on_row, OnOther&& on_other) {
    auto block = taken.row_blocks.begin();
    std::size_t in_block = 0;
    std::size_t rows_done = 0;
    const auto rows_until = [&](std::size_t until) {
        for (; rows_done < until && block != taken.row_blocks.end(); ++rows_done) {
            on_row((*block)[in_block]);
            if (++in_block == block->size()) {
                ++block;
                in_block = 0;
            }
        }
    };
    for (PlacedMessage& placed : taken.others) {
        rows_until(placed.rows_before);
        on_other(placed.message);
    }
    rows_until(static_cast<std::size_t>(-1));
}

// Thread-safe and unbounded: the producer never waits for the consumer. A file's rows wait as
// the worker handed them over, and the consumer makes the rows out of them after taking them, in
// blocks of at most ROW_BLOCK_SIZE rows that it can keep without moving a row: the worker, which
// bounds the speed of a run, spends nothing per row on the hand-over, and the consumer, which
// mostly waits, does that work on its own thread and without holding the lock.
class MessageQueue {
public:
    static constexpr std::size_t ROW_BLOCK_SIZE = 1024;

    void push(WorkerMessage message);

    // Pushes the rows of one file, as push would one by one, taking the lock once; `rows` is
    // moved from. Nothing is pushed for a file without rows.
    void push_file(FileRows&& rows);

    // Pushes rows made already, as push would one by one, taking the lock once; `rows` is moved
    // from. They wait in blocks, which the consumer takes over without moving a row.
    void push_rows(std::vector<ResultRow>&& rows);

    // Takes every waiting message without waiting, with the rows made and in their blocks: for
    // a consumer that polls and inserts a block at a time (the window).
    TakenMessages take_all_grouped();

    // Waits until "done" or a block's worth of rows is waiting, or `period` has passed, then
    // takes every waiting message with the rows still in their files: for a consumer that makes
    // each row as it writes it out (quorvane-cli). It wakes once a period or a block instead of
    // once a message, learns of the end at once, and frees each file's rows soon.
    TakenFiles wait_batch_take_files(std::chrono::milliseconds period);

    bool empty() const;

private:
    using Waiting = TakenFiles;

    // Adds one file's rows; true when a consumer is to be woken. The caller holds the lock.
    bool add_file_locked(FileRows&& rows);

    // Adds one row made already, to the last block of them while it has room; true when a
    // consumer is to be woken. The caller holds the lock.
    bool add_row_locked(ResultRow&& row);

    // Takes everything; the caller holds the lock.
    Waiting take_locked();

    // The taken messages with their rows made, in blocks; called without the lock.
    static TakenMessages make_rows(Waiting&& taken);

    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    Waiting waiting_;               // guarded by mutex_
    std::size_t waiting_rows_ = 0;  // rows in waiting_.files; guarded by mutex_
    bool done_waiting_ = false;     // a "done" is among waiting_.others; guarded by mutex_
};

}  // namespace quorvane
