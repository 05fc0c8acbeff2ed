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

TEST(ZstdCodec, ValuesComeBackWholeWhateverTheirPieces) {
    struct Case {
        std::size_t size;
        std::size_t piece;  // 0: one known size
    };
    const Case cases[] = {{0, 0},
                          {0, 1},
                          {1, 0},
                          {1, 1},
                          {1000, 7},
                          {300000, 0},
                          {300000, 131072},
                          {300000, 4096},
                          {2000000, 131072},
                          {2000000, 1000003}};
    ZstdCompressor compressor(1);
    ZstdDecompressor decompressor;
    // A piece given up half way: the next frame starts clean all the same.
    {
        ByteBuffer spoilt;
        compressor.start();
        compressor.add(text_of(200000), spoilt);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " in pieces of " + std::to_string(c.piece));
        const std::string value = text_of(c.size);
        const std::string frame = frame_of(compressor, value, c.piece);
        if (c.size >= 300000) {
            EXPECT_LT(frame.size(), value.size() / 3);
        }
        ByteBuffer content;
        content.append("left over from before");
        decompressor.decompress(frame, value.size(), content);
        EXPECT_EQ(content.view(), value);
    }
}

TEST(ZstdCodec, AnotherSizeOrAChangedByteIsRefused) {
    ZstdCompressor compressor(1);
    ZstdDecompressor decompressor;
    const std::string value = text_of(300000);
    const std::string frame = frame_of(compressor, value, 131072);
    ByteBuffer content;
    EXPECT_THROW(decompressor.decompress(frame, value.size() - 1, content), std::runtime_error);
    EXPECT_THROW(decompressor.decompress(frame, value.size() + 1, content), std::runtime_error);
    std::string changed = frame;
    changed[changed.size() / 2] ^= 0x01;
    EXPECT_THROW(decompressor.decompress(changed, value.size(), content), std::runtime_error);
    EXPECT_THROW(decompressor.decompress(frame.substr(0, frame.size() - 1), value.size(), content), std::runtime_error);
    // The decompressor is fine after its failures.
    decompressor.decompress(frame, value.size(), content);
    EXPECT_EQ(content.view(), value);
}

}  // namespace
}  // namespace quorvane
