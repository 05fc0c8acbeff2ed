// The reused reading buffer: bytes kept in order through many growths, room kept when emptied.
#include "cache/byte_buffer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

TEST(ByteBuffer, KeepsEveryByteThroughItsGrowths) {
    ByteBuffer buffer;
    std::string expected;
    // Pieces of many sizes, past several doublings (the first room is 64 KiB).
    for (std::size_t piece = 1; expected.size() < (std::size_t{3} << 20); piece = piece * 3 % 70001 + 1) {
        const std::string bytes(piece, static_cast<char>('a' + piece % 26));
        buffer.append(bytes);
        buffer.push_back('|');
        expected += bytes;
        expected += '|';
    }
    EXPECT_EQ(buffer.view(), expected);
    EXPECT_GE(buffer.capacity(), expected.size());

    // Emptied, it keeps its room; a size set for overwriting keeps what lies before it.
    const std::size_t room = buffer.capacity();
    buffer.clear();
    EXPECT_EQ(buffer.size(), 0u);
    buffer.append("front");
    buffer.resize_for_overwrite(room + 10);
    EXPECT_EQ(buffer.view().substr(0, 5), "front");
    EXPECT_GE(buffer.capacity(), room + 10);

    // Moved, the buffer leaves an empty one behind.
    ByteBuffer moved = std::move(buffer);
    EXPECT_EQ(moved.view().substr(0, 5), "front");
    EXPECT_EQ(buffer.size(), 0u);  // NOLINT(bugprone-use-after-move): a moved-from buffer is empty
    EXPECT_EQ(buffer.capacity(), 0u);
    buffer.append("again");
    EXPECT_EQ(buffer.view(), "again");
}

}  // namespace
}  // namespace quorvane
