// A document's reading as the extraction cache keeps it (the calls its reader made on the sink,
// in order, and the problem it noted): its replay, and the sink that records it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/read_failure.hpp"
#include "cache/byte_buffer.hpp"
#include "cache/reading_pools.hpp"
#include "search/match/unit_sink.hpp"

namespace quorvane {

class ZstdDecompressor;

// A kept reading that proves damaged as it is replayed: its frame fails zstd's checks (its
// checksum among them) or its byte form is not a whole, well-formed reading.
class DamagedReading : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replays the reading kept in the zstd frame `frame`, whose byte form is `size` bytes, into
// `out` as it is decompressed through `buffer` (its memory used: a piece of some hundred KiB,
// more for a longer call): the calls its reader made on the sink in the order it made them,
// then the diagnostic lines (for the file at `path`), once the frame proved whole, and the
// problem it noted; so a matcher gives the same results for any keywords and matching options.
// Throws DamagedReading when the frame or its reading is damaged, `out` then holding part of
// the reading; lets out what `out` throws.
void replay_reading(std::string_view frame, std::size_t size, ZstdDecompressor& decompressor, ByteBuffer& buffer,
                    const std::string& path, UnitSink& out);

// A reading as it is stored: the byte form compressed into one zstd frame, and its size.
struct KeptReading {
    ByteBuffer frame;
    std::size_t content_bytes = 0;
};

// A sink that passes every call on to `target` and records it, compressed as it comes, up to
// `max_bytes` of recorded calls; past that (or when memory runs out for the record) it goes on
// passing calls on but keeps no record. Its own problem (report_problem is not virtual) is the
// reader's: the caller hands it on to the target. Its compressor and buffers come from `pools`
// and go back there.
class RecordingSink final : public UnitSink {
public:
    // Throws std::bad_alloc when there is no memory for a compressor.
    RecordingSink(UnitSink& target, std::size_t max_bytes, ReadingPools& pools);
    ~RecordingSink() override;
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

    void add_unit(std::string_view location, std::string_view text) override;
    void add_valid_unit(std::string_view location, std::string_view text) override;
    void add_count_only(std::string_view text) override;
    void diagnose(std::string_view operation, std::string_view path, std::string_view cause) noexcept override;

    // The reading recorded, with the problem noted; nothing when it grew past the bound or
    // could not be compressed. The sink is spent.
    std::optional<KeptReading> finish();

private:
    // Appends a call of `tag` with its texts, unless the record was given up.
    void record(char tag, std::string_view first, std::string_view second = {}) noexcept;
    // Compresses what the piece holds into the frame.
    void compress_piece();
    void give_up() noexcept;

    UnitSink& target_;
    const std::size_t max_bytes_;
    ReadingPools& pools_;
    std::unique_ptr<ZstdCompressor> compressor_;
    bool given_up_ = false;
    bool started_ = false;        // whether the compressor's frame is started
    std::size_t compressed_ = 0;  // bytes of the byte form handed to the compressor so far
    ByteBuffer piece_;            // the byte form's latest bytes, not yet compressed
    ByteBuffer frame_;            // the compressed byte form so far
};

}  // namespace quorvane
