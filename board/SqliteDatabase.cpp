#include <cstdio>
#include <cstdlib>

#include "board/Database.h"

#include <sqlite3.h>

namespace grulk {

std::int64_t SqlRows::integer(std::size_t row, std::size_t column) const {
    const auto& value = rows[row][column];
    return value ? std::strtoll(value->c_str(), nullptr, 10) : 0;
}

double SqlRows::real(std::size_t row, std::size_t column) const {
    const auto& value = rows[row][column];
    return value ? std::strtod(value->c_str(), nullptr) : 0;
}

bool isPostgresAddress(const std::string& where) {
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::vector<std::string> sqliteSchemaSteps() {
    return {
        // 1: names, games, the days' first tries, refused names, the board's own values.
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE names (id INTEGER PRIMARY KEY, name TEXT NOT NULL, folded TEXT NOT NULL UNIQUE,"
        "  secret_hash BLOB NOT NULL, created INTEGER NOT NULL);"
        "CREATE TABLE refused_names (folded TEXT PRIMARY KEY);"
        "CREATE TABLE games (id INTEGER PRIMARY KEY, identity TEXT NOT NULL UNIQUE,"
        "  name_id INTEGER NOT NULL REFERENCES names(id) ON DELETE CASCADE, seed INTEGER NOT NULL,"
        "  ending TEXT NOT NULL, score REAL NOT NULL, level REAL NOT NULL, total REAL NOT NULL,"
        "  strength REAL NOT NULL, speed REAL NOT NULL, gold REAL NOT NULL, experience REAL NOT NULL,"
        "  rank_key TEXT NOT NULL, version TEXT NOT NULL, arrived INTEGER NOT NULL, day TEXT,"
        "  recording BLOB, recording_size INTEGER NOT NULL DEFAULT 0);"
        "CREATE INDEX games_by_seed ON games (seed, rank_key DESC, id) WHERE day IS NULL;"
        "CREATE INDEX games_by_day ON games (day, rank_key DESC, id) WHERE day IS NOT NULL;"
        "CREATE INDEX games_by_name ON games (name_id);"
        "CREATE TABLE daily_firsts (day TEXT NOT NULL, name_id INTEGER NOT NULL,"
        "  game_id INTEGER NOT NULL UNIQUE REFERENCES games(id) ON DELETE CASCADE,"
        "  rank_key TEXT NOT NULL, PRIMARY KEY (day, name_id));"
        "CREATE INDEX firsts_by_day ON daily_firsts (day, rank_key DESC, game_id);"
        "CREATE INDEX firsts_by_rank ON daily_firsts (rank_key DESC, game_id);",
    };
}

namespace {

class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(sqlite3* db) : db_(db) {}
    ~SqliteDatabase() override { sqlite3_close(db_); }

    Result<SqlRows> run(const std::string& sql, const std::vector<SqlValue>& values) override {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return failed("to prepare");
        for (std::size_t i = 0; i < values.size(); ++i) bind(statement, static_cast<int>(i + 1), values[i]);
        SqlRows rows;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            auto& row = rows.rows.emplace_back();
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                row.push_back(read(statement, column));
        }
        sqlite3_finalize(statement);
        if (step != SQLITE_DONE) return failed("");
        return rows;
    }

    Result<void> begin() override { return execute("BEGIN IMMEDIATE"); }
    Result<void> lockForUpgrade() override { return {}; }  // BEGIN IMMEDIATE holds the only writer's lock

    Result<int> schemaVersion() override {
        const Result<SqlRows> version = run("PRAGMA user_version", {});
        if (!version) return Failure{version.error()};
        if (version->empty()) return failure("the board's database has no schema version");
        return static_cast<int>(version->integer(0, 0));
    }
    Result<void> setSchemaVersion(int version) override {
        return execute("PRAGMA user_version = " + std::to_string(version));
    }
    std::vector<std::string> schemaSteps() const override { return sqliteSchemaSteps(); }
    bool lastFailureWasConflict() const override { return false; }  // one writer at a time

    Result<void> backup(const std::string& path) override {
        const Result<SqlRows> copied = run("VACUUM INTO ?1", {SqlValue::of(path)});
        if (!copied) return failure("the board's database failed to back up into " + path + ": " + copied.error());
        return {};
    }

    Result<void> script(const std::string& sql) override { return execute(sql); }

    Result<void> execute(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string text = message ? message : "unknown error";
            sqlite3_free(message);
            return failure("the board's database failed: " + text);
        }
        return {};
    }

private:
    static void bind(sqlite3_stmt* statement, int index, const SqlValue& value) {
        const int size = static_cast<int>(value.bytes.size());
        switch (value.kind) {
            case SqlValue::Kind::null: sqlite3_bind_null(statement, index); break;
            case SqlValue::Kind::integer: sqlite3_bind_int64(statement, index, value.integer); break;
            case SqlValue::Kind::real: sqlite3_bind_double(statement, index, value.real); break;
            case SqlValue::Kind::text:
                sqlite3_bind_text(statement, index, value.bytes.data(), size, SQLITE_TRANSIENT);
                break;
            case SqlValue::Kind::blob:
                sqlite3_bind_blob(statement, index, value.bytes.data(), size, SQLITE_TRANSIENT);
                break;
        }
    }

    static std::optional<std::string> read(sqlite3_stmt* statement, int column) {
        switch (sqlite3_column_type(statement, column)) {
            case SQLITE_NULL: return std::nullopt;
            case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(statement, column));
            case SQLITE_FLOAT: {
                char text[40];
                std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(statement, column));
                return std::string(text);
            }
            default: {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
                const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
                return bytes ? std::string(bytes, size) : std::string();
            }
        }
    }

    Failure failed(const std::string& doing) const {
        return failure("the board's database failed" + (doing.empty() ? "" : " " + doing) + ": " + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
};

}  // namespace

Result<std::unique_ptr<Database>> openSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string text = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return failure("cannot open the board's database " + path + ": " + text);
    }
    auto database = std::make_unique<SqliteDatabase>(db);
    sqlite3_busy_timeout(db, 5000);
    // WAL with full syncs: a commit is on the disk before the answer says so.
    for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"})
        if (Result<void> set = database->execute(pragma); !set) return Failure{set.error()};
    return std::unique_ptr<Database>(std::move(database));
}

}  // namespace grulk
