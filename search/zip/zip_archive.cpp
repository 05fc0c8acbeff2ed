// The libzip wrapper: the only place that calls libzip.
#include "search/zip/zip_archive.hpp"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "base/file_access.hpp"
#include "base/read_failure.hpp"
#include "search/library_versions.hpp"
#include "search/zip/inflate.hpp"

namespace quorvane {

namespace {

std::string fold_ascii_case(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// True for an entry of plain deflated data whose sizes and CRC-32 the archive records: one that
// this wrapper inflates itself (anything else is left to libzip).
bool is_plain_deflate(const zip_stat_t& info) {
    constexpr zip_uint64_t needed =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    return (info.valid & needed) == needed && info.comp_method == ZIP_CM_DEFLATE &&
           info.encryption_method == ZIP_EM_NONE;
}

// Inflates the plain deflated entry `index` of `archive` (described by `info`, named `name`) as a
// stream, handing each piece of at most ZipArchive::CHUNK_BYTES to `hand_over(bytes, size)`,
// and checks its CRC-32 at the end (with a faster CRC than libzip's own). Throws
// std::runtime_error when the entry cannot be read or is damaged.
template <typename HandOver>
void inflate_stream(zip* archive, std::uint64_t index, const zip_stat_t& info, const std::string& name,
                    HandOver&& hand_over) {
    const auto damaged = [&name](const std::string& cause) {
        return std::runtime_error("cannot read entry " + name + ": " + cause);
    };
    const std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
    if (!file) throw std::runtime_error("cannot open entry " + name + ": " + zip_strerror(archive));
    StreamInflater inflater;
    constexpr std::size_t CHUNK = ZipArchive::CHUNK_BYTES;
    const auto buffers = std::make_unique_for_overwrite<char[]>(2 * CHUNK);
    char* const in = buffers.get();
    char* const out = in + CHUNK;
    std::uint64_t unread = info.comp_size;  // compressed bytes not read yet
    std::string_view input;
    std::uint32_t crc = 0;
    bool ended = false;
    bool filled = false;  // the last call filled the output: it may hold more without input
    while (!ended) {
        if (input.empty() && !filled) {
            // The compressed bytes end before the stream does: the entry is cut short.
            if (unread == 0) throw damaged(zip_error_text(ZIP_ER_COMPRESSED_DATA));
            const zip_int64_t n =
                zip_fread(file.get(), in, static_cast<std::size_t>(std::min<std::uint64_t>(CHUNK, unread)));
            if (n < 0) throw damaged(zip_file_strerror(file.get()));
            if (n == 0) throw damaged(zip_error_text(ZIP_ER_EOF));
            unread -= static_cast<std::uint64_t>(n);
            input = std::string_view(in, static_cast<std::size_t>(n));
        }
        std::size_t written = 0;
        try {
            written = inflater.inflate(input, out, CHUNK, ended);
        } catch (const std::runtime_error&) {
            throw damaged(zip_error_text(ZIP_ER_COMPRESSED_DATA));
        }
        filled = written == CHUNK;
        if (written == 0) continue;
        crc = crc32_after(crc, std::string_view(out, written));
        hand_over(out, written);
    }
    if (crc != info.crc) throw damaged(zip_error_text(ZIP_ER_CRC));
}

}  // namespace

void ZipArchive::Closer::operator()(zip* archive) const { zip_discard(archive); }

ZipArchive::ZipArchive(const std::string& path, std::uint64_t budget, std::uint64_t in_memory_up_to,
                       std::uint64_t whole_inflate_up_to)
    : path_(path), budget_(budget), whole_inflate_up_to_(whole_inflate_up_to) {
    std::uint64_t size = 0;
    FileDescriptor fd = open_regular_file(path, size);
    zip* archive = nullptr;
    int error = 0;
    if (size <= in_memory_up_to) {
        bytes_ = read_to_end(fd, size);
        zip_error_t source_error;
        zip_error_init(&source_error);
        zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &source_error);
        if (source != nullptr) {
            // The archive takes over the source when it opens; otherwise it is ours to free.
            archive = zip_open_from_source(source, ZIP_RDONLY, &source_error);
            if (archive == nullptr) zip_source_free(source);
        }
        error = zip_error_code_zip(&source_error);
        zip_error_fini(&source_error);
    } else {
        // zip_fdopen takes over the descriptor when it succeeds.
        archive = zip_fdopen(fd.get(), 0, &error);
        if (archive != nullptr) fd.release();
    }
    if (archive == nullptr) throw std::runtime_error("not a ZIP archive: " + zip_error_text(error));
    archive_.reset(archive);

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) throw std::runtime_error("cannot list the archive's entries");
    names_.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        names_.emplace_back(name != nullptr ? name : "");
        index_by_name_.try_emplace(names_.back(), static_cast<std::uint64_t>(i));
        index_by_folded_name_.try_emplace(fold_ascii_case(names_.back()), static_cast<std::uint64_t>(i));
    }
}

ZipArchive::~ZipArchive() = default;
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;

std::optional<std::uint64_t> ZipArchive::find(std::string_view name) const {
    if (const auto it = index_by_name_.find(std::string(name)); it != index_by_name_.end()) return it->second;
    if (const auto it = index_by_folded_name_.find(fold_ascii_case(name)); it != index_by_folded_name_.end())
        return it->second;
    return std::nullopt;
}

std::string ZipArchive::read(std::string_view name, std::uint64_t limit) const {
    const auto index = find(name);
    if (!index) throw std::runtime_error("the archive has no entry " + std::string(name));
    return read_index(*index, limit);
}

std::optional<std::string> ZipArchive::read_if_present(std::string_view name, std::uint64_t limit) const {
    const auto index = find(name);
    if (!index) return std::nullopt;
    return read_index(*index, limit);
}

void ZipArchive::read_chunks(std::string_view name, const std::function<void(std::string_view)>& sink,
                             std::uint64_t limit) const {
    const auto index = find(name);
    if (!index) throw std::runtime_error("the archive has no entry " + std::string(name));
    read_index_chunks(*index, limit, sink);
}

std::uint64_t ZipArchive::declared_size(std::uint64_t index) const {
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(archive_.get(), index, 0, &info) == 0 && (info.valid & ZIP_STAT_SIZE) != 0) return info.size;
    return 0;
}

std::string ZipArchive::read_index(std::uint64_t index, std::uint64_t limit) const {
    const std::uint64_t declared = declared_size(index);
    // The declared size only sizes the first allocation (a lying size is refused or caught by
    // the limit on the inflated bytes).
    std::string bytes;
    bytes.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(declared, std::min<std::uint64_t>(limit, 64u << 20))));
    read_index_chunks(index, limit, [&bytes](std::string_view chunk) { bytes.append(chunk); });
    return bytes;
}

bool ZipArchive::inflate_whole(std::uint64_t index, const zip_stat_t& info) const {
    if (info.size == 0 || info.size > whole_inflate_up_to_) return false;
    // Deflate never grows data by more than a few bytes per 16 KiB block; a larger compressed
    // size is a damaged entry, left to the stream to report.
    if (info.comp_size > info.size + info.size / 256 + 1024) return false;

    const std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive_.get(), index, ZIP_FL_COMPRESSED));
    if (!file) return false;
    const auto compressed_size = static_cast<std::size_t>(info.comp_size);
    if (compressed_.size() < compressed_size) compressed_.resize(compressed_size);
    std::size_t got = 0;
    while (got < compressed_size) {
        const zip_int64_t n = zip_fread(file.get(), compressed_.data() + got, compressed_size - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }

    if (!inflater_) inflater_ = std::make_unique<WholeInflater>();
    const auto size = static_cast<std::size_t>(info.size);
    if (inflated_.size() < size) inflated_.resize(size);
    return inflater_->inflate(std::string_view(compressed_.data(), compressed_size), inflated_.data(), size) &&
           crc32_after(0, std::string_view(inflated_.data(), size)) == info.crc;
}

void ZipArchive::read_index_chunks(std::uint64_t index, std::uint64_t limit,
                                   const std::function<void(std::string_view)>& sink) const {
    const std::string& name = names_[index];
    zip_stat_t info;
    zip_stat_init(&info);
    const bool known = zip_stat_index(archive_.get(), index, 0, &info) == 0;
    const std::uint64_t declared = known && (info.valid & ZIP_STAT_SIZE) != 0 ? info.size : 0;

    if (declared > limit)
        throw ReadFailure(ProblemKind::over_limit,
                          "entry " + name + " declares more than " + std::to_string(limit >> 20) + " MiB");

    // The limit is checked on the bytes actually inflated, since a declared size can lie.
    std::uint64_t inflated = 0;
    const auto hand_over = [&](const char* bytes, std::size_t n) {
        inflated += n;
        if (inflated > limit)
            throw ReadFailure(ProblemKind::over_limit,
                              "entry " + name + " inflates beyond " + std::to_string(limit >> 20) + " MiB");
        inflated_so_far_ += n;
        if (inflated_so_far_ > budget_)
            throw ReadFailure(ProblemKind::over_limit, "the archive's entries inflate beyond " +
                                                           std::to_string(budget_ >> 20) + " MiB together");
        sink(std::string_view(bytes, n));
    };

    if (known && is_plain_deflate(info)) {
        if (inflate_whole(index, info)) {
            // Taken out of the archive while handed over: the sink may read another entry.
            std::string bytes = std::exchange(inflated_, {});
            const auto size = static_cast<std::size_t>(info.size);
            for (std::size_t at = 0; at < size; at += CHUNK_BYTES)
                hand_over(bytes.data() + at, std::min(CHUNK_BYTES, size - at));
            if (bytes.size() > inflated_.size()) inflated_ = std::move(bytes);
            return;
        }
        // Too large to inflate whole, or unsound: the stream reads it and reports any damage.
        inflate_stream(archive_.get(), index, info, name, hand_over);
        return;
    }

    const std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive_.get(), index, 0));
    if (!file) throw std::runtime_error("cannot open entry " + name + ": " + zip_strerror(archive_.get()));

    char chunk[CHUNK_BYTES];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk, CHUNK_BYTES);
        if (n < 0) throw std::runtime_error("cannot read entry " + name + ": " + zip_file_strerror(file.get()));
        if (n == 0) break;
        hand_over(chunk, static_cast<std::size_t>(n));
    }
}

std::string libzip_version() { return zip_libzip_version(); }

}  // namespace quorvane
