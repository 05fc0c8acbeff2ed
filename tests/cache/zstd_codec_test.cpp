// The zstd wrapper: values compressed in pieces of any size come back whole, and a frame with
// another size or a changed byte is refused.
#include "cache/zstd_codec.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quorvane {
namespace {

// Text that compresses like a reading: words again and again, with numbers that differ.
std::string text_of(std::size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) text += "会議の報告 " + std::to_string(i * 7919 % 1000) + " minutes; ";
    text.resize(size);
    return text;
}

// Compresses `value` with one compressor (used before, so that leftovers would show), in pieces
// of `piece` bytes, or as one known size when `piece` is 0.
std::string frame_of(ZstdCompressor& compressor, const std::string& value, std::size_t piece) {
    ByteBuffer frame;
    if (piece == 0) {
        compressor.start(value.size());
        compressor.add(value, frame);
    } else {
        compressor.start();
        for (std::size_t at = 0; at < value.size(); at += piece)
            compressor.add(std::string_view(value).substr(at, piece), frame);
    }
    compressor.end(frame);
    return std::string(frame.view());
}

// The content of `frame`, read `room` bytes at most at a time.
std::string content_of(ZstdDecompressor& decompressor, std::string_view frame, std::size_t room) {
    std::string content;
    std::string piece(room, '\0');
    decompressor.start(frame);
    while (const std::size_t read = decompressor.read(piece.data(), room)) content.append(piece, 0, read);
    EXPECT_TRUE(decompressor.done());
    return content;
}

TEST(ZstdCodec, ValuesComeBackWholeWhateverTheirPieces) {
    struct Case {
        std::size_t size;
        std::size_t piece;  // compressed in pieces of this size; 0: as one known size
        std::size_t room;   // decompressed this much at most at a time
    };
    const Case cases[] = {{0, 0, 1},
                          {0, 1, 7},
                          {1, 0, 1},
                          {1, 1, 1 << 17},
                          {1000, 7, 3},
                          {300000, 0, 1 << 17},
                          {300000, 131072, 1000},
                          {300000, 4096, 1 << 17},
                          {2000000, 131072, 1 << 17},
                          {2000000, 1000003, 65537}};
    ZstdCompressor compressor(1);
    ZstdDecompressor decompressor;
    // A frame given up half way: the next one starts clean all the same.
    {
        ByteBuffer spoilt;
        compressor.start();
        compressor.add(text_of(200000), spoilt);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " in pieces of " + std::to_string(c.piece) + ", read " +
                     std::to_string(c.room) + " at a time");
        const std::string value = text_of(c.size);
        const std::string frame = frame_of(compressor, value, c.piece);
        if (c.size >= 300000) {
            EXPECT_LT(frame.size(), value.size() / 3);
        }
        EXPECT_EQ(content_of(decompressor, frame, c.room), value);
    }
}

TEST(ZstdCodec, DamagedCutOrFollowedFramesAreRefused) {
    ZstdCompressor compressor(1);
    ZstdDecompressor decompressor;
    const std::string value = text_of(300000);
    const std::string frame = frame_of(compressor, value, 131072);
    std::string changed = frame;
    changed[changed.size() / 2] ^= 0x01;
    std::string checksum_changed = frame;
    checksum_changed.back() ^= 0x01;
    for (const std::string& bad : {changed, checksum_changed, frame.substr(0, frame.size() - 1), frame + "x",
                                   std::string(), std::string("not a frame")}) {
        EXPECT_THROW(content_of(decompressor, bad, 1 << 17), std::runtime_error);
    }
    // The decompressor is fine after its failures.
    EXPECT_EQ(content_of(decompressor, frame, 1 << 17), value);
}

}  // namespace
}  // namespace quorvane
