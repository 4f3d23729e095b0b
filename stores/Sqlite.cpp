/*
 * Wraps SQLite's C calls so that handles are released by destructors and failures come back as
 * Results worded by the connection's owner. A statement is prepared in its constructor, bound,
 * stepped and read, and a text that would not prepare is told of only by the first step. When the
 * connection keeps its statements, they live in its map by their text and a SqliteStatement merely
 * borrows one.
 */
#include "stores/Sqlite.h"

#include <sqlite3.h>

namespace grulk {

// The kept statements go first: sqlite3_close_v2 would leave the connection half alive while one
// remained. Entries that failed to prepare are null, which sqlite3_finalize takes as nothing to
// do.
SqliteConnection::~SqliteConnection() {
    for (auto& [sql, statement] : kept_) sqlite3_finalize(statement);
    sqlite3_close_v2(db_);
}

Result<void> SqliteConnection::open(const std::string& path, const SqliteOpening& opening) {
    keepStatements_ = opening.keepStatements;
    const int flags = SQLITE_OPEN_READWRITE | (opening.create ? SQLITE_OPEN_CREATE : 0) |
                      (opening.followLinks ? 0 : SQLITE_OPEN_NOFOLLOW) |
                      (opening.serialized ? SQLITE_OPEN_FULLMUTEX : 0);
    // Even after a failed open SQLite normally leaves a handle in db_, from which failed reads the
    // message and which the destructor closes.
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) return failed(SqliteCall::opening);
    // From here error codes carry details in their higher bits; an owner comparing with a primary
    // code must mask them with 0xFF.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, opening.busyMilliseconds);
    return {};
}

Result<void> SqliteConnection::exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return failed(SqliteCall::executing);
    return {};
}

std::string SqliteConnection::lastMessage() const { return sqlite3_errmsg(db_); }

std::int64_t SqliteConnection::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t SqliteConnection::changes() const { return sqlite3_changes(db_); }

SqliteStatement::SqliteStatement(SqliteConnection& connection, const std::string& sql) : connection_(connection) {
    if (!connection.keepStatements_) {
        if (sqlite3_prepare_v2(connection.db_, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
        return;
    }
    // A text that failed to prepare is tried again on its next use.
    sqlite3_stmt*& prepared = connection.kept_[sql];
    // Two live SqliteStatements of the same text would share this one sqlite3_stmt, and so its
    // position and values; let one go before making the next.
    if (prepared == nullptr && sqlite3_prepare_v3(connection.db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &prepared,
                                                  nullptr) != SQLITE_OK) {
        sqlite3_finalize(prepared);
        prepared = nullptr;
    }
    statement_ = prepared;
}

SqliteStatement::~SqliteStatement() {
    // A kept statement is reset rather than finalised, which also ends a read left halfway and so
    // lets go of its lock.
    if (connection_.keepStatements_) reset();
    else sqlite3_finalize(statement_);
}

// Parameters count from 1, columns from 0. The codes of the binds are not looked at.
SqliteStatement& SqliteStatement::bindNull(int at) {
    sqlite3_bind_null(statement_, at);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int at, std::int64_t value) {
    sqlite3_bind_int64(statement_, at, value);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int at, double value) {
    sqlite3_bind_double(statement_, at, value);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int at, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary may be passed.
    sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int at, const std::string& bytes) {
    // An empty string is bound as a blob of no bytes, never as NULL, which would equal nothing in
    // a comparison and be refused by a NOT NULL column.
    if (bytes.empty()) sqlite3_bind_zeroblob(statement_, at, 0);
    else sqlite3_bind_blob64(statement_, at, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    return *this;
}

Result<bool> SqliteStatement::step() {
    if (statement_ == nullptr) return connection_.failed(SqliteCall::preparing);
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    return connection_.failed(SqliteCall::stepping);
}

// Takes a single step, which completes an INSERT, UPDATE or DELETE that returns no rows.
Result<void> SqliteStatement::run() {
    auto stepped = step();
    if (!stepped) return Failure{stepped.error()};
    reset();
    return {};
}

void SqliteStatement::reset() {
    if (statement_ == nullptr) return;
    sqlite3_reset(statement_);
    // sqlite3_reset alone would keep the old values bound for the next use.
    sqlite3_clear_bindings(statement_);
}

int SqliteStatement::columns() const { return sqlite3_column_count(statement_); }

SqliteType SqliteStatement::type(int column) const {
    switch (sqlite3_column_type(statement_, column)) {
        case SQLITE_NULL: return SqliteType::null;
        case SQLITE_INTEGER: return SqliteType::integer;
        case SQLITE_FLOAT: return SqliteType::real;
        case SQLITE_TEXT: return SqliteType::text;
        default: return SqliteType::blob;
    }
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double SqliteStatement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string SqliteStatement::text(int column) const {
    // The pointer is fetched before the length, the order SQLite asks for. It is null for NULL and
    // for an empty blob, and both read as an empty string; zero bytes inside a value are kept.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    return bytes == nullptr ? std::string()
                            : std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

SqliteTransaction::~SqliteTransaction() {
    // Not through exec: a failed rollback is no failure of the work to tell.
    if (open_) sqlite3_exec(connection_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Result<void> SqliteTransaction::beginReading() { return beginWith("BEGIN"); }

Result<void> SqliteTransaction::begin() { return beginWith("BEGIN IMMEDIATE"); }

Result<void> SqliteTransaction::beginWith(const char* sql) {
    auto begun = connection_.exec(sql);
    // Only a transaction begun here is rolled back here: a BEGIN that failed leaves nothing to
    // undo.
    open_ = begun.ok();
    return begun;
}

Result<void> SqliteTransaction::commit() {
    auto done = connection_.exec("COMMIT");
    // After a failed COMMIT open_ stays true, so the destructor rolls back.
    if (done) open_ = false;
    return done;
}

}  // namespace grulk
