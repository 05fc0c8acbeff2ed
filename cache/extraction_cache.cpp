// The extraction cache's database: schema, lookups on read connections, batched writes on the
// writer thread, the bound on its size, and its failures.
#include "cache/extraction_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "base/diagnostics.hpp"
#include "cache/cache_place.hpp"
#include "cache/sqlite_db.hpp"
#include "cache/zstd_codec.hpp"

namespace quorvane {

namespace {

// The layout of the database; a file of another one is emptied and laid out anew. A reading's
// key and use are kept apart from its frame: SQLite rewrites a whole row to change one of its
// values, and a search marks every reading it uses.
constexpr std::int64_t SCHEMA_VERSION = 3;
constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS readings("
    " id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE, device INTEGER NOT NULL, inode INTEGER NOT NULL,"
    " size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, ctime_ns INTEGER NOT NULL, reader_version INTEGER NOT NULL,"
    " content_bytes INTEGER NOT NULL, stored_bytes INTEGER NOT NULL, last_used INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS readings_by_use ON readings(last_used);"
    "CREATE TABLE IF NOT EXISTS frames(id INTEGER PRIMARY KEY, frame BLOB NOT NULL);"
    "PRAGMA user_version=3";

constexpr const char* SELECT_KEY =
    "SELECT id, device, inode, size, mtime_ns, ctime_ns, reader_version, last_used, content_bytes FROM readings"
    " WHERE path = ?1";
constexpr const char* STORE_KEY =
    "INSERT INTO readings(path, device, inode, size, mtime_ns, ctime_ns, reader_version, content_bytes,"
    " stored_bytes, last_used) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT(path) DO UPDATE SET"
    " device = excluded.device, inode = excluded.inode, size = excluded.size, mtime_ns = excluded.mtime_ns,"
    " ctime_ns = excluded.ctime_ns, reader_version = excluded.reader_version,"
    " content_bytes = excluded.content_bytes, stored_bytes = excluded.stored_bytes,"
    " last_used = excluded.last_used RETURNING id";
constexpr const char* STORE_FRAME = "INSERT OR REPLACE INTO frames(id, frame) VALUES(?1, ?2)";
constexpr const char* TOUCH_READING = "UPDATE readings SET last_used = ?2 WHERE path = ?1";
constexpr const char* DROP_FRAME = "DELETE FROM frames WHERE id IN (SELECT id FROM readings WHERE path = ?1)";
constexpr const char* DROP_READING = "DELETE FROM readings WHERE path = ?1";

// A lookup waits this long for a lock (only a checkpoint or a recovery holds one against
// readers in WAL mode); the writer, which no search waits for, longer.
constexpr int READER_BUSY_MS = 250;
constexpr int WRITER_BUSY_MS = 5000;
// Readings queued for the writer take at most this much memory; more are dropped.
constexpr std::size_t MAX_QUEUED_BYTES = std::size_t{32} << 20;
// The writer gathers stores for up to this long, or this many bytes, before it commits them.
constexpr std::chrono::milliseconds BATCH_WAIT{100};
constexpr std::size_t BATCH_BYTES = std::size_t{8} << 20;
// The largest reading kept, before compression.
constexpr std::size_t MAX_READING_BYTES = std::size_t{512} << 20;
// Fast compression: the first search, which fills the cache, must stay about as fast as one
// without it.
constexpr int ZSTD_LEVEL = 1;
// What a row costs besides its reading and path: the key's numbers and the index entries.
constexpr std::int64_t ROW_OVERHEAD_BYTES = 96;
// A read connection's buffers are kept only while they hold at most this much.
constexpr std::size_t MAX_IDLE_FRAME_BYTES = std::size_t{16} << 20;

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string system_error(const std::string& what, const std::string& path) {
    return what + " " + quorvane::quoted(path) + ": " + std::strerror(errno);
}

// Makes the folder (mode 0700, its parents as the system makes them) when missing.
void make_folder(const std::string& folder) {
    const std::filesystem::path path(folder);
    if (path.has_parent_path()) {
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(system_error("cannot make the folder", folder));
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw std::runtime_error("not a folder: " + quorvane::quoted(folder));
}

// Makes the database file with mode 0600 when missing (SQLite gives its journal files the
// database file's mode), and takes group and other access away from one of ours.
void make_private_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error(system_error("cannot open", path));
    struct stat status {};
    if (::fstat(fd, &status) == 0 && (status.st_mode & 077) != 0 && status.st_uid == ::geteuid()) ::fchmod(fd, 0600);
    ::close(fd);
}

// Lays out an empty database, or empties one of another layout.
void prepare_schema(SqliteDb& db) {
    // Pages of 32 KiB for a new file (an existing one keeps its own): a reading spans a few
    // pages rather than dozens, each a read or write call of its own.
    db.exec("PRAGMA page_size=32768");
    // WAL: readers never wait for the writer, and a write cut short leaves the last commit.
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA synchronous=NORMAL");
    db.exec("PRAGMA journal_size_limit=67108864");
    const std::int64_t version = db.query_int("PRAGMA user_version");
    if (version == SCHEMA_VERSION) return;
    db.transaction([&db, version] {
        if (version != 0) {
            db.exec("DROP TABLE IF EXISTS readings");
            db.exec("DROP TABLE IF EXISTS frames");
        }
        db.exec(SCHEMA);
    });
}

// Removes the reading kept for `path`, its frame first (found through its key).
void drop_one(SqliteStatement& drop_frame, SqliteStatement& drop, std::string_view path) {
    drop_frame.reset();
    drop_frame.bind_blob(1, path);
    drop_frame.step();
    drop.reset();
    drop.bind_blob(1, path);
    drop.step();
}

}  // namespace

// A connection for lookups, which wait only briefly for a lock. Throws SqliteError.
SqliteDb open_reader(const std::string& path) {
    SqliteDb db(path, false);
    db.set_busy_timeout(READER_BUSY_MS);
    // A small page cache: a lookup walks a few pages and reads its frame once, and each page
    // a connection's cache holds is memory first touched (some MiB by default, per connection).
    db.exec("PRAGMA cache_size=16");
    return db;
}

struct ExtractionCache::ReadConnection {
    explicit ReadConnection(const std::string& path) : db(open_reader(path)), select_key(db, SELECT_KEY) {}

    SqliteDb db;
    SqliteStatement select_key;
    ByteBuffer frame;  // the frame read last, its memory used again for the next
    ZstdDecompressor decompressor;
    ByteBuffer piece;  // the replay's pieces of a reading, its memory used again for the next
};

ExtractionCache::ExtractionCache(CacheSettings settings)
    : settings_(std::move(settings)), database_path_(cache_database_path(settings_.folder)), pools_(ZSTD_LEVEL) {
    try {
        open();
        off_.store(false);
        writer_ = std::thread([this] { run_writer(); });
    } catch (const std::exception& failure) {
        writer_db_.reset();
        fail(failure);
    }
}

void ExtractionCache::open() {
    make_folder(settings_.folder);
    make_private_file(database_path_);
    writer_db_ = std::make_unique<SqliteDb>(database_path_, false);
    writer_db_->set_busy_timeout(WRITER_BUSY_MS);
    prepare_schema(*writer_db_);
    // The log is copied into the database every few MiB, by the writer while the search goes
    // on, rather than all of it when the cache closes, after the last file.
    writer_db_->exec("PRAGMA wal_autocheckpoint=128");
    // The statements' own journals (kept for an upsert's undo) in memory, not in files.
    writer_db_->exec("PRAGMA temp_store=MEMORY");
    last_use_stamp_ = writer_db_->query_int("SELECT COALESCE(MAX(last_used), 0) FROM readings");
    // A reader now, so that a database that cannot be read fails here, once, not per file.
    give_back_reader(std::make_unique<ReadConnection>(database_path_));
}

ExtractionCache::~ExtractionCache() {
    {
        const std::lock_guard lock(queue_mutex_);
        closing_ = true;
    }
    queue_changed_.notify_all();
    if (writer_.joinable()) writer_.join();
    writer_db_.reset();
    {
        const std::lock_guard lock(pool_mutex_);
        idle_readers_.clear();
    }
    if (damaged_.load()) set_aside_damaged_database();
}

std::size_t ExtractionCache::max_reading_bytes() const {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(settings_.max_bytes, 0, MAX_READING_BYTES));
}

std::unique_ptr<ExtractionCache::ReadConnection> ExtractionCache::take_reader() {
    {
        const std::lock_guard lock(pool_mutex_);
        if (!idle_readers_.empty()) {
            std::unique_ptr<ReadConnection> reader = std::move(idle_readers_.back());
            idle_readers_.pop_back();
            return reader;
        }
    }
    return std::make_unique<ReadConnection>(database_path_);
}

void ExtractionCache::give_back_reader(std::unique_ptr<ReadConnection> reader) {
    reader->select_key.reset();
    if (reader->frame.capacity() > MAX_IDLE_FRAME_BYTES) reader->frame = ByteBuffer();
    if (reader->piece.capacity() > MAX_IDLE_FRAME_BYTES) reader->piece = ByteBuffer();
    const std::lock_guard lock(pool_mutex_);
    idle_readers_.push_back(std::move(reader));
}

bool ExtractionCache::replay(const FileKey& key, const std::string& path, UnitSink& out) {
    if (off_.load()) return false;
    std::unique_ptr<ReadConnection> reader;
    std::int64_t content_bytes = 0;
    std::int64_t last_used = 0;
    try {
        reader = take_reader();
        SqliteStatement& select_key = reader->select_key;
        select_key.bind_blob(1, key.path);
        if (!select_key.step()) {
            give_back_reader(std::move(reader));
            return false;
        }
        const std::int64_t id = select_key.column_int(0);
        last_used = select_key.column_int(7);
        content_bytes = select_key.column_int(8);
        const FileKey kept{key.path,
                           select_key.column_int(1),
                           select_key.column_int(2),
                           select_key.column_int(3),
                           select_key.column_int(4),
                           select_key.column_int(5),
                           select_key.column_int(6)};
        if (kept != key) {
            // The file changed: it is read again, and its new reading replaces this one.
            give_back_reader(std::move(reader));
            return false;
        }
        // Read while the key's statement still steps: the frame of the same snapshot. A size
        // past the bound is a damaged row: dropped like a damaged frame.
        const bool found = content_bytes > 0 && static_cast<std::uint64_t>(content_bytes) <= max_reading_bytes() &&
                           reader->db.read_blob("frames", "frame", id, reader->frame);
        // The frame is in memory: the read ends before the replay.
        select_key.reset();
        if (!found) {
            give_back_reader(std::move(reader));
            enqueue(PendingWrite{PendingWrite::Kind::drop, key, {}});
            return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::exception& failure) {
        fail(failure);
        return false;
    }
    try {
        replay_reading(reader->frame.view(), static_cast<std::size_t>(content_bytes), reader->decompressor,
                       reader->piece, path, out);
    } catch (const DamagedReading&) {
        // A wrong checksum or a damaged reading: what reached `out` is forgotten, the reading
        // dropped, and the file read again.
        give_back_reader(std::move(reader));
        out.restart();
        enqueue(PendingWrite{PendingWrite::Kind::drop, key, {}});
        return false;
    }
    give_back_reader(std::move(reader));
    hits_.fetch_add(1);
    if (now_ms() - last_used >= settings_.use_precision_ms) enqueue(PendingWrite{PendingWrite::Kind::touch, key, {}});
    return true;
}

void ExtractionCache::store(const FileKey& key, KeptReading reading) {
    if (off_.load()) {
        pools_.give_back(std::move(reading.frame));
        return;
    }
    enqueue(PendingWrite{PendingWrite::Kind::store, key, std::move(reading)});
}

void ExtractionCache::enqueue(PendingWrite write) noexcept {
    const std::size_t bytes = write.reading.frame.size() + write.key.path.size();
    {
        const std::lock_guard lock(queue_mutex_);
        if (closing_ || queued_bytes_ + bytes > MAX_QUEUED_BYTES) {
            pools_.give_back(std::move(write.reading.frame));
            return;
        }
        try {
            queue_.push_back(std::move(write));
        } catch (const std::bad_alloc&) {
            // No memory to queue it: the write is dropped, which only leaves the cache as it is.
            return;
        }
        queued_bytes_ += bytes;
        ++queued_count_;
    }
    queue_changed_.notify_all();
}

void ExtractionCache::flush() {
    std::unique_lock lock(queue_mutex_);
    const std::uint64_t target = queued_count_;
    queue_changed_.wait(lock, [&] { return done_count_ >= target || !writer_.joinable(); });
}

void ExtractionCache::run_writer() {
    std::unique_lock lock(queue_mutex_);
    for (;;) {
        queue_changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) break;  // closing, nothing left
        // A moment for more to come, so that a run commits a few large batches rather than one
        // transaction per file.
        queue_changed_.wait_for(lock, BATCH_WAIT, [this] { return closing_ || queued_bytes_ >= BATCH_BYTES; });
        std::deque<PendingWrite> batch;
        batch.swap(queue_);
        queued_bytes_ = 0;
        lock.unlock();
        const std::size_t count = batch.size();
        if (!off_.load()) write_batch(batch);
        // The frames' memory, for the next recordings.
        for (PendingWrite& write : batch) pools_.give_back(std::move(write.reading.frame));
        lock.lock();
        done_count_ += count;
        queue_changed_.notify_all();
    }
    lock.unlock();
    if (wrote_ && !off_.load()) {
        try {
            prune();
        } catch (const std::exception& failure) {
            fail(failure);
        }
    }
}

void ExtractionCache::write_batch(std::deque<PendingWrite>& batch) {
    SqliteDb& db = *writer_db_;
    try {
        db.transaction([&] {
            SqliteStatement store_key(db, STORE_KEY);
            SqliteStatement store_frame(db, STORE_FRAME);
            SqliteStatement touch(db, TOUCH_READING);
            SqliteStatement drop_frame(db, DROP_FRAME);
            SqliteStatement drop(db, DROP_READING);
            for (const PendingWrite& write : batch) {
                const FileKey& key = write.key;
                switch (write.kind) {
                    case PendingWrite::Kind::store: {
                        const ByteBuffer& frame = write.reading.frame;
                        const auto stored =
                            static_cast<std::int64_t>(frame.size() + key.path.size()) + ROW_OVERHEAD_BYTES;
                        store_key.reset();
                        store_key.bind_blob(1, key.path);
                        store_key.bind_int(2, key.device);
                        store_key.bind_int(3, key.inode);
                        store_key.bind_int(4, key.size);
                        store_key.bind_int(5, key.mtime_ns);
                        store_key.bind_int(6, key.ctime_ns);
                        store_key.bind_int(7, key.reader_version);
                        store_key.bind_int(8, static_cast<std::int64_t>(write.reading.content_bytes));
                        store_key.bind_int(9, stored);
                        store_key.bind_int(10, use_stamp());
                        if (!store_key.step()) throw std::runtime_error("cache: the stored reading has no id");
                        const std::int64_t id = store_key.column_int(0);
                        store_key.reset();
                        store_frame.reset();
                        store_frame.bind_int(1, id);
                        store_frame.bind_blob_in_place(2, frame.view());
                        store_frame.step();
                        store_frame.reset();
                        written_since_prune_ += stored;
                        break;
                    }
                    case PendingWrite::Kind::touch:
                        touch.reset();
                        touch.bind_blob(1, key.path);
                        touch.bind_int(2, use_stamp());
                        touch.step();
                        break;
                    case PendingWrite::Kind::drop:
                        drop_one(drop_frame, drop, key.path);
                        break;
                }
            }
        });
        wrote_ = true;
        // Many stores in one run: the bound is kept on the way, not only at the end.
        if (written_since_prune_ > settings_.max_bytes / 8) prune();
    } catch (const std::exception& failure) {
        fail(failure);
    }
}

std::int64_t ExtractionCache::use_stamp() {
    last_use_stamp_ = std::max(now_ms(), last_use_stamp_ + 1);
    return last_use_stamp_;
}

void ExtractionCache::prune() {
    written_since_prune_ = 0;
    SqliteDb& db = *writer_db_;
    const std::int64_t total = db.query_int("SELECT COALESCE(SUM(stored_bytes), 0) FROM readings");
    if (total <= settings_.max_bytes) return;
    // Down to nine tenths of the bound, so that the next stores do not prune again at once.
    const std::int64_t target = settings_.max_bytes / 10 * 9;
    std::vector<std::string> oldest;
    {
        SqliteStatement select(db, "SELECT path, stored_bytes FROM readings ORDER BY last_used, rowid");
        std::int64_t left = total;
        while (left > target && select.step()) {
            oldest.emplace_back(select.column_blob(0));
            left -= select.column_int(1);
        }
    }
    db.transaction([&db, &oldest] {
        SqliteStatement drop_frame(db, DROP_FRAME);
        SqliteStatement drop(db, DROP_READING);
        for (const std::string& path : oldest) drop_one(drop_frame, drop, path);
    });
}

void ExtractionCache::fail(const std::exception& failure) noexcept {
    off_.store(true);
    const auto* sqlite = dynamic_cast<const SqliteError*>(&failure);
    const bool damaged = sqlite != nullptr && sqlite->damaged();
    if (damaged) damaged_.store(true);
    if (reported_.exchange(true)) return;
    try {
        std::string cause = failure.what();
        cause += damaged ? " (the database is set aside and made anew next time); searching without the cache"
                         : "; searching without the cache";
        print_diagnostic("cache", database_path_, cause);
    } catch (...) {
        // No memory for the line: the cache is off all the same.
    }
}

void ExtractionCache::set_aside_damaged_database() noexcept {
    // The log and the shared memory belong to the damaged file: left beside a new database they
    // would be taken as its own.
    const std::string aside = database_path_ + ".damaged";
    if (::rename(database_path_.c_str(), aside.c_str()) != 0) ::unlink(database_path_.c_str());
    ::unlink((database_path_ + "-wal").c_str());
    ::unlink((database_path_ + "-shm").c_str());
}

std::int64_t cache_size_on_disk(const std::string& folder) {
    const std::string database = cache_database_path(folder);
    std::int64_t total = 0;
    for (const std::string& path : {database, database + "-wal"}) {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) total += status.st_size;
    }
    return total;
}

void clear_cache(const std::string& folder) {
    const std::string database = cache_database_path(folder);
    struct stat status {};
    if (::stat(database.c_str(), &status) != 0) return;
    try {
        SqliteDb db(database, false);
        db.set_busy_timeout(WRITER_BUSY_MS);
        prepare_schema(db);
        db.exec("DELETE FROM frames");
        db.exec("DELETE FROM readings");
        // The space back to the system: VACUUM rewrites the file, the checkpoint empties the log.
        db.exec("VACUUM");
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const SqliteError& failure) {
        if (!failure.damaged()) throw;
        // A damaged database holds nothing worth keeping: it goes whole.
        for (const std::string& path : {database, database + "-wal", database + "-shm"}) ::unlink(path.c_str());
    }
}

}  // namespace quorvane
