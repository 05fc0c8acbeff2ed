// SQLite wrapped once: a connection and its prepared statements as RAII handles, values bound
// as parameters only.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cache/byte_buffer.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace quorvane {

// A failed SQLite call: its message and SQLite's primary result code (SQLITE_BUSY, SQLITE_FULL...).
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}

    int code() const { return code_; }
    // True when the database file itself is damaged or is not a database.
    bool damaged() const;
    // True when another connection holds the lock the call needed.
    bool locked() const;

private:
    int code_;
};

class SqliteDb;

// A prepared statement of one connection. Parameters are numbered from 1 as in SQL ("?1").
class SqliteStatement {
public:
    // Prepares `sql` on `db`. Throws SqliteError.
    SqliteStatement(SqliteDb& db, std::string_view sql);

    void bind_int(int index, std::int64_t value);
    // Binds the bytes of `value` as a BLOB; they are copied only if the statement outlives them
    // (SQLITE_TRANSIENT), so any view may be given.
    void bind_blob(int index, std::string_view value);
    // Binds the bytes of `value` without copying them: they must stay unchanged until the
    // statement is reset or destroyed. For large values (a reading's frame).
    void bind_blob_in_place(int index, std::string_view value);

    // Runs the statement one step: true when a row is there to read, false when it is done.
    // Throws SqliteError.
    bool step();
    // Makes the statement ready to run again, its bindings cleared.
    void reset() noexcept;

    std::int64_t column_int(int index) const;
    // The BLOB (or text) of the column in the current row, valid until the next step or reset.
    std::string_view column_blob(int index) const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };
    SqliteDb& db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

// An open SQLite connection. Used by one thread at a time.
class SqliteDb {
public:
    // Opens the database file at `path`, read-write, created if `create` (else it must exist).
    // Throws SqliteError.
    SqliteDb(const std::string& path, bool create);

    // Runs SQL without parameters or results (schema, pragmas, BEGIN/COMMIT). Throws SqliteError.
    void exec(const char* sql);
    // Runs `work` between BEGIN IMMEDIATE and COMMIT; when anything throws, rolls back (a failed
    // rollback is dropped: SQLite may have rolled back already) and lets the first failure out.
    // Statements that `work` makes are finalized before the transaction ends.
    template <typename Work>
    void transaction(Work&& work) {
        exec("BEGIN IMMEDIATE");
        try {
            work();
            exec("COMMIT");
        } catch (...) {
            try {
                exec("ROLLBACK");
            } catch (...) {
                // The failure above is the one to report.
            }
            throw;
        }
    }
    // A pragma or query whose one result is an integer; 0 when it gives no row. Throws SqliteError.
    std::int64_t query_int(std::string_view sql);
    // Reads the BLOB in `column` of the row `row` of `table` (names the program's own) into
    // `out`, straight from the file into its memory; false when the table has no such row.
    // Within the read of a statement still stepping, the BLOB is that of the same snapshot.
    // Throws SqliteError, std::bad_alloc.
    bool read_blob(const char* table, const char* column, std::int64_t row, ByteBuffer& out);
    // How long a call waits for a lock held by another connection before it fails with SQLITE_BUSY.
    void set_busy_timeout(int milliseconds);

    sqlite3* handle() const { return db_.get(); }
    // The connection's last error as an exception for `operation`.
    SqliteError error(std::string_view operation, int code) const;

private:
    struct Closer {
        void operator()(sqlite3* db) const noexcept;
    };
    std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace quorvane
