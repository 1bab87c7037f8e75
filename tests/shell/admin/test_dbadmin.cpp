// Backup and restore, ending sessions, dropping, script files, object tests and
// the copying of base data and print templates between account sets.
#include "AdminFixture.h"
#include "shell/admin/DbAdmin.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    // ASSERT_TRUE leaves just this helper when it fails; the calling test goes on with the failure
    // recorded. The file is flushed and closed when f goes out of scope.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Work databases a restore into target left behind (other programs may be
// restoring on the same server meanwhile: only the target's own count).
int countRestoreLeftovers(const QString &target)
{
    // Each name is found in pg_database once or not at all, so the sum is the number of work
    // databases that still exist.
    int n = 0;
    for (const QString &work : RestoreWorkDatabases(target))
        n += testdb::conn().scalar(QStringLiteral("select count(*) from pg_database where datname=?"), {work}).toInt();
    return n;
}

// Some rows of every kind in a database made from the template.
void fillSample(qdb::Connection &c)
{
    // Values that a dump could alter without losing a row: a quote inside a string, Chinese text,
    // a computed number, a null and a bytea holding the bytes 00, ff and 10. The 500 log rows add
    // some volume. Any change shows in the table checksums.
    c.executeBatch(QStringLiteral(
        "insert into JBUser (UserNo, UserCode, UserName, Password) values ('002', 'zs', '张三', 'a''b');"
        "delete from XTUpgrade;"
        "insert into XTUpgrade (UpgradeID, CurrVersion, UpgradeDate, Description) values (1, 0.1 + 0.2, '2026-03-01 10:11:12', null);"
        "insert into XTReport (ReportName, ModuleNo, Report) values ('销售单', 'frmSaleOrder', '\\x00ff10'::bytea);"
        "insert into XTUserLog (UserNo, Computer, ActionContent) select '张三', 'pc' || i, '登陆系统' from generate_series(1, 500) i;"));
}

// A database made from the template with the sample rows, conn opened on it.
QString sampleDatabase(const QString &suffix, qdb::Connection &conn)
{
    // Puts the shared connection on the main test database, so that it does not stand on the
    // sample database while that one is backed up or restored.
    DMFM.PADOConnetion1.open(testdb::params());
    const QString db = testdb::createDatabase(suffix);
    conn.open(paramsFor(db));
    fillSample(conn);
    return db;
}

} // namespace

TEST(BackupRestore, RoundTripWithAnotherSessionConnected)
{
    qdb::Connection source;
    const QString src = sampleDatabase(QStringLiteral("src"), source);
    // The reference for both restores. The checksum sorts rows by their text, so a different
    // physical row order after a restore does not matter.
    const auto before = tableFingerprints(source);
    // Two empty maps would compare equal; this makes sure there is something to compare.
    ASSERT_GE(before.size(), 10);

    qdb::Connection other; // another workstation, in the middle of reading
    other.open(paramsFor(src));
    // The transaction stays open, so the read lock on JBUser is held from here on. The backup has
    // to work beside it, and the restore over the source has to end it.
    other.begin();
    other.query(QStringLiteral("select count(*) from JBUser"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("src.dat"));
    // The target file exists already: the backup must replace it, or the restores below would read
    // this text.
    writeFile(file, "an older backup");
    QString error;
    ASSERT_TRUE(BackupDatabase(source, src.toUpper(), file, {}, &error)) << error.toStdString();
    // No partial file may remain beside a finished backup.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part")));

    // into a new database
    MessageRecorder msgs;
    const QString copy = src + QStringLiteral("_copy");
    // Runs on every way out, including an ASSERT that returns early. "if exists" covers the normal
    // path, where the copy has already been dropped, and "force" ends sessions still on it.
    struct DropAtEnd {
        QString name;
        ~DropAtEnd() { testdb::serverExec(QStringLiteral("drop database if exists ") + name + QStringLiteral(" with (force)")); }
    } dropCopy{copy};
    ASSERT_TRUE(RestoreDatabase(file, copy.toUpper(), QString()));
    {
        // Scoped so that this session is gone before DropDatabase: PostgreSQL does not drop a
        // database others are connected to.
        qdb::Connection c;
        c.open(paramsFor(copy));
        EXPECT_TRUE(tableFingerprints(c) == before);
    }
    EXPECT_TRUE(DropDatabase(testdb::conn(), copy));

    // over the source itself: the other session is ended, the data come back as they were
    source.execute(QStringLiteral("delete from XTUserLog; update JBUser set Password='changed'"));
    ASSERT_TRUE(RestoreDatabase(file, src, QString()));
    // The recorder has been in place since before the first restore, so neither restore asked or
    // reported anything, even with another session to end.
    EXPECT_TRUE(msgs.seen.empty());
    EXPECT_FALSE(IsConnectionAlive(other));
    // source was connected to the replaced database as well and needs a new session before it can
    // be read.
    ASSERT_TRUE(UseDatabase(source, src));
    EXPECT_TRUE(tableFingerprints(source) == before);
    EXPECT_EQ(countRestoreLeftovers(src) + countRestoreLeftovers(copy), 0);
}

TEST(BackupRestore, AFailedRestoreLeavesTheOldDatabaseUntouched)
{
    qdb::Connection c;
    const QString db = sampleDatabase(QStringLiteral("keep"), c);
    const auto before = tableFingerprints(c);
    // Keeps the test's own session off the database during the attempts; it is opened again for
    // the comparison.
    c.close();

    QFile tova(programFile(QStringLiteral("Data/Tova.dat")));
    ASSERT_TRUE(tova.open(QIODevice::ReadOnly));
    const QByteArray archive = tova.readAll();
    QTemporaryDir dir;
    const QString truncated = dir.filePath(QStringLiteral("truncated.dat"));
    // The first two thirds are genuine, so the file starts like a proper archive and just its end
    // is missing.
    writeFile(truncated, archive.left(archive.size() * 2 / 3));
    const QString garbage = dir.filePath(QStringLiteral("garbage.dat"));
    // Not an archive from its first byte on.
    writeFile(garbage, QByteArray(4096, 'x'));

    // a sound archive of a database that is no account set
    const QString foreign = dir.filePath(QStringLiteral("foreign.dat"));
    {
        // The name is the same in every run with this test database, so a copy left by an
        // interrupted run is dropped first.
        const QString other = testdb::name() + QStringLiteral("_foreign");
        testdb::serverExec(QStringLiteral("drop database if exists ") + other + QStringLiteral(" with (force)"));
        testdb::serverExec(QStringLiteral("create database ") + other);
        qdb::Connection f;
        f.open(paramsFor(other));
        f.execute(QStringLiteral("create table notes (id integer primary key, memo text)"));
        f.close();
        QString error;
        // The connection stands on a different database than the one backed up; BackupDatabase
        // goes by the name it is given.
        ASSERT_TRUE(BackupDatabase(testdb::conn(), other, foreign, {}, &error)) << error.toStdString();
        testdb::serverExec(QStringLiteral("drop database ") + other + QStringLiteral(" with (force)"));
    }

    // Damaged, meaningless, well formed but foreign, and absent. Each file gets its own recorder,
    // so the count of one message holds per attempt.
    for (const QString &bad : {truncated, garbage, foreign, dir.filePath(QStringLiteral("missing.dat"))}) {
        MessageRecorder msgs;
        EXPECT_FALSE(RestoreDatabase(bad, db, QString())) << bad.toStdString();
        // ASSERT, because the lines below index the first message.
        ASSERT_EQ(msgs.seen.size(), 1u);
        EXPECT_EQ(msgs.seen[0].caption, QStringLiteral("错误"));
        EXPECT_EQ(msgs.seen[0].icon, MsgIcon::Error);
        EXPECT_TRUE(msgs.seen[0].text.startsWith(QStringLiteral("还原数据库失败！原因：")));
        // Longer than the fixed prefix means that a reason follows it.
        EXPECT_GT(msgs.seen[0].text.size(), QStringLiteral("还原数据库失败！原因：").size());
    }
    c.open(paramsFor(db));
    // All four attempts were aimed at this database. Equal fingerprints mean that none of them
    // replaced or emptied a table, and the next line that no work database stayed behind.
    EXPECT_TRUE(tableFingerprints(c) == before);
    EXPECT_EQ(countRestoreLeftovers(db), 0);
}

TEST(BackupRestore, ASharedConnectionOnTheRestoredSetIsReopenedOnIt)
{
    const QString db = testdb::createDatabase(QStringLiteral("shared"));
    DMFM.PADOConnetion1.open(paramsFor(db));
    // A marker row added after the set was made. It must be gone at the end, which shows that the
    // shared connection reads the restored data and not the old database.
    DMFM.PADOConnetion1.execute(QStringLiteral("insert into JBBill (BillName, PreNo) values ('RestoreMark', 'RM')"));
    MessageRecorder msgs;
    // a progress window's timer keeps running while the tool works
    int timerTicks = 0;
    QTimer progressTimer;
    // Qt delivers timeouts through the event loop. With 5 ms between them, a tick during the
    // restore proves that events are processed while it waits.
    progressTimer.setInterval(5);
    QObject::connect(&progressTimer, &QTimer::timeout, [&] { ++timerTicks; });
    progressTimer.start();
    ASSERT_TRUE(RestoreDatabase(programFile(QStringLiteral("Data/Tova.dat")), db, QString()));
    progressTimer.stop();
    EXPECT_GT(timerTicks, 0);
    // The test does not reconnect here: RestoreDatabase itself must have reopened the shared
    // connection on the restored set.
    ASSERT_TRUE(IsConnectionAlive(DMFM.PADOConnetion1));
    EXPECT_EQ(DMFM.PADOConnetion1.database(), db);
    EXPECT_EQ(DMFM.PADOConnetion1.scalar(QStringLiteral("select count(*) from JBBill where BillName='RestoreMark'")).toInt(), 0);
    // Moves the shared connection back to the main test database for the tests that follow.
    DMFM.PADOConnetion1.open(testdb::params());
}

TEST(KillDatabaseUsers, AsksOnceAndEndsTheOtherSessionsOnlyOnYes)
{
    const QString db = testdb::createDatabase(QStringLiteral("kill"));
    // own plays the caller's session in the later blocks, s1 and s2 the other users.
    qdb::Connection own, s1, s2;
    own.open(paramsFor(db));
    s1.open(paramsFor(db));
    s2.open(paramsFor(db));

    {
        MessageRecorder msgs;
        msgs.answer = MsgResult::No;
        // Asked from a connection to another database, so own, s1 and s2 all count as users. Three
        // sessions still make one question, and No leaves them connected.
        EXPECT_FALSE(KillDatabaseUsers(testdb::conn(), db.toUpper()));
        ASSERT_EQ(msgs.questions(), 1);
        EXPECT_EQ(msgs.seen[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(msgs.seen[0].text, QStringLiteral("有其他用户正在使用该帐套，要还原数据库必须断开，连接确实要断开吗？"));
        EXPECT_TRUE(IsConnectionAlive(s1));
        EXPECT_TRUE(IsConnectionAlive(s2));
    }
    {
        MessageRecorder msgs;
        // The recorder answers Yes by default. The caller is now connected to the database itself
        // and must not end its own session.
        EXPECT_TRUE(KillDatabaseUsers(own, db)); // own session stays
        EXPECT_EQ(msgs.questions(), 1);
        EXPECT_FALSE(IsConnectionAlive(s1));
        EXPECT_FALSE(IsConnectionAlive(s2));
        EXPECT_TRUE(IsConnectionAlive(own));
    }
    {
        MessageRecorder msgs; // nobody else left: no question
        EXPECT_TRUE(KillDatabaseUsers(own, db));
        EXPECT_EQ(msgs.questions(), 0);
    }
    // Ending the sessions does not lock the database: a user can connect again straight away.
    s1.reopen();
    EXPECT_TRUE(IsConnectionAlive(s1));
}

TEST(DropDatabase, OutsideTransactionsRepeatableAndNotWhileConnected)
{
    const QString db = testdb::createDatabase(QStringLiteral("drop"));
    qdb::Connection onIt, shared;
    onIt.open(paramsFor(db));
    // PostgreSQL cannot drop the database a session is connected to. This comes back as an
    // exception, not as false.
    EXPECT_THROW(DropDatabase(onIt, db), qdb::DbError);

    shared.open(testdb::params());
    // DROP DATABASE is not allowed inside a transaction block, so DropDatabase must run it outside
    // this transaction and leave the transaction fit to commit.
    shared.begin(); // the account-set delete runs in a transaction of the registry
    EXPECT_TRUE(DropDatabase(shared, db.toUpper()));
    shared.commit();
    EXPECT_TRUE(DropDatabase(shared, db)); // already gone: a half-done delete can be repeated
    // Both calls return true whether or not there was something to drop, so the catalog is asked
    // directly.
    EXPECT_EQ(shared.scalar(QStringLiteral("select count(*) from pg_database where datname=?"), {db}).toInt(), 0);
}

TEST(RunSQLScript, BatchesEndOnlyAtLinesReadingGo)
{
    QTemporaryDir dir;
    const QString ok = dir.filePath(QStringLiteral("ok.sql"));
    // Splits into five batches: the create, the insert of row 1, the inserts of rows 2 and 3, a
    // blank one, and the insert of row 4. " go " has blanks around it and "say go here" has other
    // words, so neither ends a batch. "go", "GO" and "Go" do, the blank batch is no error, and the
    // last needs no GO.
    writeFile(ok, "create table rs_a (id int, note text)\r\n"
                  "go\r\n"
                  "insert into rs_a values (1, 'line one\r\n"
                  " go \r\n"
                  "line three')\r\n"
                  "GO\r\n"
                  "insert into rs_a values (2, 'say go here'); insert into rs_a values (3, '中文')\r\n"
                  "Go\r\n"
                  "\r\n"
                  "GO\r\n"
                  "insert into rs_a values (4, 'last batch without GO')");
    qdb::Connection &c = testdb::conn();
    {
        MessageRecorder msgs;
        ASSERT_TRUE(RunSQLScript(c, ok));
        EXPECT_TRUE(msgs.seen.empty());
    }
    const qdb::Result r = c.query(QStringLiteral("select id, note from rs_a order by id"));
    // Four rows: the inserts of 2 and 3 share a batch and both ran.
    ASSERT_EQ(r.rowCount(), 4);
    // The separator look-alike is kept with its blanks, while the CR LF line ends of the file
    // arrive as plain LF.
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("line one\n go \nline three"));
    EXPECT_EQ(r.value(2, 1).toString(), QStringLiteral("中文"));
    EXPECT_EQ(r.value(3, 1).toString(), QStringLiteral("last batch without GO"));

    const QString bad = dir.filePath(QStringLiteral("bad.sql"));
    // The third batch fails on a text value for an integer column; a fourth follows it to show
    // whether the script goes on.
    writeFile(bad, "create table rs_b (id int)\nGO\ninsert into rs_b values (1)\nGO\n"
                   "insert into rs_b values ('not a number')\nGO\ninsert into rs_b values (3)\n");
    {
        MessageRecorder msgs;
        EXPECT_FALSE(RunSQLScript(c, bad));
        // One box for the whole script, though a batch was still to come after the failing one.
        ASSERT_EQ(msgs.seen.size(), 1u);
        EXPECT_EQ(msgs.seen[0].caption, QString());
        EXPECT_EQ(msgs.seen[0].icon, MsgIcon::Error);
        EXPECT_TRUE(msgs.seen[0].text.startsWith(QStringLiteral("执行SQL脚本文件错误！原因：")));
    }
    // Row 1 stays, because the batches before the failure are not undone. Row 3 is absent, because
    // the script stops at the failure.
    EXPECT_EQ(c.scalar(QStringLiteral("select string_agg(id::text, ',') from rs_b")).toString(), QStringLiteral("1"));

    MessageRecorder msgs;
    const QString missing = dir.filePath(QStringLiteral("none.sql"));
    // A missing file is told with a caption and text of its own, apart from the box for a failing
    // statement.
    EXPECT_FALSE(RunSQLScript(c, missing));
    ASSERT_EQ(msgs.seen.size(), 1u);
    EXPECT_EQ(msgs.seen[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(msgs.seen[0].text, QStringLiteral("文件%1不存在!").arg(missing));
    // testdb::conn() is shared between tests, so the tables must not stay behind.
    c.execute(QStringLiteral("drop table rs_a; drop table rs_b"));
}

TEST(SysObjectExists, TablesViewsFunctionsInThisOrAnotherDatabase)
{
    qdb::Connection &c = testdb::conn();
    const QString other = testdb::createDatabase(QStringLiteral("objs"));
    {
        qdb::Connection o;
        o.open(paramsFor(other));
        // The name is unquoted, so PostgreSQL stores it in lower case; the lookup of "OnlyThere"
        // below has to ignore case.
        o.execute(QStringLiteral("create table OnlyThere (n int)"));
    }
    // An empty db means the connection's own database. System tables such as pg_class do not
    // count, and the name with quotes is plain text: pasted into SQL it would make the condition
    // true. OnlyThere is found only when its database is named, and an unknown database gives
    // false, not an exception.
    struct Case {
        QString db, object;
        bool exists;
    } cases[] = {
        {QString(), QStringLiteral("JBUser"), true},
        {QString(), QStringLiteral("xtuserlog"), true},
        {QString(), QStringLiteral("getdate"), true},
        {QString(), QStringLiteral("NoSuchThing"), false},
        {QString(), QStringLiteral("pg_class"), false},
        {QString(), QStringLiteral("x' or '1'='1"), false},
        {testdb::name().toUpper(), QStringLiteral("JBUser"), true},
        {other.toUpper(), QStringLiteral("OnlyThere"), true},
        {QString(), QStringLiteral("OnlyThere"), false},
        {QStringLiteral("no_such_database_zz"), QStringLiteral("JBUser"), false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(SysObjectExists(c, k.db, k.object), k.exists) << k.db.toStdString() << "." << k.object.toStdString();
}

TEST(AttachDatabase, IsRefusedWithAReason)
{
    MessageRecorder msgs;
    // The refusal comes as false plus one error box with a reason, the same form a failed restore
    // has.
    EXPECT_FALSE(AttachDatabase(QStringLiteral("a.mdf"), QStringLiteral("a.ldf"), QStringLiteral("abc")));
    ASSERT_EQ(msgs.seen.size(), 1u);
    EXPECT_TRUE(msgs.seen[0].text.startsWith(QStringLiteral("附加数据库失败！原因：")));
    EXPECT_EQ(msgs.seen[0].icon, MsgIcon::Error);
}

namespace {
// Gives each test its own pair of databases, source to copy from and target to copy into, both
// with an empty XTReport.
struct TwoSets : ::testing::Test {
    qdb::Connection source, target;
    void SetUp() override
    {
        // Static, because a new fixture object is made for every test: the first gets from1 and
        // to1, the second from2 and to2.
        static int n = 0;
        ++n;
        source.open(paramsFor(testdb::createDatabase(QStringLiteral("from%1").arg(n))));
        target.open(paramsFor(testdb::createDatabase(QStringLiteral("to%1").arg(n))));
        // Removes what the template brings along, so that a test decides alone which tables are
        // listed and which print templates exist. The target keeps its own XTTables rows.
        source.execute(QStringLiteral("delete from XTReport; delete from XTTables"));
        target.execute(QStringLiteral("delete from XTReport"));
    }
    static void addReport(qdb::Connection &c, const QString &module, const QString &name, const QByteArray &body)
    {
        // Bound as parameters, so the body goes in as bytes without escaping.
        c.execute(QStringLiteral("insert into XTReport (ModuleNo, ReportName, Report) values (?, ?, ?)"),
                  {module, name, body});
    }
    QMap<QString, QByteArray> reports()
    {
        // Keyed as module/name, for instance "M1/销售单". Comparing two maps then checks keys and
        // bodies together, whatever order the rows come in.
        QMap<QString, QByteArray> m;
        const qdb::Result r = target.query(QStringLiteral("select ModuleNo, ReportName, Report from XTReport"));
        for (int i = 0; i < r.rowCount(); ++i)
            m.insert(r.value(i, 0).toString() + QLatin1Char('/') + r.value(i, 1).toString(), r.value(i, 2).toByteArray());
        return m;
    }
};
} // namespace

TEST_F(TwoSets, MergeKeepsTheTargetsTemplatesAndAddsTheOthers)
{
    addReport(target, QStringLiteral("M1"), QStringLiteral("销售单"), "T1");
    addReport(target, QStringLiteral("M1"), QStringLiteral("发货单"), "T2");
    addReport(target, QStringLiteral("M3"), QStringLiteral("Bill"), "T3");
    // Same module and name as the target's T1, so S1 must not replace it.
    addReport(source, QStringLiteral("M1"), QStringLiteral("销售单"), "S1");
    // A template is identified by module and name together: under M2 this name is a new one and is
    // copied.
    addReport(source, QStringLiteral("M2"), QStringLiteral("销售单"), "S2");
    // Differs from the target's "Bill" only in case and counts as the same template, so T3 stays.
    addReport(source, QStringLiteral("M3"), QStringLiteral("BILL"), "S3");
    // a copy is not lost because another copy's name ends the same way
    addReport(source, QStringLiteral("M1"), QStringLiteral("报价单"), "S4");
    // Ends with the full name of the previous one. Both must arrive, so names have to be compared
    // whole.
    addReport(source, QStringLiteral("M1"), QStringLiteral("新报价单"), "S5");

    MergeReportTemplates(source, target);
    // The three of the target unchanged, plus S2, S4 and S5. S1 and S3 met an existing template
    // and are left out.
    const QMap<QString, QByteArray> expected{
        {QStringLiteral("M1/销售单"), "T1"},   {QStringLiteral("M1/发货单"), "T2"},
        {QStringLiteral("M3/Bill"), "T3"},     {QStringLiteral("M2/销售单"), "S2"},
        {QStringLiteral("M1/报价单"), "S4"},   {QStringLiteral("M1/新报价单"), "S5"}};
    EXPECT_EQ(reports(), expected);
}

TEST_F(TwoSets, CopyBaseDataEmptiesBaseTablesAndCopiesByLevel)
{
    // Clears the template's bill rows on both sides; otherwise the same rows would collide when
    // the source's are added to the target's.
    source.execute(QStringLiteral("delete from JBBill"));
    target.execute(QStringLiteral("delete from JBBill"));
    // The source's XTTables steers the copy. JBUser at level -3 is emptied and copied; JBBill at
    // level 8 is copied but keeps the target's rows. XTUpgrade at level 0 is not copied, nor is
    // XTSqlData, whose SysDefault is 1.
    source.executeBatch(QStringLiteral(
        "insert into XTTables (TableName, TLevel, SysDefault) values"
        " ('JBUser', -3, 0), ('JBBill', 8, null), ('XTUpgrade', 0, 0), ('XTSqlData', 1, 1);"
        "insert into JBUser (UserNo, UserCode, UserName) values ('009', 'ls', '李四');"
        "insert into JBBill (BillName, PreNo) values ('XSOrder', 'XS');"
        "delete from XTUpgrade; insert into XTUpgrade (UpgradeID, CurrVersion) values (1, 9);"
        "insert into XTSqlData (DataNo, Name) values ('fromSource', 'x');"));
    addReport(source, QStringLiteral("M1"), QStringLiteral("销售单"), "S1");
    // Rows whose fate shows the rule: the user, the organisation and the log entry must go, the
    // bill JHOrder must stay.
    target.executeBatch(QStringLiteral(
        "insert into JBUser (UserNo, UserCode, UserName) values ('005', 'ww', '王五');"
        "insert into JBOrgan (OrganNO, OrganCode) values ('001', '1001');"
        "insert into XTUserLog (UserNo, ActionContent) values ('王五', '登陆系统');"
        "insert into JBBill (BillName, PreNo) values ('JHOrder', 'JH');"));

    // a failure on the way (a bill row the target has already) leaves the target as it was
    target.execute(QStringLiteral("insert into JBBill (BillName) values ('XSOrder')"));
    // Taken with the colliding XSOrder row in place, so it describes the exact state the failed
    // copy has to leave.
    const auto before = tableFingerprints(target);
    EXPECT_THROW(CopyBaseData(source, target), qdb::DbError);
    // The failed copy must close its transaction itself; the delete and the second copy below run
    // on this same connection.
    EXPECT_FALSE(target.inTransaction());
    EXPECT_TRUE(tableFingerprints(target) == before);
    // Removes the collision, so the same call can now go through.
    target.execute(QStringLiteral("delete from JBBill where BillName='XSOrder'"));

    CopyBaseData(source, target);
    auto list = [&](const QString &sql) { return target.scalar(sql).toString(); };
    // User 005 of the target is gone and 009 has come from the source, next to the administrator
    // that sample databases have from the template.
    EXPECT_EQ(list(QStringLiteral("select string_agg(UserName, ',' order by UserNo) from JBUser")),
              QStringLiteral("系统管理员,李四"));
    // The source's XTTables has no row for JBOrgan or XTUserLog, yet both are emptied: the
    // emptying does not depend on that list.
    EXPECT_EQ(list(QStringLiteral("select count(*) from JBOrgan")), QStringLiteral("0"));
    EXPECT_EQ(list(QStringLiteral("select count(*) from XTUserLog")), QStringLiteral("0"));
    // Here the source's rows are added and the target's own remain.
    EXPECT_EQ(list(QStringLiteral("select string_agg(BillName, ',' order by BillName) from JBBill where BillName in ('JHOrder','XSOrder')")),
              QStringLiteral("JHOrder,XSOrder"));
    // The source holds version 9. The target must keep its own version, as the copy moves data and
    // not the state of the structure.
    EXPECT_EQ(list(QStringLiteral("select count(*) from XTUpgrade where CurrVersion=9")), QStringLiteral("0"));
    EXPECT_EQ(list(QStringLiteral("select count(*) from XTSqlData where DataNo='fromSource'")), QStringLiteral("0"));
    // Print templates travel with the base data although XTReport is not listed in XTTables.
    EXPECT_EQ(reports().value(QStringLiteral("M1/销售单")), QByteArray("S1"));
}
