// A document's reading as the extraction cache keeps it: the calls its reader made on the sink,
// in order, and the problem it noted; the sink that records them while passing them on.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/read_failure.hpp"
#include "cache/byte_buffer.hpp"
#include "cache/reading_pools.hpp"
#include "search/match/unit_sink.hpp"

namespace quorvane {

// The places (location, text, and whether the reader vouched for their UTF-8), count-only
// texts and diagnostics of one reading, in the order the reader gave them, and the file's
// problem. Replayed into a sink, it makes exactly the calls the reader made, so a matcher gives
// the same results for any keywords and matching options.
class CachedReading {
public:
    // The reading held in `bytes` (as serialized() gives them). Throws std::runtime_error when
    // they are not a whole, well-formed reading.
    static CachedReading parse(ByteBuffer bytes);

    // The reading as bytes: the calls, then the problem.
    std::string_view serialized() const { return bytes_.view(); }

    // The reading's buffer, handed over (its memory to be used again).
    ByteBuffer release() && { return std::move(bytes_); }

    // Makes the recorded calls on `out` (diagnostics for the file at `path`) and notes the
    // recorded problem in it. Lets out only what `out` throws.
    void replay(const std::string& path, UnitSink& out) const;

private:
    ByteBuffer bytes_;
};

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
    bool started_ = false;      // whether the compressor's frame is started
    std::size_t recorded_ = 0;  // bytes of the byte form so far
    ByteBuffer piece_;          // the byte form's latest bytes, not yet compressed
    ByteBuffer frame_;          // the compressed byte form so far
};

}  // namespace quorvane
