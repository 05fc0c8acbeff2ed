// The worker's message queue: arrival order kept across its row blocks, both ways of taking.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "searchrun/message_queue.hpp"
#include "tests/support/test_support.hpp"

namespace quorvane {
namespace {

constexpr std::size_t BLOCK = MessageQueue::ROW_BLOCK_SIZE;

// A run's messages: `rows` rows, a status after every `status_every` rows (none for 0), then
// "done" when `done` is set.
struct Traffic {
    const char* name;
    std::size_t rows;
    std::size_t status_every;
    bool done;
};

std::vector<WorkerMessage> messages_of(const Traffic& traffic) {
    std::vector<WorkerMessage> messages;
    for (std::size_t i = 1; i <= traffic.rows; ++i) {
        const auto n = static_cast<std::int64_t>(i);
        messages.emplace_back(RowMessage{ResultRow{n, "f" + std::to_string(i / 3) + ".txt", "行" + std::to_string(i), 1,
                                                   3, "snippet " + std::to_string(i), "/d/f.txt"}});
        if (traffic.status_every != 0 && i % traffic.status_every == 0) {
            messages.emplace_back(StatusMessage{n, 1000});
        }
    }
    if (traffic.done) messages.emplace_back(DoneMessage{7, 2, false});
    return messages;
}

class QueueTraffic : public ::testing::TestWithParam<Traffic> {
protected:
    MessageQueue queue;
    std::vector<WorkerMessage> sent = messages_of(GetParam());

    void push_all() {
        for (const WorkerMessage& message : sent) queue.push(message);
    }
};

TEST_P(QueueTraffic, TakeAllGivesEveryMessageInArrivalOrder) {
    push_all();
    EXPECT_EQ(queue.empty(), sent.empty());
    EXPECT_EQ(in_arrival_order(queue.take_all_grouped()), sent);
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(in_arrival_order(queue.take_all_grouped()).empty());
}

TEST_P(QueueTraffic, TakingTheFilesGivesTheSameAsTakingTheBlocks) {
    push_all();
    EXPECT_EQ(in_arrival_order(queue.wait_batch_take_files(std::chrono::milliseconds(0))), sent);
    EXPECT_TRUE(queue.empty());
}

TEST_P(QueueTraffic, GroupedTakeKeepsTheRowsInBlocksAndPlacesTheOthersAmongThem) {
    push_all();
    TakenMessages taken = queue.take_all_grouped();
    EXPECT_TRUE(queue.empty());

    // Put the sequence back together from the blocks and the places.
    std::vector<ResultRow> rows;
    for (const std::vector<ResultRow>& block : taken.row_blocks) {
        EXPECT_FALSE(block.empty());
        EXPECT_LE(block.size(), BLOCK);
        rows.insert(rows.end(), block.begin(), block.end());
    }
    std::vector<WorkerMessage> rebuilt;
    std::size_t next_row = 0;
    for (const PlacedMessage& placed : taken.others) {
        EXPECT_FALSE(std::holds_alternative<RowMessage>(placed.message));
        ASSERT_LE(placed.rows_before, rows.size());
        ASSERT_GE(placed.rows_before, next_row);
        for (; next_row < placed.rows_before; ++next_row) rebuilt.emplace_back(RowMessage{rows[next_row]});
        rebuilt.push_back(placed.message);
    }
    for (; next_row < rows.size(); ++next_row) rebuilt.emplace_back(RowMessage{rows[next_row]});
    EXPECT_EQ(rebuilt, sent);

    const TakenMessages again = queue.take_all_grouped();
    EXPECT_TRUE(again.row_blocks.empty());
    EXPECT_TRUE(again.others.empty());
}

TEST_P(QueueTraffic, RowsMadeOneAtATimeArriveInOrder) {
    push_all();
    const auto period = std::chrono::milliseconds(0);
    TakenFiles taken = queue.wait_batch_take_files(period);
    std::vector<WorkerMessage> received;
    for_each_in_arrival_order(
        taken, [&](const ResultRow& row) { received.emplace_back(RowMessage{row}); },
        [&](WorkerMessage& other) { received.push_back(other); });
    EXPECT_EQ(received, sent);
    EXPECT_TRUE(queue.empty());
}

TEST_P(QueueTraffic, AFilesRowsPushedTogetherArriveAsIfPushedOneByOne) {
    // Each run of rows of one file between other messages goes in one push_file, as the worker
    // sends a file's rows.
    FileRows file;
    const auto push_file = [&] {
        queue.push_file(std::move(file));
        file = FileRows{};
    };
    for (const WorkerMessage& message : sent) {
        if (const auto* row_message = std::get_if<RowMessage>(&message)) {
            const ResultRow& row = row_message->row;
            if (!file.records.empty() && file.filename != row.filename) push_file();
            if (file.records.empty()) file = FileRows{row.no, row.filename, row.path, row.count_file, {}, {}};
            file.records.push_back(MatchRecord{row.location, row.count_unit, row.preview});
            continue;
        }
        push_file();
        queue.push(message);
    }
    push_file();
    TakenMessages taken = queue.take_all_grouped();
    for (const std::vector<ResultRow>& block : taken.row_blocks) {
        EXPECT_FALSE(block.empty());
        EXPECT_LE(block.size(), BLOCK);
    }
    std::vector<WorkerMessage> received;
    for_each_in_arrival_order(
        taken, [&](ResultRow& row) { received.emplace_back(RowMessage{row}); },
        [&](WorkerMessage& other) { received.push_back(other); });
    EXPECT_EQ(received, sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, QueueTraffic,
                         ::testing::Values(Traffic{"nothing", 0, 0, false}, Traffic{"done_alone", 0, 0, true},
                                           Traffic{"one_row", 1, 1, true}, Traffic{"one_full_block", BLOCK, 0, false},
                                           Traffic{"one_past_a_block", BLOCK + 1, 5, true},
                                           Traffic{"a_status_after_every_row", 2 * BLOCK + 3, 1, true},
                                           Traffic{"several_blocks", 3 * BLOCK + 17, 500, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows pushed after a take start afresh: places count from the take, blocks hold only new rows.
TEST(MessageQueue, PlacesCountFromTheLastTake) {
    MessageQueue queue;
    for (int i = 1; i <= 3; ++i) queue.push(RowMessage{ResultRow{i, "a", "b", 1, 1, "", "/a"}});
    (void)queue.take_all_grouped();
    queue.push(RowMessage{ResultRow{4, "a", "b", 1, 1, "", "/a"}});
    queue.push(StatusMessage{1, 2});
    const TakenMessages taken = queue.take_all_grouped();
    ASSERT_EQ(taken.row_blocks.size(), 1u);
    ASSERT_EQ(taken.row_blocks[0].size(), 1u);
    EXPECT_EQ(taken.row_blocks[0][0].no, 4);
    ASSERT_EQ(taken.others.size(), 1u);
    EXPECT_EQ(taken.others[0].rows_before, 1u);
}

// One file with more rows than a block: a consumer waiting for a batch is woken by it, and
// its rows come in full blocks, numbered on, each with the file's name, path and total.
TEST(MessageQueue, AFileLargerThanABlockIsCutIntoNumberedBlocks) {
    MessageQueue queue;
    const std::size_t rows = 2 * BLOCK + BLOCK / 2;
    const auto push_file = [&] {
        FileRows file{41, "a.txt", "/d/a.txt", 0, {}};
        for (std::size_t i = 0; i < rows; ++i) file.records.push_back(MatchRecord{"行" + std::to_string(i), 2, "p"});
        file.count_file = static_cast<std::int64_t>(2 * rows);
        queue.push_file(std::move(file));
        queue.push_file(FileRows{9999, "empty.txt", "/d/empty.txt", 0, {}, {}});  // no records: nothing
    };
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        push_file();
    });
    EXPECT_EQ(in_arrival_order(queue.wait_batch_take_files(std::chrono::hours(1))).size(), rows);
    producer.join();

    push_file();
    const TakenMessages taken = queue.take_all_grouped();
    ASSERT_EQ(taken.row_blocks.size(), 3u);
    EXPECT_EQ(taken.row_blocks[0].size(), BLOCK);
    EXPECT_EQ(taken.row_blocks[1].size(), BLOCK);
    EXPECT_EQ(taken.row_blocks[2].size(), BLOCK / 2);
    std::int64_t no = 41;
    for (const std::vector<ResultRow>& block : taken.row_blocks) {
        for (const ResultRow& row : block) {
            EXPECT_EQ(row, (ResultRow{no, "a.txt", "行" + std::to_string(no - 41), 2,
                                      static_cast<std::int64_t>(2 * rows), "p", "/d/a.txt"}));
            ++no;
        }
    }
    EXPECT_TRUE(queue.empty());
}

// A file's records and compact lines become its rows in that order, numbered on, each line
// with its label and its own slice of the snippets, and rows made already keep their place
// among them; the rows made one at a time for a consumer that writes them out are the same,
// with the other messages in their places.
TEST(MessageQueue, CompactLinesBecomeRowsAfterTheRecords) {
    const auto push_traffic = [](MessageQueue& queue) {
        FileRows file{7, "a.txt", "/d/a.txt", 9, {MatchRecord{"行1", 1, "first"}}, {}};
        for (const auto& [number, count, preview] :
             {std::tuple{4, 2, "報告 a"}, std::tuple{9, 1, ""}, std::tuple{12, 5, "b"}}) {
            file.lines.previews += preview;
            file.lines.lines.push_back(LineMatches::Line{number, count, file.lines.previews.size()});
        }
        queue.push_file(std::move(file));
        queue.push(StatusMessage{1, 2});
        queue.push(RowMessage{{11, "m.txt", "行3", 1, 1, "made", "/d/m.txt"}});  // a row made already
        FileRows second{12, "b.txt", "/d/b.txt", 1, {}, {}};
        second.lines.previews = "c";
        second.lines.lines.push_back(LineMatches::Line{2, 1, 1});
        queue.push_file(std::move(second));
        queue.push(DoneMessage{2, 2, false});
    };
    const std::vector<WorkerMessage> expected = {RowMessage{{7, "a.txt", "行1", 1, 9, "first", "/d/a.txt"}},
                                                 RowMessage{{8, "a.txt", "行4", 2, 9, "報告 a", "/d/a.txt"}},
                                                 RowMessage{{9, "a.txt", "行9", 1, 9, "", "/d/a.txt"}},
                                                 RowMessage{{10, "a.txt", "行12", 5, 9, "b", "/d/a.txt"}},
                                                 StatusMessage{1, 2},
                                                 RowMessage{{11, "m.txt", "行3", 1, 1, "made", "/d/m.txt"}},
                                                 RowMessage{{12, "b.txt", "行2", 1, 1, "c", "/d/b.txt"}},
                                                 DoneMessage{2, 2, false}};
    MessageQueue queue;
    push_traffic(queue);
    EXPECT_EQ(in_arrival_order(queue.take_all_grouped()), expected);

    push_traffic(queue);
    TakenFiles taken = queue.wait_batch_take_files(std::chrono::hours(1));
    std::vector<WorkerMessage> streamed;
    for_each_in_arrival_order(
        taken, [&](const ResultRow& row) { streamed.emplace_back(RowMessage{row}); },
        [&](WorkerMessage& other) { streamed.push_back(other); });
    EXPECT_EQ(streamed, expected);
}

// The consumer takes while the producer pushes: nothing is lost, duplicated or reordered,
// whether the consumer polls or waits for "done", a full block and once a period.
TEST(MessageQueue, ConcurrentTakesSeeOneOrderedStream) {
    for (const bool waiting : {false, true}) {
        MessageQueue queue;
        const Traffic traffic{"stream", 5 * BLOCK, 3, true};
        const std::vector<WorkerMessage> sent = messages_of(traffic);
        std::thread producer([&] {
            for (const WorkerMessage& message : sent) queue.push(message);
        });
        std::vector<WorkerMessage> received;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // a lost "done"
        while ((received.empty() || !std::holds_alternative<DoneMessage>(received.back())) &&
               std::chrono::steady_clock::now() < give_up) {
            std::vector<WorkerMessage> taken;
            if (waiting) {
                taken = in_arrival_order(queue.wait_batch_take_files(std::chrono::milliseconds(5)));
            } else {
                taken = in_arrival_order(queue.take_all_grouped());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            for (WorkerMessage& message : taken) received.push_back(std::move(message));
        }
        producer.join();
        EXPECT_EQ(received, sent) << (waiting ? "waiting for batches" : "polling");
    }
}

// A consumer waiting for batches with a period far longer than the test is woken by "done"
// and gets everything before it, and is woken by a full block of rows.
TEST(MessageQueue, WaitersAreWokenByWhatTheyWaitFor) {
    MessageQueue queue;
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.push(RowMessage{ResultRow{1, "a", "b", 1, 1, "", "/a"}});
        queue.push(StatusMessage{1, 2});
        queue.push(DoneMessage{1, 1, false});
    });
    const std::vector<WorkerMessage> taken = in_arrival_order(queue.wait_batch_take_files(std::chrono::hours(1)));
    producer.join();
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<RowMessage>(taken[0]));
    EXPECT_TRUE(std::holds_alternative<DoneMessage>(taken.back()));

    std::thread block_producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (std::size_t i = 1; i <= MessageQueue::ROW_BLOCK_SIZE; ++i)
            queue.push(RowMessage{ResultRow{static_cast<std::int64_t>(i), "a", "b", 1, 1, "", "/a"}});
    });
    std::size_t rows = 0;
    while (rows < MessageQueue::ROW_BLOCK_SIZE) {
        rows += in_arrival_order(queue.wait_batch_take_files(std::chrono::hours(1))).size();
    }
    block_producer.join();
    EXPECT_EQ(rows, MessageQueue::ROW_BLOCK_SIZE);
}

}  // namespace
}  // namespace quorvane
