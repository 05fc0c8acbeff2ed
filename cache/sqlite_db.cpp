// The SQLite wrapper: connection, statements, errors.
#include "cache/sqlite_db.hpp"

#include <sqlite3.h>

namespace quorvane {

// Holds SQLite's C handles in owning pointers and turns the failures it checks into SqliteError,
// whose code tells a damaged file from a held lock. Statements keep a reference to their SqliteDb
// for error texts, so that object must outlive them. Values are bound first, step() then runs the
// statement, and reset() readies it for new values. read_blob() fetches a blob by row without a
// statement.
bool SqliteError::damaged() const { return code_ == SQLITE_CORRUPT || code_ == SQLITE_NOTADB; }

bool SqliteError::locked() const { return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED; }

// With statements still unfinalized, sqlite3_close_v2 puts off the real close until the last of
// them is finalized.
void SqliteDb::Closer::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }

SqliteDb::SqliteDb(const std::string& path, bool create) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    db_.reset(db);  // a handle comes back even on failure, and must be closed
    if (code != SQLITE_OK) {
        // Without a handle there is no connection to ask, so the message comes from the code
        // alone.
        throw SqliteError(code,
                          "cannot open the database: " + std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
    }
    sqlite3_extended_result_codes(db, 0);
}

SqliteError SqliteDb::error(std::string_view operation, int code) const {
    // The low byte of an extended code is its primary code, which damaged() and locked() compare
    // with: 266 (SQLITE_IOERR_READ) & 0xFF gives 10 (SQLITE_IOERR).
    return SqliteError(code & 0xFF, std::string(operation) + ": " + sqlite3_errmsg(db_.get()));
}

void SqliteDb::exec(const char* sql) {
    const int code = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) throw error(sql, code);
}

std::int64_t SqliteDb::query_int(std::string_view sql) {
    SqliteStatement statement(*this, sql);
    return statement.step() ? statement.column_int(0) : 0;
}

// A missing row returns before `out` is touched; a failed read throws after `out` was resized, so
// its bytes then mean nothing.
bool SqliteDb::read_blob(const char* table, const char* column, std::int64_t row, ByteBuffer& out) {
    sqlite3_blob* opened = nullptr;
    const int code = sqlite3_blob_open(db_.get(), "main", table, column, row, 0, &opened);
    const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> blob(opened, sqlite3_blob_close);
    // SQLITE_ERROR is what a missing row gives; the names are the program's own and exist.
    if (code == SQLITE_ERROR) return false;
    if (code != SQLITE_OK) throw error("open blob", code);
    const int size = sqlite3_blob_bytes(blob.get());
    out.clear();  // nothing of the last BLOB to keep
    out.resize_for_overwrite(static_cast<std::size_t>(size));
    if (size > 0) {
        const int read = sqlite3_blob_read(blob.get(), out.data(), size, 0);
        if (read != SQLITE_OK) throw error("read blob", read);
    }
    return true;
}

void SqliteDb::set_busy_timeout(int milliseconds) { sqlite3_busy_timeout(db_.get(), milliseconds); }

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }

SqliteStatement::SqliteStatement(SqliteDb& db, std::string_view sql) : db_(db) {
    sqlite3_stmt* statement = nullptr;
    // The length is passed, so `sql` need not end in a zero byte.
    const int code = sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    statement_.reset(statement);
    if (code != SQLITE_OK) throw db.error("prepare", code);
}

void SqliteStatement::bind_int(int index, std::int64_t value) {
    const int code = sqlite3_bind_int64(statement_.get(), index, value);
    if (code != SQLITE_OK) throw db_.error("bind", code);
}

void SqliteStatement::bind_blob(int index, std::string_view value) {
    // A zero-length blob, not NULL, for an empty view.
    const int code = value.empty()
                         ? sqlite3_bind_zeroblob(statement_.get(), index, 0)
                         : sqlite3_bind_blob64(statement_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT);
    if (code != SQLITE_OK) throw db_.error("bind", code);
}

void SqliteStatement::bind_blob_in_place(int index, std::string_view value) {
    const int code = value.empty()
                         ? sqlite3_bind_zeroblob(statement_.get(), index, 0)
                         : sqlite3_bind_blob64(statement_.get(), index, value.data(), value.size(), SQLITE_STATIC);
    if (code != SQLITE_OK) throw db_.error("bind", code);
}

bool SqliteStatement::step() {
    const int code = sqlite3_step(statement_.get());
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // The statement's error is kept on the connection until the reset.
    const SqliteError failure = db_.error("step", code);
    // Ends the failed run so that the statement can be stepped again; its bindings stay, unlike
    // after reset().
    sqlite3_reset(statement_.get());
    throw failure;
}

void SqliteStatement::reset() noexcept {
    sqlite3_reset(statement_.get());
    // Also drops the pointers that bind_blob_in_place() left, so the caller may change or free
    // that memory afterwards.
    sqlite3_clear_bindings(statement_.get());
}

std::int64_t SqliteStatement::column_int(int index) const { return sqlite3_column_int64(statement_.get(), index); }

std::string_view SqliteStatement::column_blob(int index) const {
    // The pointer is fetched before the size because fetching may convert the value, and the size
    // must be that of the result. A NULL and a zero-length blob both come out as an empty view.
    const void* data = sqlite3_column_blob(statement_.get(), index);
    const int size = sqlite3_column_bytes(statement_.get(), index);
    if (data == nullptr || size <= 0) return {};
    return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

}  // namespace quorvane
