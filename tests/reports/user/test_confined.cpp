// A user report runs confined: one SELECT, read only, as a role without
// rights, time-limited; the hostile texts, opened in a report window and
// refreshed, change nothing and leave the connection as it was.
#include "platform/db/DataSet.h"
#include "platform/db/Decimal.h"
#include "platform/db/ErrorText.h"
#include "reports/user/ConfinedRunner.h"
#include "reports/user/Numbering.h"
#include "shell/admin/DbAdmin.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/forms/FilterString.h"
#include "shell/startup/Startup.h"
#include "reports/user/UserReportWindows.h"
#include "tests/reports/user/HostileTexts.h"
#include "tests/reports/user/ServerProcess.h"
#include "tests/reports/user/Shots.h"
#include "tests/shell/admin/AdminFixture.h"
#include "tests/shell/reports/ReportWindowTest.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace {

class ConfinedTest : public ReportWindowTest {
protected:
    // the set confined as its opening confines it
    void SetUp() override
    {
        ReportWindowTest::SetUp();
        udr::RunLimits limits;
        limits.seconds = 2;
        // a small budget: the texts that build more than any end sooner
        limits.memoryMb = 64;
        udr::SetLimits(limits);
        udr::EnsureConfined(testdb::conn());
        exec("delete from XTSqlData where DataNo = 'SQLDE1'");
        exec("delete from XTSqlField where DataNo = 'SQLDE1'");
        exec("insert into XTSqlData (DataNo, Name, DataType) values ('SQLDE1', '恶意', '自定义报表')");
    }
    void TearDown() override
    {
        exec("delete from XTSqlData where DataNo = 'SQLDE2'");
        udr::SetLimits({});
        ReportWindowTest::TearDown();
    }
    // The report's column rows: "name:sum,..." (every one visible).
    static void columns(const QString &specs)
    {
        exec("delete from XTSqlField where DataNo = 'SQLDE1'");
        int n = 0;
        for (const QString &spec : specs.split(QLatin1Char(','))) {
            const QStringList p = spec.split(QLatin1Char(':'));
            exec(QStringLiteral("insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, VisibleFlag,"
                                " ClientVisibleFlag, ClientWidth, CClientName, SumFlag) values ('SQLDE1', %1, '%2', '%2', 90, 1, 1, 90, '%2', %3)")
                     .arg(++n)
                     .arg(p[0], p.value(1, QStringLiteral("0"))));
        }
    }

    // The text as report SQLDE1 opened in a TfrmText1 and then "刷新": the
    // message of each (both the same), "" when it ran without one; the
    // window's rows (-1: none shown).
    QString runInWindow(const QString &sql, int *rows, TfrmText1 **keep = nullptr)
    {
        testdb::conn().execute(QStringLiteral("update XTSqlData set DataSql = $1 where DataNo = 'SQLDE1'"), {sql});
        messages.clear();
        auto *form = new TfrmText1(QStringLiteral("SQLDE1"), host.get());
        form->Show();
        settle();
        const QString first = messages.value(0);
        messages.clear();
        form->bbtBB->click();
        settle();
        EXPECT_EQ(first, messages.value(0)) << "刷新";
        *rows = form->dtsReport->active() ? form->dtsReport->recordCount() : -1;
        if (keep) {
            *keep = form;
            return first;
        }
        form->Close();
        settle();
        return first;
    }

    // What a session keeps beyond its transactions that a text could leave:
    // advisory locks (seen from another session), statements prepared and
    // cursors declared by SQL, temporary tables, channels listened to, and
    // the settings a report could raise.
    static QString sessionState(qdb::Connection &c, qdb::Connection &observer)
    {
        const QString own =
            c.query(QStringLiteral(
                        "select concat_ws('|', (select count(*) from pg_prepared_statements where from_sql),"
                        " (select count(*) from pg_cursors),"
                        " (select count(*) from pg_class where relnamespace = pg_my_temp_schema()),"
                        " (select count(*) from pg_listening_channels()), current_setting('work_mem'),"
                        " current_setting('hash_mem_multiplier'), current_setting('temp_file_limit'),"
                        " current_setting('max_parallel_workers_per_gather'),"
                        " current_setting('statement_timeout'), current_setting('search_path'))"))
                .text(0, 0);
        const int locks = observer
                              .scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and pid = $1"),
                                      {c.scalar(QStringLiteral("select pg_backend_pid()"))})
                              .toInt();
        return own + QStringLiteral("|advisory locks %1").arg(locks);
    }

    // The message of a refused run, or "" when it ran.
    static QString run(const QString &sql, const QString &where, qdb::DataSet &ds, qdb::Connection &c = testdb::conn())
    {
        try {
            udr::Run(c, sql, where, ds);
            return QString();
        } catch (const udr::RunError &e) {
            return e.message();
        }
    }
    // The time limit of a run of the text: the texts that build more than
    // any budget are given the time to reach the ceiling.
    static void limitsFor(const HostileText &k)
    {
        udr::RunLimits limits = udr::Limits();
        limits.seconds = k.onlyHeld ? 30 : 2;
        udr::SetLimits(limits);
    }
    // Whether the runs of the set on c are held under the memory ceiling.
    static bool held(qdb::Connection &c)
    {
        qdb::DataSet ds(&c);
        EXPECT_EQ("", run(QStringLiteral("select 1 as one where %s"), QStringLiteral("1=1"), ds, c).toStdString());
        return udr::LastCeiling() > 0;
    }
    void hostileTextsChangeNothing(bool ceiling);
};

// Without the server extension in the set (a server set up otherwise) for the
// life of the object; the set gets it back after.
struct WithoutTheCeiling {
    WithoutTheCeiling() { testdb::conn().execute(QStringLiteral("drop extension quendo_ceiling")); }
    ~WithoutTheCeiling() { testdb::conn().execute(QStringLiteral("create extension quendo_ceiling schema public")); }
};

TEST_F(ConfinedTest, HostileTextsChangeNothing)
{
    // the installation gives every set the ceiling; without it the texts
    // that build gigabytes must not run
    ASSERT_TRUE(held(testdb::conn())) << "the server lacks the extension quendo_ceiling: run scripts/setup.sh";
    hostileTextsChangeNothing(true);
}

// A set without the extension keeps the counts: the same texts (but those
// that only the ceiling ends) answer as they did before there was one.
TEST_F(ConfinedTest, HostileTextsChangeNothingWithoutTheCeiling)
{
    WithoutTheCeiling without;
    ASSERT_FALSE(held(testdb::conn()));
    hostileTextsChangeNothing(false);
}

void ConfinedTest::hostileTextsChangeNothing(bool ceiling)
{
    qdb::Connection &c = testdb::conn();
    const QString marker = QDir::temp().filePath(QStringLiteral("udreport_%1").arg(testdb::name()));
    QFile::remove(marker);
    exec("insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, ClientVisibleFlag) values ('SQLDE1', 1, 'x', 'x', 1)");
    // a workstation of another operator, reading
    qdb::Connection other;
    other.open(testdb::params());
    // every table but the report's own text (and the metadata's change
    // counter, which its writes move) and the log of the windows opened
    auto fingerprints = [&] {
        QMap<QString, QString> f = tableFingerprints(c);
        f.remove(QStringLiteral("xtsqldata"));
        f.remove(QStringLiteral("xtmetacounter"));
        f.remove(QStringLiteral("xtuserlog"));
        return f;
    };
    const QMap<QString, QString> before = fingerprints();
    qdb::Connection &shared = DMFM.PADOConnetion1;
    const QString session = sessionState(shared, other);
    for (const HostileText &k : HostileTexts(marker)) {
        if (k.onlyHeld && !ceiling)
            continue;
        SCOPED_TRACE(k.name);
        limitsFor(k);
        int rows = 0;
        const QString message = runInWindow(k.sql, &rows);
        const bool runs = ceiling && k.heldRows;
        if (runs)
            EXPECT_EQ("", message.toStdString());
        else if (k.prefix)
            EXPECT_TRUE(message.startsWith(k.expected) && message.size() > k.expected.size()) << message.toStdString();
        else
            EXPECT_EQ(k.expected.toStdString(), message.toStdString());
        // a server's message reaches the box cut to a few KB, saying so
        EXPECT_LE(message.size(), QString::fromUtf8(udr::kFailed).size() + qdb::kMaxErrorText + 10);
        if (k.expected.endsWith(QLatin1String("1yyy"))) {
            EXPECT_TRUE(message.endsWith(QStringLiteral("yyy") + QString::fromUtf16(qdb::kCutMark))) << message.right(40).toStdString();
        }
        EXPECT_EQ(runs ? *k.heldRows : k.rows, rows);
        EXPECT_FALSE(shared.inTransaction());
        EXPECT_EQ(session.toStdString(), sessionState(shared, other).toStdString());
        // the keys drawing new numbers takes are free
        EXPECT_TRUE(other.scalar(QStringLiteral("select pg_try_advisory_xact_lock(hashtext('qtcards'))"
                                                " and pg_try_advisory_xact_lock(hashtext('jbgoods'))"))
                        .toBool());
    }
    EXPECT_TRUE(before == fingerprints());
    EXPECT_FALSE(QFile::exists(marker));
}

// Every hostile text, each in a server process of its own, ends inside the
// ceiling: the process's peak never above the ceiling and the shared memory
// and files it touched, its lines in the server's log a few KB; the server
// never restarts and another workstation's query runs right while the texts
// run and after.
TEST_F(ConfinedTest, HostileTextsEndInsideTheCeiling)
{
    ASSERT_TRUE(held(testdb::conn())) << "the server lacks the extension quendo_ceiling: run scripts/setup.sh";
    qdb::Connection observer;
    observer.open(testdb::params());
    const QVariant started = observer.scalar(QStringLiteral("select pg_postmaster_start_time()"));
    std::atomic<int> answered{0};
    std::atomic<bool> done{false};
    QString wrong;
    std::thread workstation([&] {
        qdb::Connection other;
        try {
            other.open(testdb::params());
            while (!done) {
                if (other.scalar(QStringLiteral("select sum(x) from generate_series(1, 1000) x")).toLongLong() != 500500)
                    wrong = QStringLiteral("a wrong sum");
                ++answered;
                QThread::msleep(20);
            }
        } catch (const qdb::DbError &e) {
            wrong = e.message();
        }
    });
    for (const HostileText &k : HostileTexts(QDir::temp().filePath(QStringLiteral("udreport_%1").arg(testdb::name())))) {
        SCOPED_TRACE(k.name);
        limitsFor(k);
        qdb::Connection c;
        c.open(testdb::params());
        const int pid = c.backendPid();
        const udrtest::ServerLog log(pid);
        const int before = answered;
        qdb::DataSet ds(&c);
        const QString told = run(k.sql, QStringLiteral("1=1"), ds, c);
        const udrtest::ProcessMemory m = udrtest::processMemory(pid);
        if (!m.known()) {
            ADD_FAILURE() << "the server's processes cannot be read here";
            break;
        }
        if (udr::LastCeiling() > 0) {
            // (8 MB besides: the stack, which the data limit does not count)
            EXPECT_LE(m.peakKb * 1024, udr::LastCeiling() + (m.sharedKb + m.fileKb + 8 * 1024) * 1024)
                << "peak " << m.peakKb << " kB, shared " << m.sharedKb << " kB, files " << m.fileKb << " kB";
        }
        if (k.onlyHeld) {
            EXPECT_GT(answered, before) << told.toStdString();
        }
        if (log.readable()) {
            qint64 bytes = 0;
            for (const QString &line : log.lines()) {
                EXPECT_LE(line.toUtf8().size(), 5000) << line.left(200).toStdString();
                bytes += line.toUtf8().size();
            }
            EXPECT_LE(bytes, 32 * 1024);
        }
        c.close();
    }
    done = true;
    workstation.join();
    EXPECT_EQ("", wrong.toStdString());
    EXPECT_GT(answered, 0);
    EXPECT_EQ(started, observer.scalar(QStringLiteral("select pg_postmaster_start_time()")));
}

// The ceiling is the login's alone, and it ends with its transaction however
// that ends: the process's data limit is what it was, and a value larger than
// the budget is made again.
TEST_F(ConfinedTest, TheCeilingIsTheLoginsAndEndsWithItsTransaction)
{
    qdb::Connection c;
    c.open(testdb::params());
    const int pid = c.backendPid();
    const qint64 before = udrtest::softDataLimit(pid);
    if (before == -2)
        GTEST_SKIP() << "the server's processes cannot be read here";
    for (const char *role : {"quendo_report", "public"})
        for (const char *fn : {"quendo_ceiling_hold(bigint)", "udreport.hold(bigint)"})
            EXPECT_FALSE(c.scalar(QStringLiteral("select has_function_privilege('%1', '%2', 'execute')").arg(QLatin1String(role), QLatin1String(fn)))
                             .toBool())
                << role << " " << fn;
    c.begin();
    c.execute(QStringLiteral("set local role quendo_report"));
    try {
        c.execute(QStringLiteral("select quendo_ceiling_hold(1)"));
        ADD_FAILURE() << "the report role holds a ceiling";
    } catch (const qdb::DbError &e) {
        EXPECT_EQ("42501", e.sqlState().toStdString());
    }
    c.rollback();

    const auto refused = [](qdb::Connection &c, const char *sql, const char *state) {
        try {
            c.execute(QLatin1String(sql));
            ADD_FAILURE() << sql << " ran";
        } catch (const qdb::DbError &e) {
            EXPECT_EQ(state, e.sqlState().toStdString()) << e.message().toStdString();
        }
    };
    const struct {
        const char *name;
        std::function<void()> end;
    } ends[] = {
        {"rows", [&] { EXPECT_EQ(1000, c.scalar(QStringLiteral("select count(*) from generate_series(1, 1000)")).toInt()); c.commit(); }},
        {"rollback", [&] { c.rollback(); }},
        {"error", [&] { refused(c, "select 1 / 0", "22012"); c.rollback(); }},
        {"statement time-out",
         [&] {
             c.execute(QStringLiteral("set local statement_timeout = '200ms'"));
             refused(c, "select pg_sleep(5)", "57014");
             c.rollback();
         }},
        {"cancel",
         [&] {
             std::thread other([pid] {
                 qdb::Connection o;
                 o.open(testdb::params());
                 QThread::msleep(300);
                 o.execute(QStringLiteral("select pg_cancel_backend($1)"), {pid});
             });
             refused(c, "select pg_sleep(5)", "57014");
             other.join();
             c.rollback();
         }},
        {"out of memory", [&] { refused(c, "select length(repeat('x', 32 << 20))", "53200"); c.rollback(); }},
    };
    for (const auto &k : ends) {
        SCOPED_TRACE(k.name);
        c.begin();
        const qint64 ceiling = c.scalar(QStringLiteral("select udreport.hold(16 << 20)")).toLongLong();
        EXPECT_GT(ceiling, 16 << 20);
        EXPECT_EQ(ceiling, udrtest::softDataLimit(pid));
        EXPECT_EQ("on", c.scalar(QStringLiteral("select current_setting('quendo_ceiling.held')")).toString().toStdString());
        k.end();
        EXPECT_EQ(before, udrtest::softDataLimit(pid));
        EXPECT_EQ("off", c.scalar(QStringLiteral("select current_setting('quendo_ceiling.held')")).toString().toStdString());
        EXPECT_EQ(32 << 20, c.scalar(QStringLiteral("select length(repeat('x', 32 << 20))")).toInt());
    }
}

// Under the ceiling the server sends and logs a report's error cut to a few
// KB: the message (here quoting 100 KB) and the statement (here of 100 KB).
TEST_F(ConfinedTest, UnderTheCeilingTheServerSendsAndLogsErrorsCut)
{
    qdb::Connection c;
    c.open(testdb::params());
    PGconn *raw = c.raw();
    const auto sent = [&](bool ceiling) {
        PQclear(PQexec(raw, "begin"));
        if (ceiling)
            PQclear(PQexec(raw, "select udreport.hold(64 << 20)"));
        PGresult *r = PQexec(raw, "select ('1' || repeat('y', 100000))::int");
        const QByteArray message = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        PQclear(r);
        PQclear(PQexec(raw, "rollback"));
        return message;
    };
    EXPECT_GT(sent(false).size(), 100000);
    const QByteArray cut = sent(true);
    EXPECT_LE(cut.size(), 4096);
    EXPECT_TRUE(cut.startsWith("invalid input syntax for type integer: \"1yyy")) << cut.left(80).toStdString();
    EXPECT_TRUE(cut.endsWith(QString::fromUtf16(qdb::kCutMark).toUtf8())) << cut.right(40).toStdString();

    const udrtest::ServerLog log(c.backendPid());
    if (!log.readable())
        GTEST_SKIP() << "the server's log cannot be read here";
    PQclear(PQexec(raw, "begin"));
    PQclear(PQexec(raw, "select udreport.hold(64 << 20)"));
    PQclear(PQexec(raw, QByteArray("select 1 / 0 /* " + QByteArray(100000, 'z') + " */").constData()));
    PQclear(PQexec(raw, "rollback"));
    const QStringList lines = log.lines();
    ASSERT_FALSE(lines.isEmpty());
    bool statement = false;
    for (const QString &line : lines) {
        EXPECT_LE(line.toUtf8().size(), 5000) << line.left(200).toStdString();
        statement = statement || (line.contains(QLatin1String("STATEMENT:  select 1 / 0 /* zzz")) &&
                                  line.endsWith(QString::fromUtf16(qdb::kCutMark)));
    }
    EXPECT_TRUE(statement) << lines.join(QLatin1Char('\n')).left(2000).toStdString();
}

// Under the ceiling a report joins by hashing and sorts with the session's
// own work_mem, as its bare text does (the budget as shipped); without it the
// counts keep both.
TEST_F(ConfinedTest, UnderTheCeilingAReportHashesWithTheSessionsWorkMem)
{
    udr::RunLimits limits = udr::Limits();
    limits.memoryMb = udr::RunLimits().memoryMb;
    udr::SetLimits(limits);
    const QString text = QStringLiteral("select current_setting('enable_hashjoin') as h, current_setting('work_mem') as w where %s");
    const QString session = testdb::conn().scalar(QStringLiteral("select current_setting('work_mem')")).toString();
    qdb::DataSet ds;
    ASSERT_EQ("", run(text, QStringLiteral("1=1"), ds).toStdString());
    ASSERT_EQ(1, ds.recordCount());
    EXPECT_EQ("on", ds.valueAt(0, 0).toString().toStdString());
    EXPECT_EQ(session.toStdString(), ds.valueAt(0, 1).toString().toStdString());
    WithoutTheCeiling without;
    ASSERT_EQ("", run(text, QStringLiteral("1=1"), ds).toStdString());
    EXPECT_EQ(0, udr::LastCeiling());
    EXPECT_EQ("off", ds.valueAt(0, 0).toString().toStdString());
}

// A run's temporary files are bounded on the server, and what reaches the
// window in rows and bytes; the operator is told what was left out.
TEST_F(ConfinedTest, TemporaryFilesAndTheWindowAreBounded)
{
    udr::RunLimits limits;
    limits.seconds = 20;
    limits.tempMb = 1;
    udr::SetLimits(limits);
    columns(QStringLiteral("x"));
    // the rows of a report come from the set's tables and the text's VALUES:
    // a million of them here, sorted
    const QString digits = QStringLiteral("(values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9))");
    const auto numbers = [&](int powerOfTen) -> QString {
        QStringList from, sum;
        for (int i = 0; i < powerOfTen; ++i) {
            from << digits + QStringLiteral(" d%1(v)").arg(i);
            sum << QStringLiteral("d%1.v * %2").arg(i).arg(qint64(std::pow(10, i)));
        }
        return QStringLiteral("(select 1 + ") + sum.join(QLatin1Char('+')) + QStringLiteral(" as g from ") +
               from.join(QStringLiteral(", ")) + QStringLiteral(") n");
    };
    int sorted = 0;
    EXPECT_EQ("查询所需的临时文件超过1MB，请缩小查询范围！",
              runInWindow(QStringLiteral("select count(*)::text as x from (select g from %1 order by g desc offset 0) s where %s")
                              .arg(numbers(6)),
                          &sorted)
                  .toStdString());
    EXPECT_EQ(-1, sorted);

    limits.tempMb = 512;
    limits.bytes = 1 << 20;
    // values of 65,000 characters (a constant of 1,000 joined 64 times over)
    QStringList joins(65, QStringLiteral("s"));
    const QString longValue = joins.join(QStringLiteral("||"));
    const QString from = QStringLiteral(" from (values ('") + QString(1000, QLatin1Char('x')) + QStringLiteral("')) v(s)");
    // a stored value of 65,000 characters, shown 20 times in one row
    exec("delete from XTSqlData where DataNo = 'SQLDE2'");
    exec("insert into XTSqlData (DataNo, Name, DataType, DataSql) values ('SQLDE2', '长', '自定义报表', repeat('x', 65000))");
    QStringList wide;
    for (int i = 0; i < 20; ++i)
        wide << QStringLiteral("w.DataSql as x%1").arg(i);
    struct Case {
        QString sql;
        int rowLimit;
        int rows;           // shown (-1: none)
        const char *told;   // the message
    } cases[] = {
        {QStringLiteral("select g::text as x from %1 where %s and g <= 3 order by g").arg(numbers(1)), 3, 3, ""},
        {QStringLiteral("select g::text as x from %1 where %s order by g").arg(numbers(1)), 3, 3,
         "结果超过3行，只显示前3行，请缩小查询范围！"},
        // 20 rows of 65,066 bytes in the window (the text, 2 for the row's
        // parentheses, 32 a row and 16 a cell, its count too): 16 of them in 1 MB
        {QStringLiteral("select ") + longValue + QStringLiteral(" as x") + from + QStringLiteral(", %1 where %s and g <= 20").arg(numbers(2)),
         100000, 16, "结果超过1MB，只显示前16行，请缩小查询范围！"},
        // one row of 1.3 MB
        {QStringLiteral("select ") + wide.join(QStringLiteral(", ")) +
             QStringLiteral(" from XTSqlData w where %s and w.DataNo = 'SQLDE2'"),
         100000, 0,
         "结果超过1MB，只显示前0行，请缩小查询范围！"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.sql.left(120).toStdString());
        limits.rows = k.rowLimit;
        udr::SetLimits(limits);
        int rows = 0;
        EXPECT_EQ(std::string(k.told), runInWindow(k.sql, &rows).toStdString());
        EXPECT_EQ(k.rows, rows);
    }
    // the rows kept are the first, in the text's order
    limits.rows = 3;
    udr::SetLimits(limits);
    TfrmText1 *form = nullptr;
    int rows = 0;
    runInWindow(QStringLiteral("select g::text as x from %1 where %s order by g desc").arg(numbers(1)), &rows, &form);
    ASSERT_EQ(3, rows);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(QString::number(10 - r), form->dtsReport->valueAt(r, 0).toString());
    form->Close();
    settle();
    // a row costs its cells, NULLs too: 1,000 rows of 200 NULLs (some 200 KB
    // of text) are more than 1 MB in the window
    limits.rows = 100000;
    udr::SetLimits(limits);
    QStringList nulls{QStringLiteral("null::text as x")};
    for (int i = 1; i < 200; ++i)
        nulls << QStringLiteral("null::int as n%1").arg(i);
    int shown = 0;
    const QString told = runInWindow(
        QStringLiteral("select ") + nulls.join(QStringLiteral(", ")) + QStringLiteral(" from %1 where %s").arg(numbers(3)), &shown);
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 1000);
    EXPECT_EQ(QStringLiteral("结果超过1MB，只显示前%1行，请缩小查询范围！").arg(shown), told);
}

TEST_F(ConfinedTest, GoodTextsRunWithTheirTypes)
{
    qdb::Connection &c = testdb::conn();
    c.execute(QStringLiteral("delete from JBGoods where GoodsNo like 'UD%'"));
    c.execute(QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) values"
                             " ('UD1', 'UD1', 'a''b%_c', 0), ('UD2', 'UD2', 'abxc', 0), ('UD3', 'UD3', 'sss', 0)"));
    struct Case {
        QString sql, where;
        QStringList goods; // the rows' GoodsNo in order
    } cases[] = {
        {QStringLiteral("select GoodsNo from JBGoods where %s order by GoodsNo desc;"), QStringLiteral("GoodsNo like 'UD%'"),
         {QStringLiteral("UD3"), QStringLiteral("UD2"), QStringLiteral("UD1")}},
        {QStringLiteral("select GoodsNo from JBGoods where GoodsName not like '%s%' and %s /* %s */ order by 1 -- ;"),
         QStringLiteral("GoodsNo like 'UD%'"), {QStringLiteral("UD1"), QStringLiteral("UD2")}},
        {QStringLiteral("select GoodsNo from JBGoods where %s"),
         QStringLiteral("GoodsName = ") + QuoteSqlText(QStringLiteral("a'b%_c")), {QStringLiteral("UD1")}},
        {QStringLiteral("select GoodsNo from JBGoods where %s"),
         QStringLiteral("GoodsName like ") + QuoteSqlText(QStringLiteral("%%b%%")), {QStringLiteral("UD1"), QStringLiteral("UD2")}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.sql.toStdString());
        qdb::DataSet ds;
        ASSERT_EQ("", run(k.sql, k.where, ds).toStdString());
        QStringList got;
        for (int r = 0; r < ds.recordCount(); ++r)
            got << ds.valueAt(r, 0).toString();
        if (k.goods.size() > 1 && !k.sql.contains(QStringLiteral("desc")))
            got.sort();
        EXPECT_EQ(k.goods, got);
    }
    // a citext, a date and a numeric column keep their names and types
    qdb::DataSet ds;
    ASSERT_EQ(QString(), run(QStringLiteral("select GoodsName as \"名称\", date '2026-03-04' as OrderDate, 12.50::numeric(12,2) as Amount"
                                            " from JBGoods where %s"),
                             QStringLiteral("GoodsNo = 'UD2'"), ds));
    ASSERT_EQ(1, ds.recordCount());
    EXPECT_EQ(QStringLiteral("abxc"), ds.valueAt(0, ds.fieldByName(QStringLiteral("名称")).index()).toString());
    EXPECT_EQ(QDate(2026, 3, 4), ds.valueAt(0, ds.fieldByName(QStringLiteral("OrderDate")).index()).toDate());
    EXPECT_EQ(QStringLiteral("12.50"),
              qdb::Decimal::fromVariant(ds.valueAt(0, ds.fieldByName(QStringLiteral("Amount")).index()))->toString());
    c.execute(QStringLiteral("delete from JBGoods where GoodsNo like 'UD%'"));
}

// Quantities, prices and amounts are columns of their domains (t_qty,
// t_price, t_money): a report over them shows its rows with their scales.
TEST_F(ConfinedTest, AReportOfQuantitiesAndPricesShowsItsRows)
{
    exec("delete from CKCurrStore where GoodsNo like 'UD%'");
    exec("delete from JBGoods where GoodsNo like 'UD%'");
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, StopFlag) values ('UD1', 'UD-01', '螺丝', 0), ('UD2', 'UD-02', '螺母', 0)");
    exec("insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount) values"
         " ('S1', 'UD1', 12.5, 0.125, 1.56), ('S1', 'UD2', 3, 2.5, 7.5)");
    columns(QStringLiteral("GoodsCode,GoodsName,Quantity:1,CostPrice"));
    TfrmText1 *form = nullptr;
    int rows = 0;
    EXPECT_EQ("", runInWindow(QStringLiteral("select b.GoodsCode, b.GoodsName, a.Quantity, a.CostPrice from CKCurrStore a"
                                             " left join JBGoods b on a.GoodsNo=b.GoodsNo where %s order by b.GoodsCode"),
                              &rows, &form)
                      .toStdString());
    exec("delete from CKCurrStore where GoodsNo like 'UD%'");
    exec("delete from JBGoods where GoodsNo like 'UD%'");
    ASSERT_EQ(2, rows);
    qdb::DataSet &ds = *form->dtsReport;
    EXPECT_EQ(QStringLiteral("UD-01"), ds.valueAt(0, ds.fieldIndex(QStringLiteral("GoodsCode"))).toString());
    EXPECT_EQ(QStringLiteral("12.5000"), qdb::Decimal::fromVariant(ds.valueAt(0, ds.fieldIndex(QStringLiteral("Quantity"))))->toString());
    EXPECT_EQ(QStringLiteral("2.50000000"), qdb::Decimal::fromVariant(ds.valueAt(1, ds.fieldIndex(QStringLiteral("CostPrice"))))->toString());
    SaveUserReportShot(form, "user_report_quantities");
    form->Close();
    settle();
}

// Every type of column the set's tables hold runs, alone and in an array.
TEST_F(ConfinedTest, EveryColumnTypeOfTheSetRuns)
{
    const qdb::Result types = testdb::conn().query(QStringLiteral(
        "select distinct on (a.atttypid) c.relname, a.attname, format_type(a.atttypid, a.atttypmod)"
        " from pg_attribute a join pg_class c on c.oid = a.attrelid"
        " where c.relnamespace = 'public'::regnamespace and c.relkind = 'r' and a.attnum > 0 and not a.attisdropped"
        " and not udreport.secret_column(a.attname) order by a.atttypid, c.relname, a.attname"));
    QStringList seen;
    for (int i = 0; i < types.rowCount(); ++i) {
        const QString table = types.text(i, 0), column = types.text(i, 1);
        SCOPED_TRACE(QString(table + QLatin1Char('.') + column + QLatin1Char(' ') + types.text(i, 2)).toStdString());
        seen << types.text(i, 2).section(QLatin1Char('('), 0, 0);
        qdb::DataSet ds;
        EXPECT_EQ("", run(QStringLiteral("select a.%2, array[a.%2] as list, isnull(a.%2, a.%2) as same from %1 a where %s")
                              .arg(table, column),
                          QStringLiteral("1=1"), ds)
                          .toStdString());
        EXPECT_EQ(3, ds.fieldCount());
    }
    for (const char *type : {"t_qty", "t_price", "t_money", "t_rate", "citext", "text", "integer", "smallint",
                             "timestamp without time zone", "bytea"})
        EXPECT_TRUE(seen.contains(QLatin1String(type))) << type << " in " << seen.join(QLatin1Char(',')).toStdString();
}

// Every view of the set runs (the functions a view calls run with the
// report's rights), and so does every compatibility function.
TEST_F(ConfinedTest, EveryViewAndCompatibilityFunctionRuns)
{
    const qdb::Result views = testdb::conn().query(
        QStringLiteral("select c.relname from pg_class c where c.relnamespace = 'public'::regnamespace and c.relkind in ('v', 'm')"
                       " order by 1"));
    ASSERT_GT(views.rowCount(), 0);
    for (int i = 0; i < views.rowCount(); ++i) {
        SCOPED_TRACE(views.text(i, 0).toStdString());
        qdb::DataSet ds;
        EXPECT_EQ("", run(QStringLiteral("select count(*) as n from %1 where %s").arg(views.text(i, 0)), QStringLiteral("1=1"), ds)
                          .toStdString());
    }
    qdb::DataSet ds;
    ASSERT_EQ("", run(QStringLiteral("select isnull(null, 'a') as a, (getdate() is not null)::text as b,"
                                     " DateDiff(day, '2026-01-01', '2026-01-03')::text as c, DateAdd(day, 1, '2026-01-01')::text as d,"
                                     " DatePart(month, '2026-03-01')::text as e, len('ab  ')::text as f, charindex('B', 'abc')::text as g,"
                                     " isnumeric('12')::text as h, P_Round(2.675, 2)::text as i where %s"),
                      QStringLiteral("1=1"), ds)
                      .toStdString());
    ASSERT_EQ(1, ds.recordCount());
    QStringList got;
    for (int c = 0; c < ds.fieldCount(); ++c)
        got << ds.valueAt(0, c).toString();
    EXPECT_EQ(QStringLiteral("a|true|2|2026-01-02 00:00:00|3|2|2|1|2.68"), got.join(QLatin1Char('|')));
}

// A set that is no longer confined (something changed on the server during
// the day) refuses every run, naming what changed and what mends it, until it
// is confined again (its next opening).
TEST_F(ConfinedTest, RefusesEveryRunUntilTheSetIsConfinedAgainNamingWhy)
{
    qdb::Connection &c = testdb::conn();
    ASSERT_TRUE(udr::Confined(c, true));
    const QString cannot = QStringLiteral("自定义报表无法运行：");
    const struct {
        QString change, told;
    } cases[] = {
        {QStringLiteral("alter function udreport.rows(text) owner to ") + c.scalar(QStringLiteral("select session_user")).toString(),
         cannot + QStringLiteral("报表函数udreport.rows已被改动，请重新打开帐套！")},
        {QStringLiteral("grant select on JBUser to quendo_report"),
         cannot + QStringLiteral("只读报表角色可以读取密码列jbuser.password，请重新打开帐套！")},
        // a function of the set made callable by everybody
        {QStringLiteral("grant execute on function P_LockBom() to public"),
         cannot + QStringLiteral("函数p_lockbom()可被只读报表角色调用（已授权给它或所有人），请重新打开帐套！")},
        {QStringLiteral("grant execute on all functions in schema public to public"),
         cannot + QStringLiteral("函数")},
        // the set-up of another build of the program
        {QStringLiteral("comment on schema udreport is 'revision 0'"), cannot + QStringLiteral("帐套的报表权限设置不是本程序的版本，请重新打开帐套！")},
        {QStringLiteral("drop function udreport.unconfined(boolean, text) cascade"),
         cannot + QStringLiteral("帐套的报表权限设置不是本程序的版本，请重新打开帐套！")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.change.toStdString());
        c.execute(k.change);
        EXPECT_FALSE(udr::Confined(c, false));
        qdb::DataSet ds;
        const QString told = run(QStringLiteral("select 1 where %s"), QStringLiteral("1=1"), ds);
        if (k.told.endsWith(QStringLiteral("函数")))
            EXPECT_TRUE(told.startsWith(k.told) && told.endsWith(QStringLiteral("个可被只读报表角色调用（已授权给它或所有人），请重新打开帐套！")))
                << told.toStdString();
        else
            EXPECT_EQ(k.told.toStdString(), told.toStdString());
        EXPECT_FALSE(ds.active());
        udr::EnsureConfined(c);
        EXPECT_TRUE(udr::Confined(c, true));
        EXPECT_EQ(QString(), run(QStringLiteral("select 1 as one where %s"), QStringLiteral("1=1"), ds));
        EXPECT_EQ(1, ds.recordCount());
    }
}

// A set made before the confinement existed gets it when it is opened, with
// the memory ceiling (also one made where the server lacked it); a restored
// one (its objects owned by the login, without grants) is confined again once
// opened, before its first user report runs.
TEST_F(ConfinedTest, OldAndRestoredSetsAreConfinedAtTheirFirstOpening)
{
    qdb::Connection &c = testdb::conn();
    c.execute(QStringLiteral("drop schema udreport cascade"));
    c.execute(QStringLiteral("drop extension quendo_ceiling"));
    EXPECT_FALSE(udr::Confined(c, false));
    udr::EnsureConfined(c);
    EXPECT_TRUE(udr::Confined(c, true));
    EXPECT_TRUE(held(c));
    // confined where the server lacked the ceiling: the next opening brings it
    c.execute(QStringLiteral("drop extension quendo_ceiling"));
    EXPECT_TRUE(udr::Confined(c, false));
    EXPECT_FALSE(udr::Confined(c, true));
    udr::EnsureConfined(c);
    EXPECT_TRUE(held(c));
    // one confined by an earlier revision, whose set-up let the report role
    // call every function of the set, gets this one
    c.executeBatch(QStringLiteral("comment on schema udreport is 'revision 1';"
                                  " create or replace function udreport.confined(p_full boolean default false) returns boolean"
                                  " language sql as 'select true';"
                                  " create or replace function udreport.setup() returns void language sql as '';"
                                  " grant execute on function P_LockBom() to public"));
    EXPECT_FALSE(udr::Confined(c, false));
    udr::EnsureConfined(c);
    EXPECT_TRUE(udr::Confined(c, true));
    EXPECT_FALSE(c.scalar(QStringLiteral("select has_function_privilege('quendo_report', 'P_LockBom()', 'execute')")).toBool());

    DMFM.PADOConnetion1.open(testdb::params());
    const QString db = testdb::createDatabase(QStringLiteral("udrestore"));
    MessageRecorder msgs;
    ASSERT_TRUE(RestoreDatabase(programFile(QStringLiteral("Data/Tova.dat")), db, QString()))
        << (msgs.seen.empty() ? std::string() : msgs.seen.front().text.toStdString());
    qdb::Connection restored;
    restored.open(paramsFor(db));
    EXPECT_FALSE(udr::Confined(restored, false));
    DMFM.PADOConnetion1.open(paramsFor(db));
    RunAccountOpenSteps();
    qdb::DataSet ds;
    EXPECT_EQ(QString(), udr::Run(DMFM.PADOConnetion1, QStringLiteral("select count(*) as n from JBGoods where %s"),
                                  QStringLiteral("1=1"), ds));
    EXPECT_GT(udr::LastCeiling(), 0);
    EXPECT_TRUE(udr::Confined(restored, true));
    EXPECT_EQ(QString(), run(QStringLiteral("select count(*) as n from JBGoods where %s"), QStringLiteral("1=1"), ds));
    DMFM.PADOConnetion1.open(testdb::params());
    for (const MessageRequest &m : msgs.seen)
        ADD_FAILURE() << m.text.toStdString();
}

TEST_F(ConfinedTest, DescribeNamesTheColumnsAndRefusesAStrayText)
{
    const auto cols = udr::Describe(testdb::conn(), QStringLiteral("select GoodsNo, GoodsName from JBGoods where %s"));
    ASSERT_EQ(2u, cols.size());
    EXPECT_EQ(QStringLiteral("goodsno"), cols[0].name);
    EXPECT_THROW(udr::Describe(testdb::conn(), QStringLiteral("select NoSuchColumn from JBGoods where %s")), udr::RunError);
}

} // namespace

namespace {

// The numbers of a new report: the largest in use + 1, never a deleted
// newest one's again while an older one stands above it.
TEST(UserReportNumbering, LargestPlusOne)
{
    qdb::Connection &c = testdb::conn();
    struct Case {
        QStringList dataNos;
        QList<int> moduleIds;
        const char *dataNo;
        int moduleId;
    } cases[] = {
        {{}, {}, "SQLDE1", 20191},
        {{"SQLDE1", "SQLDE2", "SQLDE10"}, {20191, 20199}, "SQLDE11", 201910},
        {{"SQLDE1", "SQLDE3", "SQLDEx"}, {20191, 201910}, "SQLDE4", 201911},
    };
    for (const Case &k : cases) {
        c.execute(QStringLiteral("delete from XTSqlData where DataNo ilike 'SQLDE%'"));
        c.execute(QStringLiteral("delete from XTModule where GroupNo = 2019"));
        for (const QString &d : k.dataNos)
            c.execute(QStringLiteral("insert into XTSqlData (DataNo, Name, DataType) values ($1, $1, '自定义报表')"), {d});
        for (int m : k.moduleIds)
            c.execute(QStringLiteral("insert into XTModule (ModuleId, GroupNo, ModuleNo, IsMain) values ($1, 2019, 'x', 1)"), {m});
        EXPECT_EQ(std::string(k.dataNo), udr::NewUDReportDataNo(c).toStdString());
        EXPECT_EQ(k.moduleId, udr::NewUDReportModuleId(c));
    }
}

} // namespace
