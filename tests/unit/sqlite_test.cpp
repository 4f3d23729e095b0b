// The SQLite wrapper the kept games and the board's database share: what a
// failure says of the call, statements kept for reuse, transactions.
#include "stores/Sqlite.h"

#include <string>

#include "support/GameFixture.h"

using namespace grulk;

namespace {

// The word for each call becomes the start of the error text the tests compare. There is no
// default case, so a value outside the four falls through to "?".
const char* callName(SqliteCall call) {
    switch (call) {
        case SqliteCall::opening: return "opening";
        case SqliteCall::preparing: return "preparing";
        case SqliteCall::stepping: return "stepping";
        case SqliteCall::executing: return "executing";
    }
    return "?";
}

// A connection that tells its failures as the call and SQLite's message.
class Connection : public SqliteConnection {
public:
    Result<void> openAt(const std::string& path, SqliteOpening opening) { return open(path, opening); }
    // The word before the colon shows which stage failed, so a test can tell a bad statement from
    // a broken constraint.
    Failure failed(SqliteCall call) override { return failure(std::string(callName(call)) + ": " + lastMessage()); }
};

class SqliteTest : public ::testing::Test {
protected:
    TempFolder temp{"sqlite"};
    // Built from temp, so it must stay declared after it: members are initialised in order of
    // declaration.
    const std::string path = temp.path + "/test.sqlite";

    // Creates t without IF NOT EXISTS, so it needs a database that has no such table yet. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void openWith(Connection& connection, bool keepStatements) {
        ASSERT_TRUE(connection.openAt(path, {.create = true, .keepStatements = keepStatements}).ok());
        ASSERT_TRUE(connection.exec("CREATE TABLE t(k INTEGER PRIMARY KEY, v)").ok());
    }

    // Gives -1 when the step fails or yields no row, so an error can't pass for an empty table,
    // which counts 0.
    static std::int64_t count(Connection& connection) {
        SqliteStatement statement(connection, "SELECT count(*) FROM t");
        const Result<bool> row = statement.step();
        return row && *row ? statement.integer(0) : -1;
    }
};

TEST_F(SqliteTest, EachFailureNamesTheCallThatFailed) {
    Connection missing;
    EXPECT_EQ(missing.openAt(temp.path + "/none.sqlite", {}).error(), "opening: unable to open database file");

    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept statements" : "one-use statements");
        // The second pass needs a new file, or creating t would fail in openWith. The first pass's
        // connection has already gone out of scope here.
        std::filesystem::remove(path);
        Connection connection;
        openWith(connection, kept);
        EXPECT_EQ(connection.exec("CREATE TABLE t(k)").error(), "executing: table t already exists");
        // A statement that can't be prepared reports it through step(), as the constructor has no
        // result to return.
        EXPECT_EQ(SqliteStatement(connection, "SELECT * FROM nowhere").step().error(),
                  "preparing: no such table: nowhere");
        ASSERT_TRUE(SqliteStatement(connection, "INSERT INTO t VALUES(1, 'a')").run().ok());
        // Key 1 is already in the table. The text itself is valid, so the clash shows only when
        // the statement runs.
        EXPECT_EQ(SqliteStatement(connection, "INSERT INTO t VALUES(1, 'b')").run().error(),
                  "stepping: UNIQUE constraint failed: t.k");
    }
}

TEST_F(SqliteTest, AKeptStatementStartsAfreshAtEachUse) {
    Connection connection;
    openWith(connection, true);
    const std::string insert = "INSERT INTO t VALUES(?, ?)";
    ASSERT_TRUE(SqliteStatement(connection, insert).bind(1, std::int64_t{1}).bind(2, std::string("one")).run().ok());
    {
        SqliteStatement select(connection, "SELECT v FROM t WHERE k = ?");
        select.bind(1, std::int64_t{1});
        ASSERT_TRUE(*select.step());
        EXPECT_EQ(select.text(0), "one");
    }  // left on its row: reset as it goes
    // The values of the last use are gone: v is NULL.
    ASSERT_TRUE(SqliteStatement(connection, insert).bind(1, std::int64_t{2}).run().ok());
    // The same text as the select above, which stopped on the row of key 1. It must now run from
    // its start with key 2.
    SqliteStatement select(connection, "SELECT v FROM t WHERE k = ?");
    select.bind(1, std::int64_t{2});
    ASSERT_TRUE(*select.step());
    EXPECT_EQ(select.type(0), SqliteType::null);
    // A text that failed to prepare is prepared again once it can be.
    EXPECT_FALSE(SqliteStatement(connection, "SELECT count(*) FROM later").step().ok());
    ASSERT_TRUE(connection.exec("CREATE TABLE later(x)").ok());
    // count(*) yields one row even for an empty table, so a successful step gives true.
    EXPECT_EQ(*SqliteStatement(connection, "SELECT count(*) FROM later").step(), true);
}

TEST_F(SqliteTest, ATransactionIsRolledBackUnlessCommitted) {
    Connection connection;
    openWith(connection, false);
    {
        SqliteTransaction transaction(connection);
        ASSERT_TRUE(transaction.begin().ok());
        ASSERT_TRUE(connection.exec("INSERT INTO t VALUES(1, 'gone')").ok());
    }
    EXPECT_EQ(count(connection), 0);
    {
        SqliteTransaction transaction(connection);
        ASSERT_TRUE(transaction.begin().ok());
        // Key 1 can be inserted again only because the first insert was rolled back.
        ASSERT_TRUE(connection.exec("INSERT INTO t VALUES(1, 'kept')").ok());
        ASSERT_TRUE(transaction.commit().ok());
    }
    EXPECT_EQ(count(connection), 1);
    // Another connection's write lock: BEGIN IMMEDIATE is refused, nothing is held.
    Connection other;
    ASSERT_TRUE(other.openAt(path, {}).ok());
    SqliteTransaction holding(other);
    ASSERT_TRUE(holding.begin().ok());
    SqliteTransaction refused(connection);
    EXPECT_EQ(refused.begin().error(), "executing: database is locked");
    // A plain BEGIN takes no lock yet, so it succeeds beside the other connection's lock. It would
    // fail if the refused begin had left a transaction open here, since SQLite doesn't nest them.
    EXPECT_TRUE(connection.exec("BEGIN").ok());
}

}  // namespace
