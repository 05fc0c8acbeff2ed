// The stream inflater against zlib's inflate: sound streams however they are cut into pieces,
// and damaged ones, each giving zlib's bytes or a clean error, with the input view kept inside
// the piece it was given.
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "search/zip/inflate.hpp"
#include "search/zip/zip_archive.hpp"

namespace quorvane {
namespace {

// Raw deflate of `data` (no header or trailer, as in ZIP entries) at `level` with `strategy`.
// With a `dictionary`, the stream refers back into bytes that an inflater without it never saw.
std::string deflate_raw(const std::string& data, int level, int strategy, const std::string& dictionary = {}) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) throw std::runtime_error("deflateInit2");
    if (!dictionary.empty() && deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                                                    static_cast<uInt>(dictionary.size())) != Z_OK)
        throw std::runtime_error("deflateSetDictionary");
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    return out;
}

// zlib's raw inflate of `compressed` whole: the bytes up to the stream's end, or nothing when
// the stream is damaged or cut short.
std::optional<std::string> zlib_inflate(const std::string& compressed) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) throw std::runtime_error("inflateInit2");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    char buffer[4096];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // cut short
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

// What one run of the stream inflater gave.
struct Inflated {
    std::optional<std::string> bytes;  // nothing: a clean error
    std::size_t left_after_end = 0;    // input bytes not taken when the stream ended
    bool view_stayed_inside = true;    // the input view never left the piece it was given
};

// True when `view` lies within `buffer` (compared as addresses: after a fault it may not).
bool inside(std::string_view view, const std::string& buffer) {
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
    const auto at = reinterpret_cast<std::uintptr_t>(view.data());
    return at >= begin && at <= begin + buffer.size() && view.size() <= begin + buffer.size() - at;
}

// Feeds `compressed` to a StreamInflater in pieces of `piece` bytes (each copied into a buffer
// of its own, as a reader's buffer is refilled) with `room` bytes of output per call, the way
// the ZIP layer drives it: more input only when the view is empty and the last call did not
// fill its room.
Inflated stream_inflate(const std::string& compressed, std::size_t piece, std::size_t room) {
    Inflated result;
    StreamInflater inflater;
    std::string buffer;
    std::string out(room, '\0');
    std::string bytes;
    std::size_t at = 0;
    std::string_view input;
    bool ended = false;
    bool filled = false;
    try {
        while (!ended) {
            if (input.empty() && !filled) {
                if (at == compressed.size()) throw std::runtime_error("cut short");
                buffer.assign(compressed, at, piece);
                at += buffer.size();
                input = buffer;
            }
            std::size_t written = 0;
            try {
                written = inflater.inflate(input, out.data(), room, ended);
            } catch (const std::runtime_error&) {
                result.view_stayed_inside = result.view_stayed_inside && inside(input, buffer);
                throw;
            }
            result.view_stayed_inside = result.view_stayed_inside && inside(input, buffer);
            filled = written == room;
            bytes.append(out.data(), written);
            if (bytes.size() > (64u << 20)) throw std::runtime_error("runaway");
        }
    } catch (const std::runtime_error&) {
        return result;
    }
    result.bytes = std::move(bytes);
    result.left_after_end = input.size() + (compressed.size() - at);
    return result;
}

// Text with repeats (long matches and literals) and a stretch of random bytes.
std::string sample_data(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string data;
    const std::string words[] = {"報告書", "会議 ", "<w:t>", "Quxvorel ", "\r\n", "2024年"};
    while (data.size() < size) {
        if (random() % 8 == 0) {
            for (int i = 0; i < 40; ++i) data.push_back(static_cast<char>(random()));
        } else {
            data += words[random() % std::size(words)];
        }
    }
    data.resize(size);
    return data;
}

struct Block {
    const char* name;
    int level;
    int strategy;
};
constexpr Block BLOCKS[] = {{"stored", 0, Z_DEFAULT_STRATEGY},
                            {"fixed", 6, Z_FIXED},
                            {"dynamic", 9, Z_DEFAULT_STRATEGY},
                            {"huffman_only", 6, Z_HUFFMAN_ONLY}};

struct Feeding {
    std::size_t piece;
    std::size_t room;
};
// One byte at a time, odd sizes, and the ZIP layer's own pieces, with rooms that end the output
// in the middle of a piece and at its end.
constexpr Feeding FEEDINGS[] = {{1, 4096},
                                {7, 61},
                                {4093, 4096},
                                {ZipArchive::CHUNK_BYTES, ZipArchive::CHUNK_BYTES},
                                {ZipArchive::CHUNK_BYTES, 1000},
                                {1000, ZipArchive::CHUNK_BYTES}};

TEST(StreamInflater, SoundStreamsGiveZlibsBytesHoweverTheyArriveInPieces) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{5000}, std::size_t{65536}, std::size_t{300000}}) {
        const std::string data = sample_data(size, static_cast<unsigned>(size));
        for (const Block& block : BLOCKS) {
            const std::string compressed = deflate_raw(data, block.level, block.strategy);
            ASSERT_EQ(zlib_inflate(compressed), data);
            for (const Feeding& feeding : FEEDINGS) {
                if (feeding.piece == 1 && size > 65536) continue;  // a byte at a time: the smaller sizes do
                SCOPED_TRACE(std::string(block.name) + " size " + std::to_string(size) + " piece " +
                             std::to_string(feeding.piece) + " room " + std::to_string(feeding.room));
                const Inflated got = stream_inflate(compressed, feeding.piece, feeding.room);
                ASSERT_TRUE(got.bytes.has_value());
                EXPECT_EQ(*got.bytes, data);
                EXPECT_EQ(got.left_after_end, 0u);
                EXPECT_TRUE(got.view_stayed_inside);
            }
        }
    }
}

TEST(StreamInflater, BytesAfterTheStreamsEndAreLeftAndTheViewStaysInItsPiece) {
    // ISA-L gives back the bytes it read ahead once the last block ends; fed in small pieces,
    // those came with earlier calls, and the view must not move back before its own piece.
    const std::string data = sample_data(20000, 7);
    for (const Block& block : BLOCKS) {
        for (const std::string& garbage : {std::string(1, '\x5a'), std::string(9, '\xff'), sample_data(3000, 3)}) {
            const std::string compressed = deflate_raw(data, block.level, block.strategy) + garbage;
            ASSERT_EQ(zlib_inflate(compressed), data);
            for (const Feeding& feeding : FEEDINGS) {
                SCOPED_TRACE(std::string(block.name) + " garbage " + std::to_string(garbage.size()) + " piece " +
                             std::to_string(feeding.piece) + " room " + std::to_string(feeding.room));
                const Inflated got = stream_inflate(compressed, feeding.piece, feeding.room);
                EXPECT_TRUE(got.view_stayed_inside);
                ASSERT_TRUE(got.bytes.has_value());
                EXPECT_EQ(*got.bytes, data);
                EXPECT_LE(got.left_after_end, garbage.size());
            }
        }
    }
}

TEST(StreamInflater, CutStreamsAreCleanErrors) {
    const std::string data = sample_data(70000, 11);
    for (const Block& block : BLOCKS) {
        const std::string compressed = deflate_raw(data, block.level, block.strategy);
        for (const std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{2}, compressed.size() / 3,
                                       compressed.size() / 2, compressed.size() - 2, compressed.size() - 1}) {
            const std::string cut = compressed.substr(0, keep);
            ASSERT_FALSE(zlib_inflate(cut).has_value());
            for (const Feeding& feeding : FEEDINGS) {
                SCOPED_TRACE(std::string(block.name) + " kept " + std::to_string(keep) + " piece " +
                             std::to_string(feeding.piece));
                const Inflated got = stream_inflate(cut, feeding.piece, feeding.room);
                EXPECT_FALSE(got.bytes.has_value());
                EXPECT_TRUE(got.view_stayed_inside);
            }
        }
    }
}

TEST(StreamInflater, DistancesBeforeTheFirstByteAreCleanErrors) {
    // Made with a preset dictionary, the stream's first matches reach back before its start:
    // the damage that the fuzzers' finding showed, where the inflater had lost its place in the
    // input when it reported it.
    const std::string dictionary = sample_data(30000, 17);
    for (const std::size_t size : {std::size_t{3000}, std::size_t{200000}}) {
        const std::string data = sample_data(2000, 23) + dictionary.substr(5000, size);
        for (const Block& block : BLOCKS) {
            if (block.level == 0 || block.strategy == Z_HUFFMAN_ONLY) continue;  // no matches
            const std::string compressed = deflate_raw(data, block.level, block.strategy, dictionary);
            ASSERT_FALSE(zlib_inflate(compressed).has_value());
            for (const Feeding& feeding : FEEDINGS) {
                SCOPED_TRACE(std::string(block.name) + " size " + std::to_string(size) + " piece " +
                             std::to_string(feeding.piece) + " room " + std::to_string(feeding.room));
                const Inflated got = stream_inflate(compressed, feeding.piece, feeding.room);
                EXPECT_FALSE(got.bytes.has_value());
                EXPECT_TRUE(got.view_stayed_inside);
            }
        }
    }
}

// The compressed bytes of the entry `name` of the ZIP archive at `path`, as stored.
std::string stored_entry(const std::string& path, const char* name) {
    int error = 0;
    const std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.c_str(), ZIP_RDONLY, &error),
                                                                 &zip_discard);
    if (!archive) throw std::runtime_error("cannot open " + path);
    zip_stat_t info;
    if (zip_stat(archive.get(), name, 0, &info) != 0) throw std::runtime_error("no entry");
    const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(archive.get(), name, ZIP_FL_COMPRESSED),
                                                                  &zip_fclose);
    std::string bytes(info.comp_size, '\0');
    if (!file || zip_fread(file.get(), bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size()))
        throw std::runtime_error("cannot read the entry");
    return bytes;
}

TEST(StreamInflater, AFaultNearTheInputsEndIsACleanError) {
    // The fuzzers' finding: a distance too far back within the last bytes of the input, which
    // ISA-L reports with a count of input left that is larger than what it was given.
    const std::string compressed = stored_entry(
        (std::filesystem::path(QUORVANE_FIXTURES) / "fuzz/xlsx/inflate-readahead-given-back.xlsx").string(),
        "xl/comments1.xml");
    ASSERT_FALSE(zlib_inflate(compressed).has_value());
    for (const Feeding& feeding : FEEDINGS) {
        SCOPED_TRACE("piece " + std::to_string(feeding.piece) + " room " + std::to_string(feeding.room));
        const Inflated got = stream_inflate(compressed, feeding.piece, feeding.room);
        EXPECT_FALSE(got.bytes.has_value());
        EXPECT_TRUE(got.view_stayed_inside);
    }
}

TEST(StreamInflater, FlippedBitsGiveZlibsBytesOrACleanError) {
    const std::string data = sample_data(6000, 5);
    std::mt19937 random(42);
    for (const Block& block : BLOCKS) {
        const std::string sound = deflate_raw(data, block.level, block.strategy);
        for (int trial = 0; trial < 150; ++trial) {
            std::string damaged = sound;
            const int flips = 1 + static_cast<int>(random() % 3);
            for (int i = 0; i < flips; ++i)
                damaged[random() % damaged.size()] ^= static_cast<char>(1u << (random() % 8));
            const std::optional<std::string> expected = zlib_inflate(damaged);
            for (const Feeding& feeding : {Feeding{1, 4096}, Feeding{ZipArchive::CHUNK_BYTES, 61}}) {
                SCOPED_TRACE(std::string(block.name) + " trial " + std::to_string(trial) + " piece " +
                             std::to_string(feeding.piece));
                const Inflated got = stream_inflate(damaged, feeding.piece, feeding.room);
                EXPECT_TRUE(got.view_stayed_inside);
                if (got.bytes) {
                    ASSERT_TRUE(expected.has_value()) << "inflated a stream that zlib refuses";
                    EXPECT_EQ(*got.bytes, *expected);
                }
            }
        }
    }
}

}  // namespace
}  // namespace quorvane
