#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/ErrorText.h"
#include "platform/db/OneStatement.h"
#include "platform/db/Pipeline.h"
#include "platform/db/SqlScript.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDb.h"

#include <QScopeGuard>
#include <functional>
#include <QThread>
#include <thread>
#include <gtest/gtest.h>

using namespace qdb;

namespace {

// The objects a test makes in the program's database ("table rt",
// "function p_split(text, integer)"), dropped when the test ends however it
// ends, and before it begins (what a broken run left): the tests run again
// and in any order on the same database.
[[nodiscard]] auto scratch(const QStringList &objects)
{
    const auto drop = [objects] {
        Connection &c = testdb::conn();
        if (c.inTransaction())
            c.rollback();
        for (const QString &o : objects) {
            const qsizetype space = o.indexOf(QLatin1Char(' '));
            c.execute(QStringLiteral("drop ") + o.left(space) + QStringLiteral(" if exists") + o.mid(space) +
                      QStringLiteral(" cascade"));
        }
    };
    drop();
    return qScopeGuard(drop);
}

} // namespace

TEST(Connection, AwkwardValuesRoundTripBound)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table rt")});
    c.execute(QStringLiteral("create table rt (id integer primary key, s citext, n double precision, d timestamp, b bytea)"));
    const QString texts[] = {QStringLiteral("O'Brien"), QStringLiteral("C:\\temp\\new"), QStringLiteral("100%_done"),
                             QStringLiteral("𠀋𡈽 emoji 😀"), QString(), QStringLiteral("")};
    int id = 0;
    for (const QString &t : texts) {
        c.execute(QStringLiteral("insert into rt(id, s) values(?, ?)"), {++id, t.isNull() ? QVariant() : QVariant(t)});
        const Result r = c.query(QStringLiteral("select s from rt where id=$1"), {id});
        if (t.isNull()) {
            EXPECT_TRUE(r.isNull(0, 0));
        } else {
            EXPECT_EQ(r.value(0, 0).toString(), t);
        }
        // and found again by the same value
        if (!t.isNull()) {
            EXPECT_EQ(c.scalar(QStringLiteral("select id from rt where s=?"), {t}).toInt(), id);
        }
    }
    const QByteArray blob("\x00\x01\xff'\\", 5);
    const QDateTime when(QDate(2026, 2, 28), QTime(23, 59, 58, 123));
    c.execute(QStringLiteral("insert into rt(id, n, d, b) values(?, ?, ?, ?)"), {99, 0.1 + 0.2, when, blob});
    const Result r = c.query(QStringLiteral("select n, d, b from rt where id=99"));
    EXPECT_EQ(r.value(0, 0).toDouble(), 0.1 + 0.2);
    EXPECT_EQ(r.value(0, 1).toDateTime(), when);
    EXPECT_EQ(r.value(0, 2).toByteArray(), blob);
    // text columns ignore letter case
    EXPECT_EQ(c.scalar(QStringLiteral("select id from rt where s=?"), {QStringLiteral("o'brien")}).toInt(), 1);
}

TEST(Connection, FailedStatementRollsBackTheWholeTransaction)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table tx")});
    c.execute(QStringLiteral("create table tx (k integer primary key)"));
    c.begin();
    c.execute(QStringLiteral("insert into tx values(1)"));
    try {
        c.execute(QStringLiteral("insert into tx values(1)"));
        FAIL() << "duplicate key accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isUniqueViolation());
        EXPECT_FALSE(e.connectionLost());
    }
    EXPECT_TRUE(c.inTransaction());
    EXPECT_THROW(c.commit(), DbError); // the server answers ROLLBACK
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from tx")).toInt(), 0);
    // still usable
    c.begin();
    c.execute(QStringLiteral("insert into tx values(2)"));
    c.commit();
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from tx")).toInt(), 1);
    EXPECT_THROW(c.commit(), DbError); // no transaction
    EXPECT_NO_THROW(c.rollback());
}

TEST(Connection, SavepointKeepsTheTransactionAlive)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table sp")});
    c.execute(QStringLiteral("create table sp (k integer primary key)"));
    inTransaction(c, [&] {
        c.execute(QStringLiteral("insert into sp values(1)"));
        c.savepoint(QStringLiteral("log"));
        EXPECT_THROW(c.execute(QStringLiteral("insert into no_such_table values(1)")), DbError);
        c.rollbackToSavepoint(QStringLiteral("log"));
        c.execute(QStringLiteral("insert into sp values(2)"));
    });
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from sp")).toInt(), 2);
}

// A rollback to a savepoint drops the writes still waiting to be sent in the
// scope it undoes (a failing one among them too): the transaction goes on and
// the writes before the savepoint commit.
TEST(Connection, RollbackToASavepointDropsTheWritesWaitingInIt)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table spl")});
    c.execute(QStringLiteral("create table spl (k integer primary key)"));
    const struct {
        const char *name;
        bool savepointSent;  // a statement went after the savepoint was set
        bool laterFails;     // the waiting write would fail
    } cases[] = {
        {"savepoint waiting, failing write", false, true},
        {"savepoint waiting, good write", false, false},
        {"savepoint sent, failing write", true, true},
        {"savepoint sent, good write", true, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        c.execute(QStringLiteral("delete from spl"));
        int undone = 0;
        c.begin();
        const auto end = qScopeGuard([&] { c.rollback(); }); // (after a failure)
        c.executeLater(QStringLiteral("insert into spl values(1)"));
        c.savepoint(QStringLiteral("sp1"));
        if (k.savepointSent)
            c.execute(QStringLiteral("insert into spl values(2)"));
        c.onTransactionEnd([&](bool committed) { undone += !committed; });
        c.executeLater(QStringLiteral("insert into spl values(%1)").arg(k.laterFails ? 1 : 3));
        EXPECT_NO_THROW(c.rollbackToSavepoint(QStringLiteral("sp1")));
        EXPECT_EQ(undone, 1);
        c.execute(QStringLiteral("insert into spl values(4)"));
        EXPECT_NO_THROW(c.commit());
        EXPECT_EQ(c.scalar(QStringLiteral("select string_agg(k::text, ',' order by k) from spl")).toString(),
                  QStringLiteral("1,4"));
    }
}

// A transaction whose only statements are writes waiting for the next one
// sends them with its COMMIT: they are stored (and a failure among them is
// the commit's), never dropped as if nothing had been sent.
TEST(Connection, WritesWaitingAloneGoWithTheCommit)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table wl")});
    c.execute(QStringLiteral("create table wl (k integer primary key)"));
    c.execute(QStringLiteral("insert into wl values(9)"));
    const struct {
        const char *name;
        std::vector<int> keys;
        bool savepoint; // set and released around them
        bool fails;
        const char *stored;
    } cases[] = {
        {"one write", {1}, false, false, "1,9"},
        {"several, under a savepoint", {1, 2, 3}, true, false, "1,2,3,9"},
        {"a failing one", {1, 9}, false, true, "9"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        c.execute(QStringLiteral("delete from wl where k<>9"));
        c.begin();
        if (k.savepoint)
            c.savepoint(QStringLiteral("w1"));
        for (int key : k.keys)
            c.executeLater(QStringLiteral("insert into wl values(?)"), {key});
        if (k.savepoint)
            c.releaseSavepoint(QStringLiteral("w1"));
        if (k.fails)
            EXPECT_THROW(c.commit(), DbError);
        else
            EXPECT_NO_THROW(c.commit());
        EXPECT_FALSE(c.inTransaction());
        EXPECT_EQ(c.scalar(QStringLiteral("select string_agg(k::text, ',' order by k) from wl")).toString(),
                  QLatin1String(k.stored));
    }
}

// A transaction's last reads go with its COMMIT: they see what it wrote, and
// a failure among them or the writes waiting rolls the whole of it back.
TEST(Connection, LastReadsGoWithTheCommit)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table lr")});
    c.execute(QStringLiteral("create table lr (k integer primary key)"));
    c.execute(QStringLiteral("insert into lr values(9)"));
    const QString all = QStringLiteral("select string_agg(k::text, ',' order by k) from lr");
    const struct {
        const char *name;
        int key;          // written with executeLater
        const char *read; // the last read
        bool fails;
        const char *stored;
    } cases[] = {
        {"reads what it wrote", 1, "select string_agg(k::text, ',' order by k) from lr", false, "1,9"},
        {"a failing write", 9, "select 1", true, "9"},
        {"a failing read", 1, "select 1/0", true, "9"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        c.execute(QStringLiteral("delete from lr where k<>9"));
        c.begin();
        c.executeLater(QStringLiteral("insert into lr values(?)"), {k.key});
        if (k.fails) {
            EXPECT_THROW(c.commit({{QLatin1String(k.read), {}}}), DbError);
        } else {
            const std::vector<Result> r = c.commit({{QLatin1String(k.read), {}}, {all, {}, true}});
            ASSERT_EQ(r.size(), 2u);
            EXPECT_EQ(r[0].value(0, 0).toString(), QLatin1String(k.stored));
        }
        EXPECT_FALSE(c.inTransaction());
        EXPECT_EQ(c.scalar(all).toString(), QLatin1String(k.stored));
    }
}

// Reads sent after the COMMIT, in its round trip, see what it committed; a
// failure among them is no failure of the commit (the caller gets no results
// and reads again), while a failing write waiting still rolls everything back.
TEST(Connection, ReadsAfterTheCommitSeeItAndCannotFailIt)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table ra")});
    c.execute(QStringLiteral("create table ra (k integer primary key)"));
    c.execute(QStringLiteral("insert into ra values(9)"));
    const QString all = QStringLiteral("select string_agg(k::text, ',' order by k) from ra");
    const struct {
        const char *name;
        int key;            // written with executeLater; 0: nothing written
        const char *read;   // the read after the commit
        bool throws;        // the commit fails
        bool results;       // the reads' results come back
        const char *stored;
    } cases[] = {
        {"reads what was committed", 1, "select string_agg(k::text, ',' order by k) from ra", false, true, "1,9"},
        {"a failing read", 1, "select 1/0", false, false, "1,9"},
        {"a failing write", 9, "select 1", true, false, "9"},
        {"nothing written", 0, "select string_agg(k::text, ',' order by k) from ra", false, true, "9"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        c.execute(QStringLiteral("delete from ra where k<>9"));
        c.begin();
        if (k.key)
            c.executeLater(QStringLiteral("insert into ra values(?)"), {k.key});
        std::vector<Result> r;
        if (k.throws)
            EXPECT_THROW(c.commitThenRead({{QLatin1String(k.read), {}}, {all, {}}}), DbError);
        else
            r = c.commitThenRead({{QLatin1String(k.read), {}}, {all, {}}});
        EXPECT_FALSE(c.inTransaction());
        ASSERT_EQ(r.size(), k.results ? 2u : 0u);
        if (k.results) {
            EXPECT_EQ(r[0].value(0, 0).toString(), QLatin1String(k.stored));
        }
        EXPECT_EQ(c.scalar(all).toString(), QLatin1String(k.stored));
    }
}

// Whatever the database's defaults, a connection reads and writes as the
// readers expect: pictures as bytes (not their escape text), backslashes in
// literals as themselves, intervals in the server's own style.
TEST(Connection, SessionSettingsArePinnedAgainstTheDatabasesDefaults)
{
    Connection &c = testdb::conn();
    const QString db = testdb::name();
    const auto dropped = scratch({QStringLiteral("table pic")});
    c.execute(QStringLiteral("create table pic (id integer primary key, b bytea)"));
    const QByteArray picture("\x00\x01\xff'\\\n\x7f", 7);
    c.execute(QStringLiteral("insert into pic values(1, ?)"), {picture});
    c.executeBatch(QStringLiteral("alter database %1 set bytea_output = 'escape';"
                                  "alter database %1 set standard_conforming_strings = off;"
                                  "alter database %1 set IntervalStyle = 'sql_standard';"
                                  "alter database %1 set jit = on;"
                                  "alter database %1 set max_parallel_workers_per_gather = 0;"
                                  "alter database %1 set parallel_setup_cost = 1000")
                       .arg(db));
    const auto reset = qScopeGuard([&] { c.execute(QStringLiteral("alter database %1 reset all").arg(db)); });
    Connection other;
    other.open(testdb::params());
    EXPECT_EQ(other.scalar(QStringLiteral("select b from pic")).toByteArray(), picture);
    DataSet ds(&other);
    ds.open(QStringLiteral("select * from pic"));
    EXPECT_EQ(ds.value(QStringLiteral("b")).toByteArray(), picture);
    ds.append();
    ds.setValue(QStringLiteral("id"), 2);
    ds.setValue(QStringLiteral("b"), ds.lookup(QStringLiteral("id"), {1}, QStringLiteral("b")));
    ds.post();
    ds.applyUpdates();
    EXPECT_EQ(c.scalar(QStringLiteral("select string_agg(octet_length(b)::text, ',' order by id) from pic")).toString(),
              QStringLiteral("7,7"));
    EXPECT_EQ(other.scalar(QStringLiteral("select 'C:\\temp'")).toString(), QStringLiteral("C:\\temp"));
    EXPECT_EQ(other.scalar(QStringLiteral("select interval '1 day 2 hours'")).toString(), QStringLiteral("1 day 02:00:00"));
    // no query of the program is compiled, however large the server estimates it, and only a
    // large one is split over (two) workers
    EXPECT_EQ(other.scalar(QStringLiteral("show jit")).toString(), QStringLiteral("off"));
    EXPECT_EQ(other.scalar(QStringLiteral("show max_parallel_workers_per_gather")).toString(), QStringLiteral("2"));
    EXPECT_EQ(other.scalar(QStringLiteral("show parallel_setup_cost")).toString(), QStringLiteral("5000"));
}

TEST(Connection, ServerMessagesReachTheCallerUnchanged)
{
    Connection &c = testdb::conn();
    try {
        c.execute(QStringLiteral("do $$ begin raise exception '商品[%]库存不足！', 'A001'; end $$"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("商品[A001]库存不足！"));
        EXPECT_EQ(e.sqlState(), QStringLiteral("P0001"));
    }
}

// A server's text is as long as what it quotes: an error keeps its first
// characters and says it was cut, whichever way the statement went.
TEST(Connection, LongServerMessagesAreCutSayingSo)
{
    const QString mark = QString::fromUtf16(kCutMark);
    Connection &c = testdb::conn();
    const QString cast = QStringLiteral("select ('1' || repeat('y', 1000000))::int");
    const struct {
        const char *how;
        std::function<void()> run;
    } paths[] = {
        {"execute", [&] { c.execute(cast); }},
        {"query with a parameter", [&] { c.query(QStringLiteral("select ($1 || repeat('y', 1000000))::int"), {1}); }},
        {"sent with others", [&] { c.queryAll({{QStringLiteral("select 1"), {}}, {cast, {}}}); }},
        {"one statement", [&] { executeOne(c, cast); }},
    };
    for (const auto &p : paths) {
        SCOPED_TRACE(p.how);
        try {
            p.run();
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_EQ(e.message().size(), kMaxErrorText + mark.size());
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("invalid input syntax for type integer: \"1yyy"))) << e.what();
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("yyy") + mark));
            EXPECT_EQ(std::string(e.what()), e.message().toStdString());
            EXPECT_EQ(e.sqlState(), QStringLiteral("22P02"));
        }
    }
    try {
        c.execute(QStringLiteral("do $$ begin raise exception '库存不足' using detail = repeat('明', 100000); end $$"));
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("库存不足"));
        EXPECT_EQ(e.detail(), QString(kMaxErrorText, QChar(0x660E)) + mark);
    }
    // the edges: a text of the bound is whole; a character of two halves is
    // never cut in two
    const QString full(kMaxErrorText, QLatin1Char('x'));
    EXPECT_EQ(cutErrorText(full), full);
    EXPECT_EQ(cutErrorText(full + QLatin1Char('x')), full + mark);
    const QString pair = QString::fromUtf8("\xF0\xA0\x80\x80"); // U+20000, two UTF-16 halves
    EXPECT_EQ(cutErrorText(full.left(kMaxErrorText - 1) + pair), full.left(kMaxErrorText - 1) + mark);
    EXPECT_EQ(serverText(nullptr), QString());
}

TEST(Connection, TerminatedBackendGivesAClearErrorAndReconnects)
{
    Connection victim;
    victim.open(testdb::params());
    const int pid = victim.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
    victim.begin();
    testdb::conn().execute(QStringLiteral("select pg_terminate_backend(?)"), {pid});
    QThread::msleep(100);
    try {
        victim.query(QStringLiteral("select 1"));
        FAIL() << "query on a terminated backend succeeded";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.connectionLost());
        EXPECT_TRUE(e.message().contains(QStringLiteral("连接已中断"))) << e.message().toStdString();
    }
    EXPECT_FALSE(victim.inTransaction());
    EXPECT_GE(victim.errorCount(), 1);
    EXPECT_NO_THROW(victim.rollback());
    victim.reopen(15);
    EXPECT_EQ(victim.scalar(QStringLiteral("select 1")).toInt(), 1);
    EXPECT_EQ(victim.params().connectTimeout, 53); // the short time-out was for the reconnect only
}

TEST(Connection, ReadsSentTogetherAnswerInOrderAndFailAsOne)
{
    const auto dropped = scratch({QStringLiteral("table qa_later")});
    Connection c;
    c.open(testdb::params());
    const std::vector<Connection::Statement> reads = {
        {QStringLiteral("select ?::int + 1"), {41}, true},
        {QStringLiteral("select n from generate_series(1, $1) n where n > $2 order by n"), {5, 3}},
        {QStringLiteral("select 'x' where false"), {}, true},
    };
    for (int round = 0; round < 2; ++round) { // preparing, then prepared
        const std::vector<Result> r = c.queryAll(reads);
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].value(0, 0).toInt(), 42);
        ASSERT_EQ(r[1].rowCount(), 2);
        EXPECT_EQ(r[1].value(1, 0).toInt(), 5);
        EXPECT_EQ(r[2].rowCount(), 0);
        EXPECT_EQ(r[2].columnCount(), 1);
    }

    // a failed read is reported with the server's words; the connection goes on
    const std::vector<Connection::Statement> withMissing = {
        reads[0], {QStringLiteral("select k from qa_later where k=?"), {1}, true}, reads[1]};
    try {
        c.queryAll(withMissing);
        FAIL() << "a read of a missing table succeeded";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("42P01"));
        EXPECT_FALSE(e.connectionLost());
    }
    EXPECT_EQ(c.scalar(QStringLiteral("select 7")).toInt(), 7);
    // the statement that could not be prepared is prepared once it can be
    c.execute(QStringLiteral("create table qa_later (k integer)"));
    c.execute(QStringLiteral("insert into qa_later values (1)"));
    EXPECT_EQ(c.queryAll(withMissing)[1].rowCount(), 1);

    // inside a transaction a failure spoils it as any failed statement does
    c.begin();
    c.execute(QStringLiteral("insert into qa_later values (2)"));
    EXPECT_THROW(c.queryAll({reads[0], {QStringLiteral("select 1/0"), {}}}), DbError);
    EXPECT_THROW(c.commit(), DbError);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from qa_later")).toInt(), 1);

    // a connection lost on the way is reported as such
    const int pid = c.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
    testdb::conn().execute(QStringLiteral("select pg_terminate_backend(?)"), {pid});
    QThread::msleep(100);
    try {
        c.queryAll(reads);
        FAIL() << "reads on a terminated backend succeeded";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.connectionLost());
    }
    c.reopen();
    EXPECT_EQ(c.queryAll(reads)[0].value(0, 0).toInt(), 42);
}

// The backend ends while the reads sent together are being answered: the
// connection is lost whatever the mode it was in, the next statement says so
// (and counts as an error for the program's guard), and a reopen brings it back.
TEST(Connection, BackendKilledDuringReadsSentTogether)
{
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
        Connection c;
        c.open(testdb::params());
        if (inTransaction)
            c.begin();
        const std::vector<Connection::Statement> reads = {
            {QStringLiteral("select 1"), {}},
            {QStringLiteral("select pg_sleep(0.5)"), {}},
            {QStringLiteral("select ?::int"), {3}, true},
        };
        const int pid = c.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
        std::thread killer([pid] {
            QThread::msleep(150);
            Connection k;
            k.open(testdb::params());
            k.execute(QStringLiteral("select pg_terminate_backend(?)"), {pid});
        });
        try {
            c.queryAll(reads);
            ADD_FAILURE() << "reads on a backend that ended succeeded";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.connectionLost()) << e.message().toStdString();
        }
        killer.join();
        EXPECT_FALSE(c.inTransaction());
        const int errors = c.errorCount();
        for (int use = 0; use < 2; ++use)
            try {
                c.query(QStringLiteral("select 1"));
                FAIL() << "a statement on the lost connection succeeded";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.connectionLost());
                EXPECT_TRUE(e.message().contains(QStringLiteral("连接已中断"))) << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(QStringLiteral("pipeline"))) << e.message().toStdString();
            }
        EXPECT_GT(c.errorCount(), errors);
        EXPECT_FALSE(c.isOpen());
        c.reopen(15);
        EXPECT_EQ(c.queryAll({reads[0], reads[2]})[1].value(0, 0).toInt(), 3);
        EXPECT_EQ(c.scalar(QStringLiteral("select 2")).toInt(), 2);
    }
}

TEST(Connection, CommandTimeOutCancelsTheStatementOnly)
{
    Connection c;
    ConnectParams p = testdb::params();
    p.commandTimeout = 1;
    c.open(p);
    try {
        c.execute(QStringLiteral("select pg_sleep(3)"));
        FAIL() << "a statement outlived the command time-out";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("57014"));
        EXPECT_FALSE(e.connectionLost());
    }
    EXPECT_EQ(c.scalar(QStringLiteral("select 1")).toInt(), 1);
}

TEST(Connection, FailedOpenLeavesTheConnectionClosed)
{
    Connection c;
    ConnectParams p = testdb::params();
    p.password = QStringLiteral("wrong password");
    QString err;
    EXPECT_FALSE(c.tryOpen(p, &err));
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(err.isEmpty());
    EXPECT_THROW(c.query(QStringLiteral("select 1")), DbError);
}

TEST(Connection, ServerNamesWithPorts)
{
    const struct {
        const char *server;
        const char *host;
        int port;
    } cases[] = {{"", "", 5432}, {".", ".", 5432}, {"db1", "db1", 5432}, {"db1:5433", "db1", 5433},
                 {"10.0.0.5,6000", "10.0.0.5", 6000}, {"quendo.example.com", "quendo.example.com", 5432},
                 // IPv6: bare, with a port after a comma, in brackets
                 {"::1", "::1", 5432}, {"fe80::1:2", "fe80::1:2", 5432}, {"2001:db8::5,6000", "2001:db8::5", 6000},
                 {"[::1]", "::1", 5432}, {"[::1]:5433", "::1", 5433}, {" [fe80::1] , 6001 ", "fe80::1", 6001}};
    for (const auto &c : cases) {
        const ConnectParams p = ConnectParams::fromServerName(QString::fromUtf8(c.server), QStringLiteral("sa"), {}, {});
        EXPECT_EQ(p.host.toStdString(), c.host);
        EXPECT_EQ(p.port, c.port);
    }
}

TEST(StoredProc, InputAndOutputParametersAndResultSets)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("function p_split(text, integer)")});
    c.executeBatch(QStringLiteral(
        "create function p_split(p_text text, p_at integer, out returnmsg smallint, out head text) as $$ "
        "begin returnmsg := case when length(p_text) < p_at then 1 else 0 end; head := left(p_text, p_at); end $$ "
        "language plpgsql"));
    StoredProc p(c, QStringLiteral("P_Split"));
    p.in(QStringLiteral("@Text"), QStringLiteral("库存不足商品")).in(QStringLiteral("@At"), 2);
    p.out(QStringLiteral("@ReturnMsg")).out(QStringLiteral("@Head"));
    p.execute();
    EXPECT_EQ(p.value(QStringLiteral("@ReturnMsg")).toInt(), 0);
    EXPECT_EQ(p.value(QStringLiteral("head")).toString(), QStringLiteral("库存"));
    p.setValue(QStringLiteral("@At"), 20);
    p.execute();
    EXPECT_EQ(p.value(QStringLiteral("@returnmsg")).toInt(), 1);
}

TEST(CompatFunctions, BehaveAsTheCodeExpects)
{
    Connection &c = testdb::conn();
    const struct {
        const char *expr;
        const char *expected;
    } cases[] = {
        {"DateDiff(day,'2026-01-31 23:00','2026-02-01 01:00')", "1"},
        {"DateDiff(day,'2026-02-01','2026-01-31')", "-1"},
        {"DateDiff(month,'2025-12-31','2026-01-01')", "1"},
        {"DateDiff(year,'2025-12-31','2026-01-01')", "1"},
        {"DateDiff(week,'2026-12-12','2026-12-13')", "1"}, // Saturday to Sunday
        {"DateDiff(week,'2026-12-13','2026-12-19')", "0"},
        {"DateAdd(month,1,'2026-01-31')", "2026-02-28 00:00:00"},
        {"DatePart(month,'2026-12-12')", "12"},
        {"IsNull(null,'x')", "x"},
        {"IsNull(null,3)", "3"},
        {"Len('ab  ')", "2"},
        {"CharIndex('B','abc')", "2"},
        {"CharIndex('z','abc')", "0"},
        {"IsNumeric('00012')", "1"},
        {"IsNumeric('A003')", "0"},
        {"IsNumeric('1.5')", "0"},
        {"'P' + '0001' + 'P'", "P0001P"},
        {"1 + 2", "3"},
    };
    for (const auto &t : cases)
        EXPECT_EQ(c.scalar(QStringLiteral("select (") + QString::fromUtf8(t.expr) + QStringLiteral(")::text")).toString().toStdString(),
                  std::string(t.expected))
            << t.expr;
    // the statement clock moves inside a transaction
    c.begin();
    const QDateTime a = c.scalar(QStringLiteral("select getdate()")).toDateTime();
    QThread::msleep(20);
    const QDateTime b = c.scalar(QStringLiteral("select getdate()")).toDateTime();
    c.commit();
    EXPECT_LT(a, b);
}

TEST(SqlScript, BatchesEndAtGoLines)
{
    const QStringList b = splitBatches(QStringLiteral("create table a(x int)\r\nGO\r\nselect ' go ' from a\n go \nGo\nselect 1"));
    ASSERT_EQ(b.size(), 3);
    EXPECT_TRUE(b[1].contains(QStringLiteral("' go '")));
    EXPECT_TRUE(b[1].contains(QStringLiteral("\n go \n"))); // blanks around it: not a separator
    EXPECT_EQ(b[2].trimmed(), QStringLiteral("select 1"));

    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table sc1"), QStringLiteral("table sc2")});
    try {
        runScript(c, QStringLiteral("create table sc1(x int)\ngo\ninsert into nosuch values(1)\ngo\ncreate table sc2(x int)"));
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.detail().contains(QStringLiteral("第 2 批")));
    }
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from pg_tables where tablename in ('sc1','sc2')")).toInt(), 1);
}

// A fragment an operator typed matches itself in every form of LIKE a
// condition is built with: in a literal (with or without ESCAPE) through
// escapeLike, and bound; brackets, a caret, wildcards and the backslash alike.
TEST(Connection, TypedFragmentsMatchThemselvesInEveryLikeForm)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table typed")});
    c.executeBatch(QStringLiteral("create table typed (v citext);"
                                  "insert into typed values ('[a]'),('a'),('b]c'),('^x'),('x'),('50%'),('50'),"
                                  "('a_b'),('axb'),('c:\\t'),('c:t'),('[^a]'),('b');"));
    for (const char *typed : {"[a]", "]", "^", "%", "_", "\\", "[^a]", "a]", "[", "[ab]"}) {
        const QString t = QString::fromUtf8(typed);
        SCOPED_TRACE(typed);
        const int want = c.scalar(QStringLiteral("select count(*) from typed where strpos(v::text, $1) > 0"), {t}).toInt();
        const QString pattern = QLatin1Char('%') + escapeLike(t) + QLatin1Char('%');
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from typed where (v like %1)").arg(quoteLiteral(pattern))).toInt(), want);
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from typed where (v like %1 escape '\\')").arg(quoteLiteral(pattern)))
                      .toInt(),
                  want);
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from typed where v like ?"), {pattern}).toInt(), want);
    }
}

// A number column compared with "= any(array[?, ?])" takes the values in its
// own type.
TEST(Connection, AnyOfAnArrayOfParametersTakesTheColumnsType)
{
    Connection &c = testdb::conn();
    EXPECT_EQ(c.query(QStringLiteral("select n from generate_series(1, 5) n where n = any(array[?, ?])"), {2, QStringLiteral("4")})
                  .rowCount(),
              2);
    EXPECT_EQ(c.scalar(QStringLiteral("select '{\"k\": 1}'::jsonb ? 'k' and 1 = ?"), {1}).toBool(), true);
}

// What the rewritten statements mean on the server: a bracketed reserved word
// is the column, a LIKE class matches as the original dialect matches, TOP
// limits its own branch, and a "?" after an escape string or a nested comment
// is bound.
TEST(Connection, RewrittenStatementsMeanWhatTheyMeant)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table dialect_t")});
    c.executeBatch(QStringLiteral("create table dialect_t (\"user\" citext, \"order\" integer, Name citext);"
                                  "insert into dialect_t values ('op1', 1, '张三'), ('op2', 2, '李四'), ('op3', 3, '王五');"));
    EXPECT_EQ(c.scalar(QStringLiteral("select [user] from dialect_t where [order]=?"), {2}).toString(), QStringLiteral("op2"));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from dialect_t where Name like '[张李]%'")).toInt(), 2);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from dialect_t where Name not like N'[张李]%'")).toInt(), 1);
    EXPECT_EQ(c.query(QStringLiteral("select top 1 [order] from dialect_t union all select [order] from dialect_t")).rowCount(), 4);
    EXPECT_EQ(c.query(QStringLiteral("select * from dialect_t where [order] = any(array[?,?]::int[])"), {1, 3}).rowCount(), 2);
    EXPECT_EQ(c.scalar(QStringLiteral("select /* a /* b */ it's */ E'\\'' || ?"), {QStringLiteral("x")}).toString(),
              QStringLiteral("'x"));
}

// A statement of no transaction (a log line) waits for the next statement and
// goes as a transaction of its own: its failure is told, never the next
// statement's; it never joins a transaction open on the server, and is not
// lost when the connection closes first. Sent at once, its answer is taken in
// front of the next statement.
TEST(Connection, StatementsOfNoTransactionGoWithTheNextOneAndAlone)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table aside")});
    c.execute(QStringLiteral("create table aside (k integer primary key)"));
    const auto stored = [&] {
        return c.scalar(QStringLiteral("select coalesce(string_agg(k::text, ',' order by k), '') from aside")).toString();
    };
    QStringList told;
    const auto tell = [&](const DbError &e) { told << e.sqlState(); };
    const Connection::Statement one{QStringLiteral("insert into aside values(?)"), {1}},
        two{QStringLiteral("insert into aside values(?)"), {2}};

    c.sendWithNext(one, tell);
    c.sendWithNext(one, tell); // fails: the next statement does not
    EXPECT_EQ(c.scalar(QStringLiteral("select 7")).toInt(), 7);
    EXPECT_EQ(told, QStringList{QStringLiteral("23505")});
    EXPECT_EQ(stored(), QStringLiteral("1"));

    // a transaction whose BEGIN is still waiting: the statement goes before
    // it, and stays when the transaction is rolled back
    told.clear();
    c.begin();
    c.sendWithNext(two, tell);
    c.execute(QStringLiteral("insert into aside values(3)"));
    c.rollback();
    EXPECT_EQ(stored(), QStringLiteral("1,2"));
    // a transaction open on the server: it waits for the transaction's end
    c.execute(QStringLiteral("delete from aside"));
    c.begin();
    c.execute(QStringLiteral("insert into aside values(3)"));
    c.sendWithNext(one, tell);
    c.execute(QStringLiteral("insert into aside values(4)"));
    c.rollback();
    EXPECT_EQ(stored(), QStringLiteral("1"));

    // sent at once: stored before the next statement of this connection
    Connection other;
    other.open(testdb::params());
    c.sendWithNext(two, tell);
    c.sendWithNext(one, tell);
    c.sendWaiting();
    for (int i = 0; i < 200 && other.scalar(QStringLiteral("select count(*) from aside")).toInt() < 2; ++i)
        QThread::msleep(5);
    EXPECT_EQ(other.scalar(QStringLiteral("select count(*) from aside")).toInt(), 2);
    EXPECT_TRUE(told.isEmpty()) << "the answer is not taken yet";
    EXPECT_EQ(stored(), QStringLiteral("1,2"));
    EXPECT_EQ(told, QStringList{QStringLiteral("23505")});

    // waiting when the connection closes: sent then
    Connection closing;
    closing.open(testdb::params());
    closing.sendWithNext({QStringLiteral("insert into aside values(?)"), {5}});
    closing.close();
    EXPECT_EQ(stored(), QStringLiteral("1,2,5"));
}

// Writes waiting with answers go with the COMMIT: each answer reaches its
// caller once the round trip is over and nothing failed; a write that must
// find one row and does not fails on the server, the COMMIT with it; a write
// forgiven (a log line) that fails leaves the transaction going.
TEST(Connection, WritesWaitingWithTheCommitAreCheckedOnTheServer)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table wc")});
    c.execute(QStringLiteral("create table wc (k integer primary key, v integer, g integer default 7)"));
    c.execute(QStringLiteral("insert into wc(k, v) values(1, 10), (2, 20), (3, 20)"));
    const auto stored = [&] {
        return c.scalar(QStringLiteral("select string_agg(k || '=' || v, ',' order by k) from wc")).toString();
    };
    const auto oneRow = [](const QString &sql, const QVariantList &params) {
        Connection::Statement st{sql, params, true};
        st.noRow = QStringLiteral("没有找到");
        st.noRowState = QStringLiteral("40001");
        st.manyRows = QStringLiteral("不止一行");
        return st;
    };
    const QString update = QStringLiteral("update wc set v=v+1 where v=? returning k, v, g");
    const struct {
        const char *name;
        int where;              // the value the update looks for
        bool forgivenFails;
        const char *message;    // thrown by the commit (empty: none)
        const char *state;
        const char *after;
    } cases[] = {
        {"one row", 10, false, "", "", "1=11,2=20,3=20,4=1"},
        {"one row, the log line fails", 10, true, "", "", "1=11,2=20,3=20,4=1"},
        {"no row", 99, false, "没有找到", "40001", "1=10,2=20,3=20"},
        {"two rows", 20, false, "不止一行", "21000", "1=10,2=20,3=20"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        c.execute(QStringLiteral("delete from wc where k>3"));
        c.execute(QStringLiteral("update wc set v=k*10 where k=1"));
        QStringList answers, forgiven;
        c.begin();
        c.executeLater(QStringLiteral("insert into wc(k, v) values(4, 1)"));
        c.executeLater(oneRow(update, {k.where}), [&](const Result &r) {
            answers << QStringLiteral("%1:%2:%3").arg(r.value(0, 0).toInt()).arg(r.value(0, 1).toInt()).arg(r.value(0, 2).toInt());
        });
        c.executeLaterForgiven({QStringLiteral("insert into wc(k, v) values(?, 0)"), {k.forgivenFails ? 1 : 5}},
                               [&](const DbError &e) { forgiven << e.sqlState(); });
        c.executeLater(oneRow(QStringLiteral("update wc set v=v where k=? returning k, v, g"), {3}),
                       [&](const Result &r) { answers << QString::number(r.rowCount()); });
        if (*k.message) {
            try {
                c.commit();
                ADD_FAILURE() << "committed";
            } catch (const DbError &e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(k.message));
                EXPECT_EQ(e.sqlState(), QLatin1String(k.state));
            }
            EXPECT_TRUE(answers.isEmpty()) << "nothing is taken of a transaction rolled back";
        } else {
            EXPECT_NO_THROW(c.commit());
            EXPECT_EQ(answers, (QStringList{QStringLiteral("1:11:7"), QStringLiteral("1")}));
            EXPECT_EQ(forgiven, k.forgivenFails ? QStringList{QStringLiteral("23505")} : QStringList{});
        }
        EXPECT_FALSE(c.inTransaction());
        const QString rest = k.forgivenFails || *k.message ? QString() : QStringLiteral(",5=0");
        EXPECT_EQ(stored(), QString::fromUtf8(k.after) + rest);
    }
}

// The client's own work while the server answers: it runs once, after the
// round trip's statements are on the server and before their answers are
// read; with no round trip it runs after the body; it cannot use the
// connection, and what it throws comes after the answers, the connection
// ready for the next statement.
TEST(Connection, WorkWhileTheServerAnswers)
{
    Connection &c = testdb::conn();
    const int pid = c.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
    Connection watcher;
    watcher.open(testdb::params());
    int runs = 0;
    bool sawItRunning = false;
    QVariant answer;
    c.whileAnswering(
        [&] {
            ++runs;
            for (int i = 0; i < 200 && !sawItRunning; ++i, QThread::msleep(2))
                sawItRunning = watcher
                                   .scalar(QStringLiteral("select count(*) from pg_stat_activity where pid=? and "
                                                          "state='active' and query like '%pg_sleep%'"),
                                           {pid})
                                   .toInt() == 1;
        },
        [&] {
            answer = c.scalar(QStringLiteral("select 5 from pg_sleep(0.2)"));
            EXPECT_EQ(runs, 1) << "ran before the answer was taken";
            c.scalar(QStringLiteral("select 6")); // a second round trip: not again
        });
    EXPECT_EQ(answer.toInt(), 5);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sawItRunning) << "the statement was on the server while the work ran";

    // the work may ask whether the answer has come: not while the server
    // sleeps, then yes (and the answer is still read whole)
    bool early = true, arrived = false;
    c.whileAnswering(
        [&] {
            early = c.answerArriving();
            for (int i = 0; i < 200 && !arrived; ++i, QThread::msleep(5))
                arrived = c.answerArriving();
        },
        [&] { answer = c.scalar(QStringLiteral("select 7 from pg_sleep(0.1)")); });
    EXPECT_FALSE(early);
    EXPECT_TRUE(arrived);
    EXPECT_EQ(answer.toInt(), 7);
    EXPECT_FALSE(c.answerArriving()) << "nothing left to read";

    // no round trip in the body: after it; a body that throws first: not at all
    std::vector<std::string> order;
    c.whileAnswering([&] { order.push_back("work"); }, [&] { order.push_back("body"); });
    EXPECT_EQ(order, (std::vector<std::string>{"body", "work"}));
    EXPECT_THROW(c.whileAnswering([&] { order.push_back("work"); }, [] { throw DbError(QStringLiteral("stop")); }),
                 DbError);
    EXPECT_EQ(order.size(), 2u);

    // the work's own statement is refused (thrown once the answers are in); a
    // failing statement of the body is thrown as its own; the connection goes on
    const struct {
        const char *work, *body, *state;
    } cases[] = {{"select 2", "select 1", "55000"}, {"", "select 1/0", "22012"}};
    for (const auto &k : cases) {
        int ran = 0;
        try {
            c.whileAnswering(
                [&] {
                    ++ran;
                    if (*k.work)
                        c.scalar(QString::fromLatin1(k.work));
                },
                [&] { c.scalar(QString::fromLatin1(k.body)); });
            ADD_FAILURE() << k.body;
        } catch (const DbError &e) {
            EXPECT_EQ(e.sqlState(), QLatin1String(k.state)) << k.body;
        }
        EXPECT_EQ(ran, 1) << k.body;
        EXPECT_EQ(c.scalar(QStringLiteral("select 3")).toInt(), 3) << k.body;
    }
}

// A table is described in one statement, by its name or its oid: its
// columns by number (a dropped one left empty), their types as SQL names
// them, which compare as text (citext, a domain over it, json), which a
// sequence fills, and the primary key in its own order. A window reads the
// descriptions ahead in that statement; what it kept is not asked again.
TEST(Connection, TablesAreDescribedInOneStatement)
{
    Connection &c = testdb::conn();
    const auto dropped = scratch({QStringLiteral("table td_a"), QStringLiteral("table td_b"), QStringLiteral("domain td_code")});
    c.executeBatch(QStringLiteral(
        "create domain td_code as citext;"
        "create table td_a (gone int, code td_code, id integer generated always as identity, n serial,"
        " name citext, doc json, amount numeric(18,2), primary key (code, n));"
        "alter table td_a drop column gone;"
        "create table td_b (k text primary key)"));
    const unsigned oid = c.scalar(QStringLiteral("select 'td_a'::regclass::oid")).toUInt();
    // (by its name last: a description by oid does not tell the session
    // which name the table is known by)
    for (int byOid = 1; byOid >= 0; --byOid) {
        c.forgetTableInfo(oid);
        const Connection::TableInfo &t = byOid ? c.tableInfo(oid) : c.tableInfo(QStringLiteral("TD_A"));
        EXPECT_EQ(t.oid, oid);
        EXPECT_EQ(t.name, QStringLiteral("td_a"));
        EXPECT_EQ(t.columns, (std::vector<QString>{"", "code", "id", "n", "name", "doc", "amount"}));
        EXPECT_EQ(t.columnTypes[6], QStringLiteral("numeric(18,2)"));
        EXPECT_EQ(t.compareAsText, (std::vector<quint8>{0, 1, 0, 0, 1, 1, 0}));
        EXPECT_EQ(t.serialColumns, (std::vector<QString>{"id", "n"}));
        EXPECT_EQ(t.primaryKey, (std::vector<QString>{"code", "n"}));
    }
    try {
        c.tableInfo(QStringLiteral("td_none"));
        ADD_FAILURE() << "no such table";
    } catch (const DbError &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("42P01"));
    }

    // read ahead: only what the session does not know, all in one statement
    EXPECT_FALSE(c.tableInfoStatement({QStringLiteral("td_a")}));
    c.forgetTableInfo(oid);
    const std::optional<Connection::Statement> ahead =
        c.tableInfoStatement({QStringLiteral("td_a"), QStringLiteral("Td_B"), QString(), QStringLiteral("td_none")});
    ASSERT_TRUE(ahead);
    c.keepTableInfo(c.queryAll({*ahead}).front());
    EXPECT_FALSE(c.tableInfoStatement({QStringLiteral("td_a"), QStringLiteral("td_b")}));
    // kept: the tables are gone from the server, their descriptions stay
    c.executeBatch(QStringLiteral("drop table td_a; drop table td_b; drop domain td_code"));
    EXPECT_EQ(c.tableInfo(QStringLiteral("td_a")).primaryKey, (std::vector<QString>{"code", "n"}));
    EXPECT_EQ(c.tableInfo(QStringLiteral("td_b")).primaryKey, std::vector<QString>{"k"});
    c.forgetTableInfo(oid);
}

// ---------------------------------------------------------------- one round trip's parts

namespace {
pipeline::Item sent(const QString &sql, bool oneRow)
{
    pipeline::Item it;
    Connection::Statement st{sql, {}};
    if (oneRow)
        st.noRow = QStringLiteral("没有找到");
    it.st = std::make_shared<const Connection::Statement>(st);
    return it;
}
pipeline::Item command(const char *text, int result = -1)
{
    pipeline::Item it;
    it.command = text;
    it.result = result;
    return it;
}
} // namespace

TEST(Pipeline, AWriteOfOneRowIsWrappedOnceForTheRowsThatShareItsText)
{
    // (texts made at run time, as the datasets make them: a literal is never shared)
    const QString write = QString::fromLatin1("update t set a=$1 where k=$2 returning a");
    const QString other = QString::fromLatin1("update u set a=$1 where k=$2 returning a");
    const struct {
        const char *name;
        std::vector<pipeline::Item> items;
        std::vector<bool> wrapped;
        std::vector<bool> sharesTheOneBefore;
    } cases[] = {
        {"a read as it is", {sent(write, false)}, {false}, {false}},
        {"a write of one row wrapped", {sent(write, true)}, {true}, {false}},
        {"rows written one after another", {sent(write, true), sent(write, true), sent(write, true)},
         {true, true, true}, {false, true, true}},
        {"another table's write", {sent(write, true), sent(other, true)}, {true, true}, {false, false}},
        {"a read of the same text", {sent(write, true), sent(write, false)}, {true, false}, {false, false}},
        {"a command between", {sent(write, true), command("SAVEPOINT s"), sent(write, true)},
         {true, false, true}, {false, false, false}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        pipeline::setTexts(c.items);
        for (size_t i = 0; i < c.items.size(); ++i) {
            const pipeline::Item &it = c.items[i];
            if (!it.st) {
                EXPECT_TRUE(it.sql.isEmpty());
                continue;
            }
            EXPECT_TRUE(it.sql.contains(it.st->sql)) << i;
            EXPECT_EQ(it.sql != it.st->sql, c.wrapped[i]) << i;
            EXPECT_EQ(i > 0 && it.sql.isSharedWith(c.items[i - 1].sql), c.sharesTheOneBefore[i]) << i;
        }
    }
}

TEST(Pipeline, AFailedForgivenWriteSendsAgainWhatCameAfterIt)
{
    const struct {
        const char *name;
        std::vector<const char *> items;
        size_t failedAt;
        std::vector<const char *> resent;
    } cases[] = {
        {"in the middle", {"A", "SAVEPOINT", "F", "RELEASE", "B", "C"}, 2,
         {"ROLLBACK TO SAVEPOINT qdb_forgiven", "RELEASE SAVEPOINT qdb_forgiven", "B", "C"}},
        {"first", {"SAVEPOINT", "F", "RELEASE", "B"}, 1,
         {"ROLLBACK TO SAVEPOINT qdb_forgiven", "RELEASE SAVEPOINT qdb_forgiven", "B"}},
        {"last", {"A", "SAVEPOINT", "F", "RELEASE"}, 2,
         {"ROLLBACK TO SAVEPOINT qdb_forgiven", "RELEASE SAVEPOINT qdb_forgiven"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<pipeline::Item> items;
        for (size_t i = 0; i < c.items.size(); ++i)
            items.push_back(command(c.items[i], int(i)));
        const std::vector<pipeline::Item> resent = pipeline::resentAfterForgiven(std::move(items), c.failedAt);
        ASSERT_EQ(resent.size(), c.resent.size());
        for (size_t i = 0; i < resent.size(); ++i) {
            EXPECT_EQ(resent[i].command.toStdString(), c.resent[i]);
            // what is sent again keeps its place among the results
            if (i >= 2) {
                EXPECT_EQ(resent[i].result, int(c.failedAt + i));
            }
        }
    }
}

TEST(Pipeline, AWriteThatFoundNoRowOrManyIsToldAsItsStatementAsks)
{
    Connection::Statement write{QStringLiteral("update t set a=1 returning a"), {}};
    write.noRow = QStringLiteral("该记录已被其他用户修改");
    write.noRowState = QStringLiteral("40001");
    write.manyRows = QStringLiteral("多条记录");
    const Connection::Statement read{QStringLiteral("select 1"), {}};
    const auto found = [](int n) {
        return QStringLiteral("invalid input syntax for type integer: \"qdb-one-row:%1\"").arg(n);
    };
    const struct {
        const char *name;
        const Connection::Statement *st;
        QString message;
        QByteArray state;
        const char *told; // nullptr: another failure
        const char *toldState;
    } cases[] = {
        {"none found", &write, found(0), "22P02", "该记录已被其他用户修改", "40001"},
        {"two found", &write, found(2), "22P02", "多条记录", "21000"},
        {"many found", &write, found(120), "22P02", "多条记录", "21000"},
        {"another state", &write, found(0), "23505", nullptr, nullptr},
        {"a number of its own that is not one", &write, QStringLiteral("invalid input syntax for type integer: \"x\""),
         "22P02", nullptr, nullptr},
        {"a statement that asks nothing", &read, found(0), "22P02", nullptr, nullptr},
        {"a command", nullptr, found(0), "22P02", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DbError> e = pipeline::oneRowError(c.st, c.message, c.state);
        ASSERT_EQ(e.has_value(), c.told != nullptr);
        if (e) {
            EXPECT_EQ(e->message().toStdString(), c.told);
            EXPECT_EQ(e->sqlState().toStdString(), c.toldState);
        }
    }
}
