#include <cstdio>
#include <cstdlib>

#include "board/Database.h"
#include "stores/Sqlite.h"

namespace grulk {

// NULL reads as 0, as does text with no leading number; isNull tells them apart. The indexes are
// not checked.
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

// Deleting a name takes its games along, and each game its row in daily_firsts, by cascade. That
// table's primary key allows a name one first game a day. games_by_seed holds only games without a
// day, so a list by seed needs day IS NULL in its query to use it.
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

class SqliteDatabase final : public Database, private SqliteConnection {
public:
    // The board's file, made when there is none; WAL with full syncs: a
    // commit is on the disk before the answer says so.
    Result<void> openFile(const std::string& path) {
        // Set before opening, because failed() puts it in the message when the opening fails.
        path_ = path;
        if (Result<void> opened = SqliteConnection::open(
                path, {.create = true, .serialized = true, .busyMilliseconds = busyMilliseconds});
            !opened)
            return opened;
        // synchronous and foreign_keys belong to the connection, not the file, so they are set at
        // every opening. Without foreign_keys the schema's cascades would do nothing.
        for (const char* pragma :
             {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"})
            if (Result<void> set = exec(pragma); !set) return set;
        return {};
    }

    Result<SqlRows> run(const std::string& sql, const std::vector<SqlValue>& values) override {
        SqliteStatement statement(*this, sql);
        // SQLite numbers parameters from 1: values[0] fills ?1.
        for (std::size_t i = 0; i < values.size(); ++i) bind(statement, static_cast<int>(i + 1), values[i]);
        SqlRows rows;
        for (;;) {
            const Result<bool> stepped = statement.step();
            if (!stepped) return Failure{stepped.error()};
            if (!*stepped) return rows;
            auto& row = rows.rows.emplace_back();
            for (int column = 0; column < statement.columns(); ++column) row.push_back(read(statement, column));
        }
    }

    // Takes the write lock at once, waiting up to busyMilliseconds for it, so a transaction that
    // reads first cannot find the lock taken when it turns to writing.
    Result<void> begin() override { return exec("BEGIN IMMEDIATE"); }
    Result<void> lockForUpgrade() override { return {}; }  // BEGIN IMMEDIATE holds the only writer's lock

    Result<int> schemaVersion() override {
        const Result<SqlRows> version = run("PRAGMA user_version", {});
        if (!version) return Failure{version.error()};
        if (version->empty()) return failure("the board's database has no schema version");
        return static_cast<int>(version->integer(0, 0));
    }
    Result<void> setSchemaVersion(int version) override {
        return exec("PRAGMA user_version = " + std::to_string(version));
    }
    std::vector<std::string> schemaSteps() const override { return sqliteSchemaSteps(); }
    bool lastFailureWasConflict() const override { return false; }  // one writer at a time

    Result<void> backup(const std::string& path) override {
        // VACUUM refuses to run inside a transaction, and INTO refuses a file that already has
        // content.
        const Result<SqlRows> copied = run("VACUUM INTO ?1", {SqlValue::of(path)});
        if (!copied) return failure("the board's database failed to back up into " + path + ": " + copied.error());
        return {};
    }

    Result<void> script(const std::string& sql) override { return exec(sql); }

private:
    static constexpr int busyMilliseconds = 5000;

    Failure failed(SqliteCall call) override {
        const std::string message = lastMessage();
        if (call == SqliteCall::opening) return failure("cannot open the board's database " + path_ + ": " + message);
        if (call == SqliteCall::preparing) return failure("the board's database failed to prepare: " + message);
        return failure("the board's database failed: " + message);
    }

    // Text and blob carry the same bytes here, but in SQLite a blob never equals a text, so the
    // kind must suit the column.
    static void bind(SqliteStatement& statement, int at, const SqlValue& value) {
        switch (value.kind) {
            case SqlValue::Kind::null: statement.bindNull(at); break;
            case SqlValue::Kind::integer: statement.bind(at, value.integer); break;
            case SqlValue::Kind::real: statement.bind(at, value.real); break;
            case SqlValue::Kind::text: statement.bind(at, value.bytes); break;
            case SqlValue::Kind::blob: statement.bindBlob(at, value.bytes); break;
        }
    }

    static std::optional<std::string> read(const SqliteStatement& statement, int column) {
        switch (statement.type(column)) {
            case SqliteType::null: return std::nullopt;
            case SqliteType::integer: return std::to_string(statement.integer(column));
            case SqliteType::real: {
                char text[40];
                // Seventeen significant digits bring any finite double back unchanged: 0.1 becomes
                // 0.10000000000000001, which strtod reads as 0.1 again. The longest result has 24
                // characters.
                std::snprintf(text, sizeof text, "%.17g", statement.real(column));
                return std::string(text);
            }
            case SqliteType::text:
            case SqliteType::blob: return statement.text(column);
        }
        return std::nullopt;
    }

    std::string path_;
};

}  // namespace

Result<std::unique_ptr<Database>> openSqlite(const std::string& path) {
    auto database = std::make_unique<SqliteDatabase>();
    if (Result<void> opened = database->openFile(path); !opened) return Failure{opened.error()};
    return std::unique_ptr<Database>(std::move(database));
}

}  // namespace grulk
