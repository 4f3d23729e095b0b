// One SQLite connection and its statements, for the kept games and the
// shared board's database: opened, stepped and closed the same way, each
// failure told in the words of the connection's owner.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "console/Result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace grulk {

// How a connection is opened and what it keeps.
struct SqliteOpening {
    bool create = false;          // a missing file is made (else it is a failure)
    bool followLinks = true;      // a symbolic link is opened, not refused
    bool serialized = false;      // the connection is shared between threads
    int busyMilliseconds = 0;     // a busy database is waited on this long at most
    bool keepStatements = false;  // each text prepared once, then reused
};

// The call of SQLite that failed, for its owner to tell.
enum class SqliteCall { opening, preparing, stepping, executing };

enum class SqliteType { null, integer, real, text, blob };

class SqliteConnection {
public:
    virtual ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // The failure of the last call, in the owner's words.
    virtual Failure failed(SqliteCall call) = 0;

    // Runs statements that take no values, one after another.
    Result<void> exec(const std::string& sql);
    std::int64_t lastInsertRowid() const;
    std::int64_t changes() const;  // rows the last statement changed

protected:
    SqliteConnection() = default;
    // Opens the file; a failure is told as failed(opening).
    Result<void> open(const std::string& path, const SqliteOpening& opening);
    sqlite3* handle() const { return db_; }
    std::string lastMessage() const;  // SQLite's words for the last failure

private:
    friend class SqliteStatement;
    friend class SqliteTransaction;
    sqlite3* db_ = nullptr;
    bool keepStatements_ = false;
    std::unordered_map<std::string, sqlite3_stmt*> kept_;
};

// A prepared statement: finalised when it goes, or reset for its next use
// when the connection keeps its statements.
class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& connection, const std::string& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bindNull(int at);
    SqliteStatement& bind(int at, std::int64_t value);
    SqliteStatement& bind(int at, double value);
    SqliteStatement& bind(int at, const std::string& text);
    SqliteStatement& bindBlob(int at, const std::string& bytes);
    // A row (true), the end (false), or the failure.
    Result<bool> step();
    // Steps to the end, then resets.
    Result<void> run();
    // Back to before the first step, the values unbound.
    void reset();

    int columns() const;
    SqliteType type(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;  // its bytes, text or blob

private:
    SqliteConnection& connection_;
    sqlite3_stmt* statement_ = nullptr;
};

// A transaction, rolled back when it goes unless committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& connection) : connection_(connection) {}
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    // To read only: what is read comes from one state of the database.
    Result<void> beginReading();
    // BEGIN IMMEDIATE: the write lock taken at once (waited on as busy), so
    // two programs never both read then both try to write.
    Result<void> begin();
    Result<void> commit();

private:
    Result<void> beginWith(const char* sql);
    SqliteConnection& connection_;
    bool open_ = false;
};

}  // namespace grulk
