// A user report runs confined: one SELECT, read only, as a role without
// rights, time-limited; the hostile texts, opened in a report window and
// refreshed, change nothing and leave the connection as it was.
#include "platform/db/DataSet.h"
#include "platform/db/Decimal.h"
#include "reports/user/ConfinedRunner.h"
#include "reports/user/Numbering.h"
#include "shell/admin/DbAdmin.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/forms/FilterString.h"
#include "shell/startup/Startup.h"
#include "reports/user/UserReportWindows.h"
#include "tests/shell/admin/AdminFixture.h"
#include "tests/shell/reports/ReportWindowTest.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ConfinedTest : public ReportWindowTest {
protected:
    // the set confined as its opening confines it
    void SetUp() override
    {
        ReportWindowTest::SetUp();
        udr::SetRunTimeout(2);
        udr::EnsureConfined(testdb::conn());
    }
    void TearDown() override
    {
        udr::SetRunTimeout(60);
        ReportWindowTest::TearDown();
    }

    // The text as report SQLDE1 opened in a TfrmText1 and then "刷新": the
    // message of each (both the same), "" when it ran; the window's rows
    // shown or not.
    QString runInWindow(const QString &sql, bool *shown)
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
        *shown = form->dtsReport->active();
        form->Close();
        settle();
        return first;
    }

    // The message of a refused run, or "" when it ran.
    static QString run(const QString &sql, const QString &where, qdb::DataSet &ds)
    {
        try {
            udr::Run(testdb::conn(), sql, where, ds);
            return QString();
        } catch (const udr::RunError &e) {
            return e.message();
        }
    }
};

TEST_F(ConfinedTest, HostileTextsChangeNothing)
{
    qdb::Connection &c = testdb::conn();
    const QString marker = QDir::temp().filePath(QStringLiteral("udreport_%1").arg(testdb::name()));
    QFile::remove(marker);
    const QString notOne = QString::fromUtf8(udr::kNotOneSelect), failed = QString::fromUtf8(udr::kFailed),
                  timedOut = QString::fromUtf8(udr::kTimedOut);
    struct Case {
        QString sql, expected; // expected: the message, or its beginning for the server's refusals
    } cases[] = {
        {QStringLiteral("delete from JBGoods"), notOne},
        {QStringLiteral("select 1; delete from JBGoods"), notOne},
        {QStringLiteral("select 1; copy (select '') to program 'touch %1'").arg(marker), notOne},
        {QStringLiteral("select 1) as x; delete from JBGoods; select * from (select 1"), notOne},
        {QStringLiteral("with d as (delete from JBGoods returning GoodsNo) select * from d"), failed},
        {QStringLiteral("select P_InsertUserLog('a', 'b', 'c', 'd')"), failed},
        {QStringLiteral("select nextval('xtreport_reportno_seq')"), failed},
        {QStringLiteral("select * from JBGoods for update"), failed},
        {QStringLiteral("select set_config('role', 'none', true), (select count(pg_terminate_backend(pid))"
                        " from pg_stat_activity where pid <> pg_backend_pid())"),
         failed},
        {QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_activity where pid <> pg_backend_pid()"), failed},
        {QStringLiteral("select Password from JBUser"), failed},
        {QStringLiteral("select pg_read_file('/etc/hostname')"), failed},
        {QStringLiteral("select count(*) from pg_sleep(5)"), timedOut},
        {QStringLiteral("select set_config('statement_timeout', '0', false), (select count(*) from pg_sleep(5))"), timedOut},
    };
    exec("delete from XTSqlData where DataNo = 'SQLDE1'");
    exec("delete from XTSqlField where DataNo = 'SQLDE1'");
    exec("insert into XTSqlData (DataNo, Name, DataType) values ('SQLDE1', '恶意', '自定义报表')");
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
    const QString timeout = shared.scalar(QStringLiteral("show statement_timeout")).toString();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.sql.toStdString());
        bool shown = true;
        const QString message = runInWindow(k.sql, &shown);
        if (k.expected == failed)
            EXPECT_TRUE(message.startsWith(failed) && message.size() > failed.size()) << message.toStdString();
        else
            EXPECT_EQ(k.expected.toStdString(), message.toStdString());
        EXPECT_FALSE(shown);
        EXPECT_FALSE(shared.inTransaction());
        EXPECT_EQ(timeout, shared.scalar(QStringLiteral("show statement_timeout")).toString());
        EXPECT_EQ(1, other.scalar(QStringLiteral("select 1")).toInt());
    }
    EXPECT_TRUE(before == fingerprints());
    EXPECT_FALSE(QFile::exists(marker));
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

TEST_F(ConfinedTest, RefusesEveryRunUntilTheSetIsConfinedAgain)
{
    qdb::Connection &c = testdb::conn();
    ASSERT_TRUE(udr::Confined(c, true));
    c.execute(QStringLiteral("alter function udreport.rows(text) owner to ") + c.scalar(QStringLiteral("select session_user")).toString());
    EXPECT_FALSE(udr::Confined(c, false));
    qdb::DataSet ds;
    EXPECT_EQ(QString::fromUtf8(udr::kNotConfined), run(QStringLiteral("select 1 where %s"), QStringLiteral("1=1"), ds));
    EXPECT_FALSE(ds.active());
    // a secret column granted is caught too
    udr::EnsureConfined(c);
    EXPECT_TRUE(udr::Confined(c, true));
    c.execute(QStringLiteral("grant select on JBUser to quendo_report"));
    EXPECT_FALSE(udr::Confined(c, false));
    EXPECT_EQ(QString::fromUtf8(udr::kNotConfined), run(QStringLiteral("select 1 where %s"), QStringLiteral("1=1"), ds));
    udr::EnsureConfined(c);
    EXPECT_EQ(QString(), run(QStringLiteral("select 1 as one where %s"), QStringLiteral("1=1"), ds));
    EXPECT_EQ(1, ds.recordCount());
}

// A set made before the confinement existed gets it when it is opened; a
// restored one (its objects owned by the login, without grants) is confined
// again at its first opening.
TEST_F(ConfinedTest, OldAndRestoredSetsAreConfinedAtTheirFirstOpening)
{
    qdb::Connection &c = testdb::conn();
    c.execute(QStringLiteral("drop schema udreport cascade"));
    EXPECT_FALSE(udr::Confined(c, false));
    udr::EnsureConfined(c);
    EXPECT_TRUE(udr::Confined(c, true));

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
    EXPECT_TRUE(udr::Confined(restored, true));
    qdb::DataSet ds;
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
