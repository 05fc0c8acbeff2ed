// The record of a reading: its byte form, its replay, and the sink that makes it.
#include "cache/cached_reading.hpp"

#include <cstdint>
#include <stdexcept>
#include <utility>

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

// Reads the records of a byte form one after the other, every length checked.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool at_end() const { return pos_ == bytes_.size(); }
    char tag() {
        if (pos_ >= bytes_.size()) throw std::runtime_error("cached reading: cut short");
        return bytes_[pos_++];
    }
    std::string_view text() {
        std::uint64_t length = 0;
        for (int shift = 0;; shift += 7) {
            if (pos_ >= bytes_.size() || shift > 63) throw std::runtime_error("cached reading: bad length");
            const auto byte = static_cast<unsigned char>(bytes_[pos_++]);
            length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) break;
        }
        if (length > bytes_.size() - pos_) throw std::runtime_error("cached reading: text past the end");
        const std::string_view text = bytes_.substr(pos_, length);
        pos_ += length;
        return text;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

constexpr int PROBLEM_KINDS = static_cast<int>(ProblemKind::no_text) + 1;

// Walks the records of `bytes`, calling `on_call(tag, reader)` for each call record; returns
// the closing problem. Throws std::runtime_error on anything malformed.
template <typename OnCall>
std::optional<ReadProblem> walk(std::string_view bytes, OnCall&& on_call) {
    if (bytes.substr(0, MAGIC.size()) != MAGIC) throw std::runtime_error("cached reading: not a reading");
    Reader reader(bytes.substr(MAGIC.size()));
    for (;;) {
        const char tag = reader.tag();
        if (tag == TAG_END || tag == TAG_PROBLEM) {
            std::optional<ReadProblem> problem;
            if (tag == TAG_PROBLEM) {
                const std::string_view kind = reader.text();
                if (kind.size() != 1 || kind[0] < 0 || kind[0] >= PROBLEM_KINDS)
                    throw std::runtime_error("cached reading: unknown problem");
                problem = ReadProblem{static_cast<ProblemKind>(kind[0]), std::string(reader.text())};
            }
            if (!reader.at_end()) throw std::runtime_error("cached reading: bytes after the end");
            return problem;
        }
        if (tag != TAG_UNIT && tag != TAG_VALID_UNIT && tag != TAG_COUNT_ONLY && tag != TAG_DIAGNOSTIC)
            throw std::runtime_error("cached reading: unknown record");
        on_call(tag, reader);
    }
}

}  // namespace

CachedReading CachedReading::parse(ByteBuffer bytes) {
    walk(bytes.view(), [](char tag, Reader& reader) {
        reader.text();
        if (tag != TAG_COUNT_ONLY) reader.text();
    });
    CachedReading reading;
    reading.bytes_ = std::move(bytes);
    return reading;
}

void CachedReading::replay(const std::string& path, UnitSink& out) const {
    std::optional<ReadProblem> problem = walk(bytes_.view(), [&](char tag, Reader& reader) {
        const std::string_view first = reader.text();
        switch (tag) {
            case TAG_UNIT:
                out.add_unit(first, reader.text());
                break;
            case TAG_VALID_UNIT:
                out.add_valid_unit(first, reader.text());
                break;
            case TAG_COUNT_ONLY:
                out.add_count_only(first);
                break;
            default:
                out.diagnose(first, path, reader.text());
                break;
        }
    });
    if (problem) out.report_problem(std::move(*problem));
}

RecordingSink::RecordingSink(UnitSink& target, std::size_t max_bytes, ReadingPools& pools)
    : target_(target), max_bytes_(max_bytes), pools_(pools), compressor_(pools.take_compressor()) {
    piece_ = pools_.take_buffer();
    frame_ = pools_.take_buffer();
    try {
        piece_.append(MAGIC);
        recorded_ = piece_.size();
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
    piece_.clear();
}

void RecordingSink::record(char tag, std::string_view first, std::string_view second) noexcept {
    if (given_up_) return;
    // Tag, two lengths of at most ten bytes, the texts.
    const std::size_t most = 21 + first.size() + second.size();
    if (recorded_ + most > max_bytes_) {
        give_up();
        return;
    }
    try {
        const std::size_t before = piece_.size();
        piece_.push_back(tag);
        append_text(piece_, first);
        if (tag != TAG_COUNT_ONLY) append_text(piece_, second);
        recorded_ += piece_.size() - before;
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
        const std::size_t before = piece_.size();
        if (problem()) {
            piece_.push_back(TAG_PROBLEM);
            append_text(piece_, std::string(1, static_cast<char>(problem()->kind)));
            append_text(piece_, problem()->detail);
        } else {
            piece_.push_back(TAG_END);
        }
        recorded_ += piece_.size() - before;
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
    return KeptReading{std::exchange(frame_, ByteBuffer()), recorded_};
}

}  // namespace quorvane
