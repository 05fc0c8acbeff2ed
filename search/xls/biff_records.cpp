// Walking BIFF8 records and decoding their strings, across CONTINUE records, within the stream.
#include "search/xls/biff_records.hpp"

#include <stdexcept>

#include "search/text/utf16.hpp"

namespace quorvane {

namespace {

// Splits a workbook stream into records and decodes strings that may spread over several of them.
// BiffRecords walks the stream, with_continues gathers the pieces of one long structure, and
// ContinuedReader reads those pieces as one run of bytes. Records and pieces are views, so the
// stream's memory must outlive them. A read that would overrun its data throws through truncated.
constexpr std::size_t RECORD_HEADER_BYTES = 4;
constexpr std::uint8_t FLAG_HIGH_BYTE = 0x01;
constexpr std::uint8_t FLAG_PHONETIC = 0x04;
constexpr std::uint8_t FLAG_RICH = 0x08;
constexpr std::size_t RUN_BYTES = 4;

[[noreturn]] void truncated(const char* what) { throw std::runtime_error(std::string("BIFF: ") + what); }

// Collects characters as UTF-16LE code units, then decodes them once.
void decode_units(const std::string& units, std::string& out) {
    // Decoding the gathered units in one go keeps a surrogate pair whole even when its halves came
    // from different pieces.
    Utf16Decoder decoder(Utf16Order::little_endian);
    decoder.decode(units, out);
    decoder.finish();
}

}  // namespace

std::uint16_t biff_u16(std::string_view data, std::size_t at) {
    // Comparing `at` with the size first keeps the subtraction from wrapping below zero.
    if (at > data.size() || data.size() - at < 2) truncated("a record is shorter than its fields");
    return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1])
                                                                                 << 8);
}

std::uint32_t biff_u32(std::string_view data, std::size_t at) {
    return biff_u16(data, at) | static_cast<std::uint32_t>(biff_u16(data, at + 2)) << 16;
}

BiffRecords::BiffRecords(std::string_view stream, std::size_t offset) : stream_(stream), at_(offset) {
    // An offset equal to the size is accepted; next() then returns nothing.
    if (offset > stream.size()) truncated("a sheet starts past the end of the workbook stream");
}

std::optional<BiffRecord> BiffRecords::next() {
    // One to three leftover bytes also end the walk quietly. at_ never passes the stream's size,
    // so the subtraction cannot wrap.
    if (stream_.size() - at_ < RECORD_HEADER_BYTES) return std::nullopt;
    const std::uint16_t type = biff_u16(stream_, at_);
    const std::size_t length = biff_u16(stream_, at_ + 2);
    if (stream_.size() - at_ - RECORD_HEADER_BYTES < length) truncated("a record runs past the end of the stream");
    const BiffRecord record{type, stream_.substr(at_ + RECORD_HEADER_BYTES, length)};
    at_ += RECORD_HEADER_BYTES + length;
    return record;
}

std::vector<std::string_view> BiffRecords::with_continues(std::string_view first) {
    std::vector<std::string_view> segments{first};
    // The type is only peeked at, so a record of another type stays in place for the following
    // next().
    while (stream_.size() - at_ >= RECORD_HEADER_BYTES && biff_u16(stream_, at_) == biff::CONTINUE) {
        const std::optional<BiffRecord> record = next();
        segments.push_back(record->data);
    }
    return segments;
}

ContinuedReader::ContinuedReader(std::vector<std::string_view> segments) : segments_(std::move(segments)) {}

void ContinuedReader::ensure_byte() {
    // A loop rather than a single step, because pieces may be empty.
    while (segment_ < segments_.size() && at_ >= segments_[segment_].size()) {
        ++segment_;
        at_ = 0;
    }
    if (segment_ >= segments_.size()) truncated("a string runs past its records");
}

std::uint8_t ContinuedReader::u8() {
    ensure_byte();
    return static_cast<std::uint8_t>(segments_[segment_][at_++]);
}

std::uint16_t ContinuedReader::u16() {
    // The low byte is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated.
    const std::uint16_t low = u8();
    return static_cast<std::uint16_t>(low | u8() << 8);
}

std::uint32_t ContinuedReader::u32() {
    const std::uint32_t low = u16();
    return low | static_cast<std::uint32_t>(u16()) << 16;
}

void ContinuedReader::skip(std::uint64_t count) {
    while (count > 0) {
        ensure_byte();
        const std::size_t here = std::min<std::uint64_t>(count, segments_[segment_].size() - at_);
        at_ += here;
        count -= here;
    }
}

void ContinuedReader::characters(std::size_t count, bool high_byte, std::string& out) {
    std::string units;
    units.reserve(2 * std::min<std::size_t>(count, 1 << 16));
    while (count > 0) {
        // This must come before the plain ensure_byte below, which would step into the next piece
        // and let its flags byte be taken for a character.
        if (segment_ < segments_.size() && at_ >= segments_[segment_].size()) {
            // The characters go on in the next piece, which restates how they are stored.
            ensure_byte();
            high_byte = (u8() & FLAG_HIGH_BYTE) != 0;
            continue;
        }
        ensure_byte();
        const std::string_view segment = segments_[segment_];
        const std::size_t width = high_byte ? 2 : 1;
        // Only whole characters are taken: with 7 bytes left at width 2, here is 3, and the odd
        // byte makes the next pass yield 0 and throw.
        const std::size_t here = std::min(count, (segment.size() - at_) / width);
        if (here == 0) truncated("a character is split between records");
        for (std::size_t i = 0; i < here; ++i) {
            units += segment[at_ + i * width];
            units += high_byte ? segment[at_ + i * width + 1] : '\0';
        }
        at_ += here * width;
        count -= here;
    }
    decode_units(units, out);
}

void ContinuedReader::unicode_string(std::string& out) {
    const std::size_t count = u16();
    const std::uint8_t flags = u8();
    // The optional run count and phonetic size both precede the characters, so they are read now
    // and used afterwards.
    const std::size_t runs = (flags & FLAG_RICH) != 0 ? u16() : 0;
    const std::uint32_t phonetic_bytes = (flags & FLAG_PHONETIC) != 0 ? u32() : 0;
    characters(count, (flags & FLAG_HIGH_BYTE) != 0, out);
    // Formatting runs and the phonetic reading are not the cell's text.
    skip(std::uint64_t{runs} * RUN_BYTES + phonetic_bytes);
}

std::string short_unicode_string(std::string_view data) {
    if (data.size() < 2) truncated("a sheet name is cut short");
    const std::size_t count = static_cast<unsigned char>(data[0]);
    const bool high_byte = (static_cast<unsigned char>(data[1]) & FLAG_HIGH_BYTE) != 0;
    std::string out;
    ContinuedReader({data.substr(2)}).characters(count, high_byte, out);
    return out;
}

}  // namespace quorvane
