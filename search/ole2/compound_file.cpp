// Reading OLE2 compound files: header, allocation tables, directory and streams, all bounded.
#include "search/ole2/compound_file.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/read_failure.hpp"
#include "search/ole2/ole2_layout.hpp"
#include "search/text/utf16.hpp"

namespace quorvane {

namespace {

using namespace ole2;

// Storages nested deeper than this are not listed: no Office format nests more than a few,
// and a path's length grows with the depth.
constexpr std::size_t MAX_STORAGE_DEPTH = 32;

// Opens an OLE2 compound file and hands out its streams whole by path. Both constructors read in a
// fixed order: the header gives the sector geometry, the allocation table gives the links between
// sectors, and the directory, itself a chain in that table, gives the stream list and the start of
// the mini stream. Later reads find a stream in that list, let chain turn its start into sector
// numbers, and copy those from the file or, for small streams, from the mini stream kept in
// memory. Sizes and links come from the file, so they are checked against its real extent; broken
// structure ends here as a ReadFailure.
[[noreturn]] void damaged(const std::string& what) {
    throw ReadFailure(ProblemKind::damaged, "compound file: " + what);
}

// Rounds up without adding to `bytes` first, so a size near the 64-bit maximum cannot wrap: 1000
// bytes in sectors of 512 give 1 + 1 = 2.
std::uint64_t sectors_for(std::uint64_t bytes, std::uint64_t sector_bytes) {
    return bytes / sector_bytes + (bytes % sector_bytes != 0 ? 1 : 0);
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_path(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

// The entry's name: UTF-16LE of at most 31 code units before its terminating zero.
std::string entry_name(const unsigned char* entry) {
    // The stored length counts bytes and includes the terminating zero: "Workbook" stores (8 + 1)
    // * 2 = 18, of which 16 are decoded. An odd length or one outside 2 to 64 yields an empty
    // name, not an error, so one bad entry does not stop the listing.
    const std::size_t name_bytes = le16(&entry[0x40]);
    if (name_bytes < 2 || name_bytes > 64 || name_bytes % 2 != 0) return {};
    std::string name;
    Utf16Decoder decoder(Utf16Order::little_endian);
    decoder.decode(std::string_view(reinterpret_cast<const char*>(entry), name_bytes - 2), name);
    decoder.finish();
    return name;
}

}  // namespace

CompoundFile::CompoundFile(const std::string& path) {
    std::uint64_t size = 0;
    source_ = open_regular_file(path, size);
    file_size_ = size;
    read_header();
    read_fat();
    read_directory();
}

// Takes over an already opened source. The three reads depend on each other in this order:
// read_fat needs the sector size and count, and read_directory needs a filled fat_.
CompoundFile::CompoundFile(Source source, std::uint64_t size) : source_(std::move(source)), file_size_(size) {
    read_header();
    read_fat();
    read_directory();
}

CompoundFile CompoundFile::from_bytes(std::string bytes) {
    // The size is taken before the move, which may leave `bytes` empty.
    const std::uint64_t size = bytes.size();
    return CompoundFile(Source(std::move(bytes)), size);
}

void CompoundFile::read_at(std::uint64_t offset, char* into, std::size_t length) const {
    if (const std::string* bytes = std::get_if<std::string>(&source_)) {
        // Compares by subtraction, since `offset + length` could wrap; the first test keeps that
        // subtraction from going below zero.
        if (offset > bytes->size() || bytes->size() - offset < length) damaged("a read past the end of the file");
        std::memcpy(into, bytes->data() + offset, length);
        return;
    }
    const FileDescriptor& fd = std::get<FileDescriptor>(source_);
    // One call may deliver fewer bytes than asked for, so the loop goes on until `length` is used
    // up. Zero bytes before that means the file ended early, which is damage; a negative result is
    // a failed read and is reported as unreadable.
    while (length > 0) {
        const long n = read_some_at(fd, into, length, offset);
        if (n < 0) throw ReadFailure(ProblemKind::unreadable, "compound file: the file cannot be read");
        if (n == 0) damaged("a read past the end of the file");
        into += n;
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::size_t>(n);
    }
}

void CompoundFile::read_header() {
    // With the full 512 bytes present, every fixed header offset used here and in the later steps
    // lies inside header_.
    if (file_size_ < HEADER_BYTES) damaged("shorter than its header");
    header_.resize(HEADER_BYTES);
    read_at(0, reinterpret_cast<char*>(header_.data()), HEADER_BYTES);
    if (!std::equal(MAGIC.begin(), MAGIC.end(), header_.begin())) damaged("no compound file signature");
    major_version_ = le16(&header_[0x1A]);
    const std::uint16_t shift = le16(&header_[0x1E]);
    // Only two pairs are accepted: version 3 with 1 << 9 = 512 bytes a sector, and version 4 with
    // 1 << 12 = 4096. The other size arithmetic relies on sector_bytes_ being one of these.
    if (!((major_version_ == 3 && shift == 9) || (major_version_ == 4 && shift == 12)))
        damaged("unknown version or sector size");
    // A shift of 6 means 64 bytes, the value MINI_SECTOR_BYTES fixes for all mini stream
    // arithmetic.
    if (le16(&header_[0x20]) != 6) damaged("unknown mini sector size");
    sector_bytes_ = std::size_t{1} << shift;
    // The header takes the place of sector -1; a last sector cut short still counts.
    sector_count_ = file_size_ > sector_bytes_ ? sectors_for(file_size_ - sector_bytes_, sector_bytes_) : 0;
    mini_cutoff_ = le32(&header_[0x38]);
}

std::string CompoundFile::read_sectors(const std::vector<std::uint32_t>& sectors, std::uint64_t size) const {
    // Allocates the full size up front, so callers must have bounded `size` already. The zero fill
    // also supplies the bytes a truncated last sector lacks.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::uint64_t done = 0;
    for (const std::uint32_t sector : sectors) {
        if (done >= size) break;
        // Sector 0 starts one sector into the file, after the header's place. In a file of 1300
        // bytes with 512-byte sectors, sector 1 starts at 1024 and has 276 bytes; the other 236
        // stay zero.
        const std::uint64_t offset = (std::uint64_t{sector} + 1) * sector_bytes_;
        // The file's last sector may be cut short: what it lacks reads as zeros.
        const std::uint64_t in_file = offset < file_size_ ? file_size_ - offset : 0;
        const std::uint64_t wanted = std::min<std::uint64_t>(sector_bytes_, size - done);
        read_at(offset, bytes.data() + done, static_cast<std::size_t>(std::min(wanted, in_file)));
        // Advances by the wanted length, not by what was read, so the following sectors keep their
        // position in the result.
        done += wanted;
    }
    return bytes;
}

// Follows links from `start` through `table`, which is fat_ for regular sectors or mini_fat_ for
// mini sectors; `limit` is the number of sectors of that kind. With `wanted` set it stops once
// that many are collected, so links beyond the declared size are not examined, and a chain that
// ends sooner is damage. Without it the chain runs to its end marker.
std::vector<std::uint32_t> CompoundFile::chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                                               std::uint64_t limit, std::optional<std::uint64_t> wanted) const {
    std::vector<std::uint32_t> sectors;
    std::vector<bool> seen(static_cast<std::size_t>(limit));
    std::uint32_t current = start;
    while (current < FIRST_SPECIAL_SECTOR && (!wanted || sectors.size() < *wanted)) {
        if (current >= limit) damaged("a sector chain leads outside the file");
        if (seen[current]) damaged("a sector chain loops");
        seen[current] = true;
        sectors.push_back(current);
        // A sector the table does not cover counts as the end of the chain, so a short table is an
        // error only where a known size needs more sectors.
        current = current < table.size() ? table[current] : NO_ENTRY;
    }
    if (wanted && sectors.size() < *wanted) damaged("a stream's sectors end before its size");
    return sectors;
}

void CompoundFile::read_fat() {
    const std::uint64_t fat_sectors = le32(&header_[0x2C]);
    // Bounds the count before anything is collected or reserved from it.
    if (fat_sectors > sector_count_) damaged("more allocation table sectors than the file holds");
    const std::size_t per_sector = sector_bytes_ / 4;
    std::vector<std::uint32_t> locations;
    for (std::size_t i = 0; i < HEADER_FAT_SECTORS && locations.size() < fat_sectors; ++i)
        locations.push_back(le32(&header_[0x4C + 4 * i]));
    // Further locations stand in a chain of list sectors, each ending in the next one's number.
    std::vector<bool> seen(static_cast<std::size_t>(sector_count_));
    std::vector<unsigned char> sector(sector_bytes_);
    std::uint32_t list = le32(&header_[0x44]);
    // Needed only beyond the header's 109 locations. A list sector of 512 bytes holds 128 numbers:
    // 127 locations and, last, the next list sector. `seen` stops a loop that would otherwise
    // supply the same locations again.
    while (locations.size() < fat_sectors && list < FIRST_SPECIAL_SECTOR) {
        if (list >= sector_count_ || seen[list]) damaged("the allocation table's list loops or leaves the file");
        seen[list] = true;
        const std::string bytes = read_sectors({list}, sector_bytes_);
        std::memcpy(sector.data(), bytes.data(), sector_bytes_);
        for (std::size_t i = 0; i + 1 < per_sector && locations.size() < fat_sectors; ++i)
            locations.push_back(le32(&sector[4 * i]));
        list = le32(&sector[4 * (per_sector - 1)]);
    }
    fat_.reserve(locations.size() * per_sector);
    for (const std::uint32_t location : locations) {
        // Special numbers also exceed the sector count, so they are told apart inside: they end
        // the list and leave fat_ shorter, while an ordinary number out of range is damage.
        if (location >= sector_count_) {
            if (location >= FIRST_SPECIAL_SECTOR) break;  // a list that ends early
            damaged("an allocation table sector lies outside the file");
        }
        const std::string bytes = read_sectors({location}, sector_bytes_);
        for (std::size_t i = 0; i < per_sector; ++i)
            fat_.push_back(le32(reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i));
    }
}

void CompoundFile::read_directory() {
    // The directory's length is not taken from a size field here, so its chain is followed to the
    // end marker.
    const std::vector<std::uint32_t> sectors = chain(le32(&header_[0x30]), fat_, sector_count_, std::nullopt);
    const std::string bytes = read_sectors(sectors, std::uint64_t{sectors.size()} * sector_bytes_);
    const std::size_t entry_count = bytes.size() / ENTRY_BYTES;
    // entry(0) is read below without a check of its own, so at least one entry must exist.
    if (entry_count == 0) damaged("no directory");
    const auto entry = [&bytes](std::size_t index) {
        return reinterpret_cast<const unsigned char*>(bytes.data()) + index * ENTRY_BYTES;
    };
    const auto size_of = [this](const unsigned char* at) {
        const std::uint64_t low = le32(&at[0x78]);
        // In version 3 only the low 32 bits count as the size, and the upper field is ignored;
        // version 4 joins both halves.
        return major_version_ == 3 ? low : low | std::uint64_t{le32(&at[0x7C])} << 32;
    };
    if (entry(0)[0x42] != ROOT_ENTRY) damaged("the directory has no root");

    // The tree of each storage (its children's left and right links) is walked with an
    // explicit stack, each entry at most once whatever the links say.
    struct Pending {
        std::uint32_t index;
        std::size_t depth;
        std::string prefix;
    };
    std::vector<bool> seen(entry_count);
    // Marking the root first keeps a link back to entry 0 from being walked as a child.
    seen[0] = true;
    std::vector<Pending> stack{{le32(&entry(0)[0x4C]), 1, ""}};
    std::vector<std::pair<std::uint32_t, Stream>> found;
    while (!stack.empty()) {
        Pending pending = std::move(stack.back());
        stack.pop_back();
        // Absent links such as NO_ENTRY fall out here with other numbers past the directory, so
        // the pushes below need no test.
        if (pending.index >= entry_count || seen[pending.index]) continue;
        seen[pending.index] = true;
        const unsigned char* at = entry(pending.index);
        // Siblings share the storage, hence the same depth and prefix. They are pushed before the
        // entry's type is looked at, so an entry of another type does not hide its neighbours.
        stack.push_back({le32(&at[0x44]), pending.depth, pending.prefix});
        stack.push_back({le32(&at[0x48]), pending.depth, pending.prefix});
        const std::string path = pending.prefix + entry_name(at);
        if (at[0x42] == STREAM_ENTRY) {
            found.push_back({pending.index, Stream{path, le32(&at[0x74]), size_of(at)}});
        } else if (at[0x42] == STORAGE_ENTRY && pending.depth < MAX_STORAGE_DEPTH) {
            // Only a storage's child link goes a level down. Its name becomes part of the prefix:
            // below "ObjectPool", a storage "_1" gives its children "ObjectPool/_1/".
            stack.push_back({le32(&at[0x4C]), pending.depth + 1, path + "/"});
        }
    }
    // The stack yields entries in an order set by the links; sorting by entry index makes streams_
    // follow the directory's own sequence, which also decides the match find returns when paths
    // are equal.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [index, stream] : found) streams_.push_back(std::move(stream));

    const unsigned char* root = entry(0);
    // The root entry's start and size describe the mini stream. With size zero, mini_stream_ and
    // mini_fat_ stay empty.
    if (size_of(root) > 0) read_mini_stream(le32(&root[0x74]), size_of(root));
}

void CompoundFile::read_mini_stream(std::uint32_t start, std::uint64_t size) {
    // Both size checks must come before read_sectors, which allocates `size` bytes at once.
    if (size > MAX_OLE2_STREAM_BYTES)
        throw ReadFailure(ProblemKind::over_limit,
                          "compound file: the mini stream passes " + std::to_string(MAX_OLE2_STREAM_BYTES) + " bytes");
    if (size > sector_count_ * sector_bytes_) damaged("the mini stream is larger than the file");
    mini_stream_ = read_sectors(chain(start, fat_, sector_count_, sectors_for(size, sector_bytes_)), size);
    const std::vector<std::uint32_t> sectors = chain(le32(&header_[0x3C]), fat_, sector_count_, std::nullopt);
    const std::string table = read_sectors(sectors, std::uint64_t{sectors.size()} * sector_bytes_);
    mini_fat_.resize(table.size() / 4);
    for (std::size_t i = 0; i < mini_fat_.size(); ++i)
        mini_fat_[i] = le32(reinterpret_cast<const unsigned char*>(table.data()) + 4 * i);
}

// Returns the first match, or null; the pointer refers to an element of streams_.
const CompoundFile::Stream* CompoundFile::find(std::string_view path) const {
    for (const Stream& stream : streams_)
        if (same_path(stream.path, path)) return &stream;
    return nullptr;
}

std::vector<std::string> CompoundFile::stream_paths() const {
    std::vector<std::string> paths;
    for (const Stream& stream : streams_) paths.push_back(stream.path);
    return paths;
}

bool CompoundFile::has_stream(std::string_view path) const { return find(path) != nullptr; }

std::optional<std::string> CompoundFile::read_if_present(std::string_view path, std::uint64_t max_bytes) const {
    if (!has_stream(path)) return std::nullopt;
    // Only absence gives nullopt; a stream that exists but is damaged or too large still throws.
    return read(path, max_bytes);
}

std::string CompoundFile::read(std::string_view path, std::uint64_t max_bytes) const {
    const Stream* stream = find(path);
    if (stream == nullptr) damaged("no stream " + std::string(path));
    // The declared size is tested before any chain is followed or memory reserved.
    if (stream->size > max_bytes)
        throw ReadFailure(ProblemKind::over_limit, "compound file: the stream " + stream->path + " passes " +
                                                       std::to_string(max_bytes) + " bytes");
    // An empty stream returns before its start sector is looked at, so that field may hold
    // anything.
    if (stream->size == 0) return {};
    // The header's cutoff decides where a stream lives, and a size equal to the cutoff already
    // counts as regular.
    if (stream->size >= mini_cutoff_) {
        if (stream->size > sector_count_ * sector_bytes_)
            damaged("the stream " + stream->path + " is larger than the file");
        return read_sectors(chain(stream->start, fat_, sector_count_, sectors_for(stream->size, sector_bytes_)),
                            stream->size);
    }
    // A small stream lives in the mini stream, in sectors of 64 bytes.
    if (stream->size > mini_stream_.size()) damaged("the stream " + stream->path + " is larger than the mini stream");
    const std::vector<std::uint32_t> sectors =
        chain(stream->start, mini_fat_, sectors_for(mini_stream_.size(), MINI_SECTOR_BYTES),
              sectors_for(stream->size, MINI_SECTOR_BYTES));
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(stream->size));
    for (const std::uint32_t sector : sectors) {
        const std::size_t offset = std::size_t{sector} * MINI_SECTOR_BYTES;
        const std::size_t wanted = std::min<std::size_t>(MINI_SECTOR_BYTES, stream->size - bytes.size());
        // chain kept `sector` below the rounded-up count, so `offset` lies inside the mini stream
        // and the subtraction cannot wrap. In a mini stream of 1000 bytes, sector 15 starts at
        // 960: 40 bytes are copied and up to 24 zeros fill the rest.
        const std::size_t available = std::min(wanted, mini_stream_.size() - offset);
        bytes.append(mini_stream_, offset, available);
        bytes.append(wanted - available, '\0');
    }
    return bytes;
}

}  // namespace quorvane
