// The extraction cache: documents' readings kept in an SQLite database under the user's cache
// folder, looked up by the search threads and written by a thread of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cache/cached_reading.hpp"
#include "cache/file_key.hpp"
#include "cache/reading_pools.hpp"

namespace quorvane {

class SqliteDb;
class SqliteStatement;

inline constexpr std::int64_t DEFAULT_CACHE_MAX_BYTES = std::int64_t{2} << 30;
inline constexpr std::int64_t DEFAULT_USE_PRECISION_MS = 10 * 60 * 1000;

struct CacheSettings {
    std::string folder;                                // holds the database file
    std::int64_t max_bytes = DEFAULT_CACHE_MAX_BYTES;  // readings' stored bytes kept at most
    // A reading used again within this time of its last marked use is not marked again: repeat
    // searches then write nothing, and the order of last uses is kept to this precision.
    std::int64_t use_precision_ms = DEFAULT_USE_PRECISION_MS;
};

// One open cache for one search run (or one use by the settings window).
//
// Safety: whatever goes wrong with the cache (a folder that cannot be made or written, a
// locked, full or damaged database) prints one diagnostic line ("cache") and turns the cache
// off for the rest of its life: lookups then find nothing and stores keep nothing, so a search
// goes on reading its files and its results never change. A damaged database is set aside
// (renamed with ".damaged") when the cache closes, and made anew by the next one. Every reading
// is stored as a zstd frame with a checksum of its content; one that fails it is dropped and
// its file read again.
//
// Threads: replay() and store() may be called from any number of threads at once. Each replay
// uses a read connection of its own for its time (from a pool under `pool_mutex_`), with the
// connection's own buffers and decompressor, and each recording a compressor and buffers of its
// own (from `pools()`); the writes go through a queue (under `queue_mutex_`) to the one writer
// thread, which owns the write connection and commits them in batches, so that a search thread
// never waits for a write. A store that finds the queue full is dropped rather than wait.
class ExtractionCache {
public:
    // Opens the cache in `settings.folder`, which is made (mode 0700) with the database file
    // (mode 0600) when missing. Never throws for the cache's own failures (see above).
    explicit ExtractionCache(CacheSettings settings);
    // Writes what is queued, removes the least recently used readings past the bound, closes.
    ~ExtractionCache();
    ExtractionCache(const ExtractionCache&) = delete;
    ExtractionCache& operator=(const ExtractionCache&) = delete;

    // Whether the cache is in use (it was opened and nothing has gone wrong since).
    bool usable() const { return !off_.load(); }

    // Replays the reading kept for exactly `key` into `out` (replay_reading: diagnostics for the
    // file at `path`) and returns true, the reading marked as used. Returns false, `out` given
    // nothing, when none is kept for that key; and when the kept one proves damaged (a wrong
    // checksum) as it is replayed, which is dropped, `out` restarted (UnitSink::restart). Lets
    // out what `out` throws.
    bool replay(const FileKey& key, const std::string& path, UnitSink& out);

    // Keeps `reading` (as a RecordingSink made it) for `key`, replacing what was kept for its
    // path; queued for the writer.
    void store(const FileKey& key, KeptReading reading);

    // The compressors and buffers that recordings use (RecordingSink) and that stores give
    // back, so that a search does not allocate and touch new memory per file.
    ReadingPools& pools() { return pools_; }

    // The largest reading kept (bytes before compression).
    std::size_t max_reading_bytes() const;

    // Readings replayed so far (the others were read from their files).
    std::uint64_t hits() const { return hits_.load(); }

    // Waits until every write queued so far is committed (or dropped after a failure).
    void flush();

private:
    struct ReadConnection;
    struct PendingWrite {
        enum class Kind { store, touch, drop } kind = Kind::store;
        FileKey key;
        KeptReading reading;  // for a store
    };

    void open();
    std::unique_ptr<ReadConnection> take_reader();
    void give_back_reader(std::unique_ptr<ReadConnection> reader);
    void enqueue(PendingWrite write) noexcept;
    void run_writer();
    void write_batch(std::deque<PendingWrite>& batch);
    void prune();
    // The time of a use (milliseconds since the epoch), later than every stamp this cache gave
    // before, so that uses written in one millisecond keep their order for the bound.
    std::int64_t use_stamp();
    // Prints the diagnostic (once), turns the cache off, and notes a damaged database.
    void fail(const std::exception& failure) noexcept;
    void set_aside_damaged_database() noexcept;

    const CacheSettings settings_;
    const std::string database_path_;
    std::atomic<bool> off_{true};
    std::atomic<bool> reported_{false};
    std::atomic<bool> damaged_{false};
    std::atomic<std::uint64_t> hits_{0};

    std::unique_ptr<SqliteDb> writer_db_;   // used by the writer thread only, once it runs
    std::int64_t written_since_prune_ = 0;  // writer thread only
    bool wrote_ = false;                    // writer thread only
    std::int64_t last_use_stamp_ = 0;       // writer thread only; see use_stamp()

    ReadingPools pools_;
    std::mutex pool_mutex_;
    std::vector<std::unique_ptr<ReadConnection>> idle_readers_;  // guarded by pool_mutex_

    std::mutex queue_mutex_;
    std::condition_variable queue_changed_;
    std::deque<PendingWrite> queue_;  // guarded by queue_mutex_
    std::size_t queued_bytes_ = 0;    // guarded by queue_mutex_
    std::uint64_t queued_count_ = 0;  // guarded by queue_mutex_; writes ever queued
    std::uint64_t done_count_ = 0;    // guarded by queue_mutex_; writes committed or dropped
    bool closing_ = false;            // guarded by queue_mutex_
    std::thread writer_;
};

// The bytes the cache in `folder` takes on disk (its database file and its write-ahead log);
// 0 when there is none.
std::int64_t cache_size_on_disk(const std::string& folder);

// Removes every reading from the cache in `folder` and gives its space back. Nothing when the
// folder holds no cache. Throws std::runtime_error (SqliteError) when the database cannot be
// changed.
void clear_cache(const std::string& folder);

}  // namespace quorvane
