// The one connection the board speaks through: SQLite or PostgreSQL. The
// board's statements are written once, with ?N placeholders; each backend
// binds every value, never pastes it into the text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/Result.h"

namespace grulk {

struct SqlValue {
    enum class Kind { null, integer, real, text, blob } kind = Kind::null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;

    static SqlValue null() { return {}; }
    static SqlValue of(std::int64_t value) { return {Kind::integer, value, 0, {}}; }
    static SqlValue of(double value) { return {Kind::real, 0, value, {}}; }
    static SqlValue of(std::string value) { return {Kind::text, 0, 0, std::move(value)}; }
    static SqlValue blob(std::string value) { return {Kind::blob, 0, 0, std::move(value)}; }
};

// The rows a statement returned, each column as its bytes (NULL: none).
class SqlRows {
public:
    std::vector<std::vector<std::optional<std::string>>> rows;

    bool empty() const { return rows.empty(); }
    std::size_t size() const { return rows.size(); }
    bool isNull(std::size_t row, std::size_t column) const { return !rows[row][column]; }
    std::string text(std::size_t row, std::size_t column) const { return rows[row][column].value_or(""); }
    std::int64_t integer(std::size_t row, std::size_t column) const;
    double real(std::size_t row, std::size_t column) const;
};

class Database {
public:
    virtual ~Database() = default;
    // Runs one statement with its values bound, all its rows read.
    virtual Result<SqlRows> run(const std::string& sql, const std::vector<SqlValue>& values = {}) = 0;
    // Runs statements that take no values, one after another (a schema step).
    virtual Result<void> script(const std::string& sql) = 0;
    // Opens a transaction that holds the writer's lock for the board.
    virtual Result<void> begin() = 0;
    // Within begin(): waits until no other server is upgrading the schema.
    virtual Result<void> lockForUpgrade() = 0;
    virtual Result<int> schemaVersion() = 0;  // 0 for an empty database
    virtual Result<void> setSchemaVersion(int version) = 0;
    virtual std::vector<std::string> schemaSteps() const = 0;
    // Whether the last failure was another writer's: the work may be retried.
    virtual bool lastFailureWasConflict() const = 0;
    // A copy of the running database into a new file.
    virtual Result<void> backup(const std::string& path) = 0;
};

// A file path opens SQLite; postgresql://... or postgres://... PostgreSQL.
bool isPostgresAddress(const std::string& where);
Result<std::unique_ptr<Database>> openSqlite(const std::string& path);
Result<std::unique_ptr<Database>> openPostgres(const std::string& address);

// The schemas, one statement list a version, for upgrade tests.
std::vector<std::string> sqliteSchemaSteps();
std::vector<std::string> postgresSchemaSteps();

}  // namespace grulk
