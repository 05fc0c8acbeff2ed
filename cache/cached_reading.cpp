// The record of a reading: its byte form, its replay, and the sink that makes it.
#include "cache/cached_reading.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "cache/zstd_codec.hpp"

namespace quorvane {

namespace {

// The byte form: "QVR1", then one record per call: a tag and its texts, each a LEB128 length
// and the bytes. The problem closes it: TAG_PROBLEM with the kind's number and the detail, or
// TAG_END alone.
constexpr std::string_view MAGIC = "QVR1";
constexpr char TAG_UNIT = 'U';        // add_unit(location, text)
constexpr char TAG_VALID_UNIT = 'V';  // add_valid_unit(location, text)
constexpr char TAG_COUNT_ONLY = 'C';  // add_count_only(text)
constexpr char TAG_DIAGNOSTIC = 'D';  // diagnose(operation, path, cause): operation and cause
constexpr char TAG_PROBLEM = 'P';     // the problem: kind (one byte as text) and detail
constexpr char TAG_END = 'E';         // no problem

// The recorder compresses its byte form in pieces of about this size, which stay in the
// processor's cache between the reader's calls and zstd.
constexpr std::size_t PIECE_BYTES = std::size_t{128} << 10;

void append_length(ByteBuffer& out, std::uint64_t length) {
    do {
        const auto low = static_cast<unsigned char>(length & 0x7F);
        length >>= 7;
        out.push_back(static_cast<char>(length ? (low | 0x80) : low));
    } while (length);
}

void append_text(ByteBuffer& out, std::string_view text) {
    append_length(out, text.size());
    out.append(text);
}

constexpr int PROBLEM_KINDS = static_cast<int>(ProblemKind::no_text) + 1;

// One record of a byte form: its tag and texts.
struct Record {
    char tag = 0;
    std::string_view first;
    std::string_view second;
};

// Reads the record at `pos` of `bytes` (the first bytes of a byte form) into `record`; gives
// where the next one starts, or nothing when `bytes` ends before this one does. Throws
// DamagedReading on what cannot be a record.
std::optional<std::size_t> read_record(std::string_view bytes, std::size_t pos, Record& record) {
    if (pos >= bytes.size()) return std::nullopt;
    record.tag = bytes[pos++];
    int texts = 2;
    if (record.tag == TAG_END)
        texts = 0;
    else if (record.tag == TAG_COUNT_ONLY)
        texts = 1;
    else if (record.tag != TAG_UNIT && record.tag != TAG_VALID_UNIT && record.tag != TAG_DIAGNOSTIC &&
             record.tag != TAG_PROBLEM)
        throw DamagedReading("cached reading: unknown record");
    for (int text = 0; text < texts; ++text) {
        std::uint64_t length = 0;
        for (int shift = 0;; shift += 7) {
            if (pos >= bytes.size()) return std::nullopt;
            if (shift > 63) throw DamagedReading("cached reading: bad length");
            const auto byte = static_cast<unsigned char>(bytes[pos++]);
            length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) break;
        }
        if (length > bytes.size() - pos) return std::nullopt;
        (text == 0 ? record.first : record.second) = bytes.substr(pos, length);
        pos += length;
    }
    if (record.tag == TAG_PROBLEM &&
        (record.first.size() != 1 || record.first[0] < 0 || record.first[0] >= PROBLEM_KINDS))
        throw DamagedReading("cached reading: unknown problem");
    return pos;
}

}  // namespace

void replay_reading(std::string_view frame, std::size_t size, ZstdDecompressor& decompressor, ByteBuffer& buffer,
                    const std::string& path, UnitSink& out) {
    struct Diagnostic {
        std::string operation;
        std::string cause;
    };
    std::vector<Diagnostic> diagnostics;
    std::optional<ReadProblem> problem;
    bool closed = false;
    std::size_t given = 0;  // bytes of the byte form decompressed so far
    // The buffer holds [start, end): the bytes not replayed yet, a record cut by the piece's
    // end at most, moved to the front before the next piece.
    buffer.resize_for_overwrite(std::max(buffer.capacity(), PIECE_BYTES));
    std::size_t start = 0;
    std::size_t end = 0;
    bool magic_checked = false;
    decompressor.start(frame);
    for (;;) {
        const std::string_view bytes(buffer.data(), end);
        if (!magic_checked && end >= MAGIC.size()) {
            if (bytes.substr(0, MAGIC.size()) != MAGIC) throw DamagedReading("cached reading: not a reading");
            start = MAGIC.size();
            magic_checked = true;
        }
        Record record;
        while (magic_checked && !closed) {
            const std::optional<std::size_t> next = read_record(bytes, start, record);
            if (!next) break;
            start = *next;
            switch (record.tag) {
                case TAG_UNIT:
                    out.add_unit(record.first, record.second);
                    break;
                case TAG_VALID_UNIT:
                    out.add_valid_unit(record.first, record.second);
                    break;
                case TAG_COUNT_ONLY:
                    out.add_count_only(record.first);
                    break;
                case TAG_DIAGNOSTIC:
                    diagnostics.push_back({std::string(record.first), std::string(record.second)});
                    break;
                case TAG_PROBLEM:
                    problem = ReadProblem{static_cast<ProblemKind>(record.first[0]), std::string(record.second)};
                    closed = true;
                    break;
                default:  // TAG_END
                    closed = true;
                    break;
            }
        }
        if (closed && start != end) throw DamagedReading("cached reading: bytes after the end");
        if (decompressor.done()) break;
        // What is left (a record the piece cut) to the front; a record longer than the buffer
        // makes it grow.
        if (start > 0) {
            std::memmove(buffer.data(), buffer.data() + start, end - start);
            end -= start;
            start = 0;
        }
        if (end == buffer.size()) buffer.resize_for_overwrite(buffer.size() * 2);
        std::size_t read = 0;
        try {
            read = decompressor.read(buffer.data() + end, buffer.size() - end);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::runtime_error& failure) {
            throw DamagedReading(failure.what());
        }
        end += read;
        given += read;
        if (given > size) throw DamagedReading("cached reading: longer than kept");
    }
    if (!closed || given != size) throw DamagedReading("cached reading: cut short");
    for (const Diagnostic& diagnostic : diagnostics) out.diagnose(diagnostic.operation, path, diagnostic.cause);
    if (problem) out.report_problem(std::move(*problem));
}

RecordingSink::RecordingSink(UnitSink& target, std::size_t max_bytes, ReadingPools& pools)
    : target_(target), max_bytes_(max_bytes), pools_(pools), compressor_(pools.take_compressor()) {
    // The frame first: it takes the largest buffer idle, and a piece needs little.
    frame_ = pools_.take_buffer();
    piece_ = pools_.take_buffer();
    try {
        piece_.append(MAGIC);
    } catch (...) {
        give_up();
    }
}

RecordingSink::~RecordingSink() {
    pools_.give_back(std::move(compressor_));
    pools_.give_back(std::move(piece_));
    pools_.give_back(std::move(frame_));
}

void RecordingSink::give_up() noexcept {
    given_up_ = true;
    piece_.clear();
    frame_.clear();
}

void RecordingSink::compress_piece() {
    // The first piece starts the frame, of a size not known yet.
    if (!started_) compressor_->start();
    started_ = true;
    compressor_->add(piece_.view(), frame_);
    compressed_ += piece_.size();
    piece_.clear();
}

void RecordingSink::record(char tag, std::string_view first, std::string_view second) noexcept {
    if (given_up_) return;
    // Tag, two lengths of at most ten bytes, the texts.
    const std::size_t most = 21 + first.size() + second.size();
    if (compressed_ + piece_.size() + most > max_bytes_) {
        give_up();
        return;
    }
    try {
        piece_.push_back(tag);
        append_text(piece_, first);
        if (tag != TAG_COUNT_ONLY) append_text(piece_, second);
        if (piece_.size() >= PIECE_BYTES) compress_piece();
    } catch (...) {
        give_up();
    }
}

void RecordingSink::add_unit(std::string_view location, std::string_view text) {
    target_.add_unit(location, text);
    record(TAG_UNIT, location, text);
}

void RecordingSink::add_valid_unit(std::string_view location, std::string_view text) {
    target_.add_valid_unit(location, text);
    record(TAG_VALID_UNIT, location, text);
}

void RecordingSink::add_count_only(std::string_view text) {
    target_.add_count_only(text);
    record(TAG_COUNT_ONLY, text);
}

void RecordingSink::diagnose(std::string_view operation, std::string_view path, std::string_view cause) noexcept {
    target_.diagnose(operation, path, cause);
    record(TAG_DIAGNOSTIC, operation, cause);
}

std::optional<KeptReading> RecordingSink::finish() {
    if (given_up_) return std::nullopt;
    given_up_ = true;
    try {
        if (problem()) {
            const char kind = static_cast<char>(problem()->kind);
            piece_.push_back(TAG_PROBLEM);
            append_text(piece_, std::string_view(&kind, 1));
            append_text(piece_, problem()->detail);
        } else {
            piece_.push_back(TAG_END);
        }
        // A reading held whole in its piece (most are) is compressed as one known size.
        if (!started_) {
            compressor_->start(piece_.size());
            started_ = true;
        }
        compress_piece();
        compressor_->end(frame_);
    } catch (const std::exception&) {
        // No memory, or zstd failed: the reading is not kept (the search goes on as read).
        frame_.clear();
        return std::nullopt;
    }
    return KeptReading{std::exchange(frame_, ByteBuffer()), compressed_};
}

}  // namespace quorvane
