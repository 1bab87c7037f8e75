// Reading on a session of its own: the rows are the connection's own, the
// thread that asked goes on meanwhile, a cancel stops the statement on the
// server, and where no session of its own can read (a transaction open, no
// session to be had) the connection reads as before.
#include "platform/db/Reader.h"
#include "tests/support/AsyncReads.h"
#include "tests/support/TestDb.h"

#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace qdb;

namespace {

// Another session holds a table: a read of it waits until released.
class Held {
public:
    // The lock lasts only as long as its transaction, so begin() has to come before it. Access
    // exclusive mode conflicts even with the lock a plain select takes, which is what makes a read
    // wait. A connection of its own leaves testdb::conn() free for the test.
    explicit Held(const QString &table)
    {
        m_locker.open(testdb::params());
        m_locker.begin();
        m_locker.execute(QStringLiteral("lock table ") + table + QStringLiteral(" in access exclusive mode"));
    }
    // Also runs when a failed ASSERT leaves the test early; a lock left behind would block the
    // delete in the next SetUp.
    ~Held() { release(); }
    void release()
    {
        // Makes a second call harmless: tests release by hand and the destructor calls this again.
        if (m_locker.inTransaction())
            m_locker.rollback();
    }

private:
    Connection m_locker;
};

// "active:Lock", "idle:Client" ... of a server process ("" when it is gone)
QString stateOf(int pid)
{
    // wait_event_type is null for a process that waits for nothing, and null joined to a text
    // gives null; without the coalesce a running process would look like one that is gone.
    return testdb::conn()
        .scalar(QStringLiteral("select state || ':' || coalesce(wait_event_type, '') from pg_stat_activity where pid=?"),
                {pid})
        .toString();
}

// A read of one value whose answer is kept.
struct Asked {
    std::optional<Result> rows;
    std::optional<DbError> error;
    // The callbacks keep a pointer to this object, so it must stay in place until the read has
    // answered or been cancelled.
    void read(Reader &reader, const QString &sql, const QVariantList &params = {})
    {
        // Cleared before the read and not after it, because the answer can arrive inside read()
        // and would be wiped.
        rows.reset();
        error.reset();
        reader.read(testdb::conn(), sql, params, [this](const Result &r) { rows = r; },
                    [this](const DbError &e) { error = e; });
    }
    bool answered() const { return rows || error; }
    // -1 stands for no rows, whether the read failed or has not answered, so a comparison with a
    // count or a process id fails instead of reading an empty optional.
    int value() const { return rows ? rows->value(0, 0).toInt() : -1; }
};

// Kept sessions belong to Reader as a whole and not to one object, so they would carry over from
// test to test. Closing them before and after each one lets the tests count them from zero.
class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reader::closeIdleSessions();
        Connection &c = testdb::conn();
        c.execute(QStringLiteral("create table if not exists rd_rows (k integer primary key, s citext, m numeric(12,2))"));
        c.execute(QStringLiteral("delete from rd_rows"));
        // The table outlives a test, so the rows are replaced each time: k from 1 to 300, with m
        // exact to two places, such as 3.75 for k=3.
        c.execute(QStringLiteral("insert into rd_rows select i, 'r' || i, i * 1.25 from generate_series(1, 300) i"));
    }
    void TearDown() override { Reader::closeIdleSessions(); }
};

} // namespace

TEST_F(ReaderTest, AnswersAsTheConnectionQueriesOnASessionOfItsOwnKeptForTheNextRead)
{
    Connection &c = testdb::conn();
    Reader reader;
    Asked asked;
    // The first pass binds a value and reads 200 rows, k from 101 to 300; the second has no
    // parameters and reads all 300 in descending order.
    for (const QVariantList &params : {QVariantList{100}, QVariantList{}}) {
        SCOPED_TRACE(params.size());
        const QString sql = params.isEmpty() ? QStringLiteral("select k, s, m from rd_rows order by k desc")
                                             : QStringLiteral("select k, s, m from rd_rows where k > ? order by k");
        const Result direct = c.query(sql, params);
        asked.read(reader, sql, params);
        // No AsyncReads object exists in this test, so the answer is expected by the time read()
        // returns and nothing waits for it.
        ASSERT_TRUE(asked.rows) << (asked.error ? asked.error->message().toStdString() : "no answer");
        // The sizes are asserted because the loops below index both results by the counts of the
        // direct one.
        ASSERT_EQ(asked.rows->rowCount(), direct.rowCount());
        ASSERT_EQ(asked.rows->columnCount(), direct.columnCount());
        for (int r = 0; r < direct.rowCount(); ++r)
            for (int col = 0; col < direct.columnCount(); ++col)
                ASSERT_EQ(asked.rows->text(r, col), direct.text(r, col));
        EXPECT_EQ(asked.rows->columnType(2), direct.columnType(2));
    }
    // the session is not the connection's, and serves the next read
    asked.read(reader, QStringLiteral("select pg_backend_pid()"));
    const int first = asked.value();
    EXPECT_NE(first, c.backendPid());
    asked.read(reader, QStringLiteral("select pg_backend_pid()"));
    EXPECT_EQ(asked.value(), first);
    // Four reads so far and still one session: each read handed it back and the next picked it up.
    EXPECT_EQ(Reader::keptSessions(), 1);
    // the same session settings as the connection's
    asked.read(reader, QStringLiteral("select current_setting('jit') || current_setting('max_parallel_workers_per_gather') "
                                      "|| current_setting('statement_timeout') || current_user"));
    EXPECT_EQ(asked.rows->value(0, 0).toString(),
              c.scalar(QStringLiteral("select current_setting('jit') || current_setting('max_parallel_workers_per_gather') "
                                      "|| current_setting('statement_timeout') || current_user"))
                  .toString());
}

TEST_F(ReaderTest, TheThreadGoesOnWhileItReadsAndACancelStopsTheStatementOnTheServer)
{
    // With this in scope a read can still be under way when read() returns, which the check of
    // reading() below relies on.
    testdb::AsyncReads async;
    Connection &c = testdb::conn();
    Held held(QStringLiteral("rd_rows"));
    Reader reader;
    bool called = false;
    reader.read(c, QStringLiteral("select count(*) from rd_rows"), {}, [&](const Result &) { called = true; },
                [&](const DbError &) { called = true; });
    EXPECT_TRUE(reader.reading());
    // the connection answers, and the event loop turns, while the read waits
    EXPECT_EQ(c.scalar(QStringLiteral("select 1")).toInt(), 1);
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    // backendPid() is 0 until the read has a session. Waiting for the lock as well makes sure the
    // statement has reached the server; a cancel sent earlier would prove nothing about stopping
    // it.
    ASSERT_TRUE(testdb::eventually([&] { return reader.backendPid() != 0 && stateOf(reader.backendPid()) == "active:Lock"; },
                                   "the read waiting for the table"));
    EXPECT_TRUE(turned);
    // Noted before the cancel, to follow the server process once the reader has let go of it.
    const int pid = reader.backendPid();

    reader.cancel();
    EXPECT_FALSE(reader.reading());
    // the table is still held: only the cancel ends the statement
    ASSERT_TRUE(testdb::eventually([&] { return stateOf(pid).startsWith(QLatin1String("idle")); }, "the statement cancelled"));
    held.release();
    // drained, the session is kept and serves the next read; the cancelled one never answers
    ASSERT_TRUE(testdb::eventually([] { return Reader::keptSessions() == 1; }, "the session drained"));
    Asked asked;
    asked.read(reader, QStringLiteral("select pg_backend_pid()"));
    ASSERT_TRUE(testdb::eventually([&] { return asked.answered(); }));
    EXPECT_EQ(asked.value(), pid);
    // Checked last, after the event loop has turned several times, so that a late answer or error
    // of the cancelled read would have shown.
    EXPECT_FALSE(called);
}

TEST_F(ReaderTest, ASecondReadCancelsTheFirstAndOnlyTheSecondAnswers)
{
    testdb::AsyncReads async;
    Held held(QStringLiteral("rd_rows"));
    Reader reader;
    Asked first, second;
    first.read(reader, QStringLiteral("select count(*) from rd_rows"));
    ASSERT_TRUE(testdb::eventually([&] { return reader.backendPid() != 0 && stateOf(reader.backendPid()) == "active:Lock"; }));
    const int pid = reader.backendPid();
    // Does not touch the held table, so it can answer while the first statement is blocked or
    // being cancelled. It runs on a second session, which is why two are kept at the end.
    second.read(reader, QStringLiteral("select 2"));
    ASSERT_TRUE(testdb::eventually([&] { return second.answered(); }));
    EXPECT_EQ(second.value(), 2);
    ASSERT_TRUE(testdb::eventually([&] { return stateOf(pid).startsWith(QLatin1String("idle")); }, "the first cancelled"));
    held.release();
    ASSERT_TRUE(testdb::eventually([] { return Reader::keptSessions() == 2; }, "both sessions kept"));
    EXPECT_FALSE(first.answered());
}

TEST_F(ReaderTest, AFailureIsTheConnectionsOwnAndTheSessionReadsOn)
{
    Connection &c = testdb::conn();
    const QString bad = QStringLiteral("select k from rd_rows where k = 1/0");
    QString message, state;
    try {
        c.query(bad);
    } catch (const DbError &e) {
        message = e.message();
        state = e.sqlState();
    }
    // Had the direct query not thrown, both texts would be empty and the comparisons below would
    // have nothing to compare with.
    ASSERT_FALSE(state.isEmpty());
    Reader reader;
    Asked asked;
    asked.read(reader, bad);
    ASSERT_TRUE(asked.error);
    EXPECT_EQ(asked.error->message(), message);
    EXPECT_EQ(asked.error->sqlState(), state);
    // An error in the statement must not pass for a lost session; the read after it shows that the
    // reader still works.
    EXPECT_FALSE(asked.error->connectionLost());
    asked.read(reader, QStringLiteral("select 7"));
    EXPECT_EQ(asked.value(), 7);
}

TEST_F(ReaderTest, WhileItsConnectionIsInATransactionTheConnectionReadsWhatItWrote)
{
    // Asynchronous reading is on, so an answer in place can only come from the open transaction.
    testdb::AsyncReads async;
    Connection &c = testdb::conn();
    c.begin();
    const auto rollback = qScopeGuard([&] { c.rollback(); });
    // Not committed, so only this connection sees the row: a read on another session would count 0
    // instead of 1.
    c.execute(QStringLiteral("insert into rd_rows values (9999, 'new', 1)"));
    Reader reader;
    Asked asked;
    asked.read(reader, QStringLiteral("select count(*) from rd_rows where k = 9999"));
    ASSERT_TRUE(asked.rows); // answered in place, before read() returned
    EXPECT_EQ(asked.value(), 1);
}

TEST_F(ReaderTest, WhenNoSessionOfItsOwnOpensTheConnectionReads)
{
    testdb::AsyncReads async;
    Connection &c = testdb::conn();
    const QString db = testdb::name();
    // Refuses new sessions but leaves open ones alone, so c keeps working. SetUp has closed the
    // kept sessions, which forces the reader to try a new one.
    testdb::serverExec(QStringLiteral("alter database ") + db + QStringLiteral(" allow_connections false"));
    // Runs even when an ASSERT ends the test early; otherwise no later test could open a session
    // on this database.
    const auto allow = qScopeGuard(
        [&] { testdb::serverExec(QStringLiteral("alter database ") + db + QStringLiteral(" allow_connections true")); });
    Reader reader;
    Asked asked;
    asked.read(reader, QStringLiteral("select pg_backend_pid()"));
    ASSERT_TRUE(testdb::eventually([&] { return asked.answered(); }));
    ASSERT_TRUE(asked.rows) << asked.error->message().toStdString();
    EXPECT_EQ(asked.value(), c.backendPid());
}

TEST_F(ReaderTest, AKeptSessionTheServerEndedIsReplacedAndTheReadMadeThere)
{
    Connection &c = testdb::conn();
    Reader reader;
    Asked asked;
    asked.read(reader, QStringLiteral("select pg_backend_pid()"));
    const int ended = asked.value();
    ASSERT_GT(ended, 0);
    // The second argument lets the call wait up to 5000 ms for the process to end, so the next
    // read meets a session that is really gone.
    c.execute(QStringLiteral("select pg_terminate_backend(?, 5000)"), {ended});
    asked.read(reader, QStringLiteral("select pg_backend_pid()"));
    ASSERT_TRUE(asked.rows) << asked.error->message().toStdString();
    EXPECT_NE(asked.value(), ended);
    // Rules out the fallback: the read was made on a new session and not on the connection itself.
    EXPECT_NE(asked.value(), c.backendPid());
}

TEST_F(ReaderTest, KeptSessionsCloseWhenAskedAndWhenTheConnectionMovesElsewhere)
{
    Reader one, two;
    Asked a, b;
    a.read(one, QStringLiteral("select pg_backend_pid()"));
    const int kept = a.value();
    EXPECT_EQ(Reader::keptSessions(), 1);
    Reader::closeIdleSessions();
    EXPECT_EQ(Reader::keptSessions(), 0);
    // The count drops at once, but the server process takes a moment to exit, hence the wait.
    ASSERT_TRUE(testdb::eventually([&] { return stateOf(kept).isEmpty(); }, "the kept session closed"));

    // a connection of other parameters (another login, set or settings) does
    // not read on the sessions of the first, which close
    a.read(one, QStringLiteral("select pg_backend_pid()"));
    const int first = a.value();
    Connection other;
    ConnectParams p = testdb::params();
    // One differing setting is enough to make these other parameters, although server and login
    // are the same.
    p.settings << QStringLiteral("work_mem=8MB");
    other.open(p);
    b.rows.reset();
    // Called directly because Asked::read always passes testdb::conn().
    two.read(other, QStringLiteral("select pg_backend_pid(), current_setting('work_mem')"), {},
             [&](const Result &r) { b.rows = r; }, [&](const DbError &e) { b.error = e; });
    ASSERT_TRUE(b.rows);
    EXPECT_NE(b.value(), first);
    EXPECT_NE(b.value(), other.backendPid());
    // Shows that the new session was opened with the settings of the connection passed in.
    EXPECT_EQ(b.rows->value(0, 1).toString(), QStringLiteral("8MB"));
    ASSERT_TRUE(testdb::eventually([&] { return stateOf(first).isEmpty(); }, "the first set's session closed"));
}
