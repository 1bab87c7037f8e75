// A report reads while the program answers: the window shows that it reads
// and keeps its rows until the new ones are in, the shared connection and the
// other windows answer meanwhile, "取 消" (or a second query, or closing the
// window) stops the server's statement and leaves the window as it was, a
// failure is told and leaves it as it was too, and the rows read are those
// the shared connection reads, sorted and summed as before.
#include "tests/shell/reports/ReportFixture.h"

#include "platform/ui/DataControls.h"
#include "tests/support/AsyncReads.h"
#include "tests/support/TestDb.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

namespace {

// Another workstation holds the firm's deliveries: a report of them waits.
class HeldDeliveries {
public:
    HeldDeliveries()
    {
        m_locker.open(testdb::params());
        m_locker.begin();
        m_locker.execute(QStringLiteral("lock table CKXSCheck in access exclusive mode"));
    }
    ~HeldDeliveries() { release(); }
    void release()
    {
        if (m_locker.inTransaction())
            m_locker.rollback();
    }

private:
    qdb::Connection m_locker;
};

// The statements of this database waiting for the deliveries' lock (those
// whose text holds `holding`).
int waitingReads(const QString &holding = QString())
{
    return DMFM.PADOConnetion1.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname=current_database()"
                                      " and state='active' and wait_event_type='Lock' and query ilike '%CKXSCheck%'"
                                      " and strpos(query, coalesce(?::text, '')) > 0"),
                       {holding})
        .toInt();
}

// The server process of the one statement waiting for the deliveries' lock
// (0 when none or several), and the state of a server process of this
// database ("" once it has ended).
int waitingReader()
{
    return DMFM.PADOConnetion1.scalar(QStringLiteral("select case when count(*)=1 then min(pid) else 0 end from pg_stat_activity"
                                      " where datname=current_database() and state='active' and wait_event_type='Lock'"
                                      " and query ilike '%CKXSCheck%'"))
        .toInt();
}
QString sessionState(int pid)
{
    return DMFM.PADOConnetion1.scalar(QStringLiteral("select coalesce((select state from pg_stat_activity"
                                      " where pid=? and datname=current_database()), '')"),
                       {pid})
        .toString();
}

QString footer(TfrmRootReport *r, const char *field)
{
    return r->dbgReport->footerText(r->dbgReport->columnByField(QLatin1String(field)));
}

} // namespace

class ReadingTest : public ReportTest {
protected:
    void TearDown() override
    {
        qdb::Reader::closeIdleSessions();
        ReportTest::TearDown();
    }
    // "查 询" on a period, as the operator asks for it
    static void queryPeriod(TfrmRootReport *r, const QDate &begin, const QDate &end)
    {
        control<qui::DateEdit>(r, "dtBeginDate")->setValue(begin);
        control<qui::DateEdit>(r, "dtEndDate")->setValue(end);
        r->suiBtQuery->click();
    }
    static bool readingShown(TfrmRootReport *r)
    {
        return r->lblReading->isVisibleTo(r) && r->suitbCancel->isVisibleTo(r) &&
               r->dbgReport->viewport()->cursor().shape() == Qt::BusyCursor;
    }
};

TEST_F(ReadingTest, CancelLeavesTheWindowAsItWasWhileTheOthersAnsweredAndStopsTheServersStatement)
{
    auto *r = open(QStringLiteral("frmQryTestSales")); // March, read as the tests read
    const QStringList march{"G1:5", "G2:2", "G3:1"};
    ASSERT_EQ(sales(r), march);
    const QString condition = r->strQuerystr, explain = r->lblExplain->text();
    testdb::AsyncReads async;
    HeldDeliveries held;

    queryPeriod(r, QDate(2026, 2, 1), QDate(2026, 3, 31));
    EXPECT_TRUE(r->reading());
    EXPECT_EQ(sales(r), march) << "the rows shown stay until others are in";
    ASSERT_TRUE(testdb::eventually([&] { return readingShown(r); }, "the window showing that it reads"));
    ASSERT_TRUE(testdb::eventually([] { return waitingReads() == 1; }, "the read waiting on the server"));
    const int reader = waitingReader();
    ASSERT_NE(reader, 0);

    // meanwhile the shared connection answers, and so does another report window
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from JBStore")).toInt(), 2);
    exec("delete from TestLedger");
    const auto emptied = qScopeGuard([] { exec("delete from TestLedger"); });
    exec("insert into TestLedger (Seq, PartyNo, PartyName, InAmount, OutAmount) values (1, 'P1', '甲方', 5, 0)");
    auto *other = open(QStringLiteral("frmQryTestLedgerTotal"));
    ASSERT_TRUE(testdb::eventually([&] { return !other->reading() && other->dtsReport->active(); }));
    EXPECT_EQ(other->dtsReport->recordCount(), 1);
    // a drill while reading hands over the condition of the rows shown
    EXPECT_TRUE(r->DrillCondition(QStringLiteral("d.GoodsNo='G1'")).contains(condition.trimmed()));
    EXPECT_FALSE(r->DrillCondition(QStringLiteral("d.GoodsNo='G1'")).contains(QLatin1String("2026-02-01")));

    r->suitbCancel->click();
    EXPECT_FALSE(r->reading());
    EXPECT_FALSE(r->lblReading->isVisibleTo(r));
    EXPECT_FALSE(r->suitbCancel->isVisibleTo(r));
    EXPECT_NE(r->dbgReport->viewport()->cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(sales(r), march);
    EXPECT_EQ(footer(r, "Quantity"), QStringLiteral("8"));
    EXPECT_EQ(r->strQuerystr, condition);
    EXPECT_EQ(r->lblExplain->text(), explain);
    // the deliveries still held: only the cancel ended the statement
    ASSERT_TRUE(testdb::eventually([] { return waitingReads() == 0; }, "the server's statement cancelled"));
    // its session drained and idle, kept for the next read
    ASSERT_TRUE(testdb::eventually([&] { return sessionState(reader) == QLatin1String("idle") && qdb::Reader::keptSessions() >= 1; },
                                   "the reading session idle"));
    held.release();
    bool turned = false;
    QTimer::singleShot(50, [&] { turned = true; });
    testdb::eventually([&] { return turned; });
    EXPECT_EQ(sales(r), march) << "the cancelled read never lands";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // asked again, it reads
    r->suiBtQuery->click();
    ASSERT_TRUE(testdb::eventually([&] { return !r->reading(); }));
    EXPECT_EQ(sales(r), (QStringList{"G1:5", "G2:6", "G3:1"}));
    EXPECT_NE(r->strQuerystr, condition);
}

TEST_F(ReadingTest, ASecondQueryWhileOneReadsCancelsTheFirstAndShowsTheSecondsRowsAlone)
{
    auto *r = open(QStringLiteral("frmQryTestSales"));
    testdb::AsyncReads async;
    {
        HeldDeliveries held;
        queryPeriod(r, QDate(2026, 2, 1), QDate(2026, 2, 28));
        ASSERT_TRUE(testdb::eventually([] { return waitingReads() == 1; }));
        const int first = waitingReader();
        queryPeriod(r, QDate(2026, 3, 1), QDate(2026, 3, 31));
        // the first read gives way: one statement waits on the server, the second's
        ASSERT_TRUE(testdb::eventually(
            [] { return waitingReads() == 1 && waitingReads(QStringLiteral("2026-04-01")) == 1; }, "the second alone"));
        EXPECT_TRUE(r->reading());
        EXPECT_TRUE(testdb::eventually([&] { return readingShown(r); }, "the window showing that it reads"));
        const int second = waitingReader();
        if (second != first) {
            EXPECT_TRUE(testdb::eventually([&] { return sessionState(first) == QLatin1String("idle"); }, "the first drained"));
        }
    }
    ASSERT_TRUE(testdb::eventually([&] { return !r->reading(); }));
    EXPECT_EQ(sales(r), (QStringList{"G1:5", "G2:2", "G3:1"})) << "the second query's rows";
    EXPECT_EQ(footer(r, "Quantity"), QStringLiteral("8"));
    EXPECT_TRUE(r->strQuerystr.contains(QLatin1String("2026-03-01")) && !r->strQuerystr.contains(QLatin1String("2026-02-01")))
        << r->strQuerystr.toStdString();
    EXPECT_FALSE(r->lblReading->isVisibleTo(r));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(ReadingTest, ClosingTheWindowWhileItReadsCancelsTheStatementAndKeepsNoSessionBusy)
{
    auto *r = open(QStringLiteral("frmQryTestSales"));
    testdb::AsyncReads async;
    HeldDeliveries held;
    r->suiBtQuery->click();
    ASSERT_TRUE(testdb::eventually([] { return waitingReads() == 1; }));
    const int reader = waitingReader();
    ASSERT_NE(reader, 0);
    QPointer<TfrmRootReport> window(r);
    r->Close();
    settle();
    EXPECT_TRUE(!window || !window->isVisible());
    ASSERT_TRUE(testdb::eventually([] { return waitingReads() == 0; }, "the closed window's statement cancelled"));
    // the session is drained and back in the pool, idle; closing the pool's
    // unused sessions ends it: none is left to the closed window
    ASSERT_TRUE(testdb::eventually(
        [&] { return sessionState(reader) == QLatin1String("idle") && qdb::Reader::keptSessions() >= 1; }, "the session idle"));
    qdb::Reader::closeIdleSessions();
    EXPECT_EQ(qdb::Reader::keptSessions(), 0);
    EXPECT_TRUE(testdb::eventually([&] { return sessionState(reader).isEmpty(); }, "the session ended"));
    held.release();
    settle();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(ReadingTest, AFailedReadIsToldAndLeavesTheWindowAsItWas)
{
    auto *r = open(QStringLiteral("frmQryTestSales"));
    const QStringList march = sales(r);
    const QString condition = r->strQuerystr, explain = r->lblExplain->text();
    testdb::AsyncReads async;
    const QString text = r->strReportSQL;
    r->strReportSQL = QStringLiteral("Select 1/0 As GoodsCode, 1 As Quantity From CKXSCheck a Where %s");
    queryPeriod(r, QDate(2026, 2, 1), QDate(2026, 3, 31));
    ASSERT_TRUE(testdb::eventually([&] { return !r->reading(); }));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QLatin1String("division by zero")) ||
                messages.front().contains(QStringLiteral("除以零")))
        << messages.front().toStdString();
    EXPECT_EQ(sales(r), march);
    EXPECT_EQ(r->strQuerystr, condition);
    EXPECT_EQ(r->lblExplain->text(), explain);
    EXPECT_FALSE(r->lblReading->isVisibleTo(r));
    r->strReportSQL = text;
}

TEST_F(ReadingTest, TheRowsReadAreTheSharedConnectionsSortedSummedAndBackOnTheRowAfterARefresh)
{
    auto *r = open(QStringLiteral("frmQryTestSales"));
    testdb::AsyncReads async;
    // sorted by quantity, descending, before the query
    const int qty = r->dbgReport->columnByField(QStringLiteral("Quantity"));
    r->dbgReport->titleClick(qty);
    r->dbgReport->titleClick(qty);
    queryPeriod(r, QDate(2026, 2, 1), QDate(2026, 3, 31));
    ASSERT_TRUE(testdb::eventually([&] { return !r->reading(); }));
    EXPECT_EQ(sales(r), (QStringList{"G2:6", "G1:5", "G3:1"}));
    EXPECT_EQ(footer(r, "Quantity"), QStringLiteral("12"));
    // the same rows the shared connection reads for the same text
    const qdb::Result direct = db().query(r->dtsReport->commandText(), r->dtsReport->params());
    ASSERT_EQ(direct.rowCount(), r->dtsReport->recordCount());
    QStringList shared;
    for (int i = 0; i < direct.rowCount(); ++i)
        shared << direct.text(i, direct.column(QStringLiteral("GoodsCode"))) + QLatin1Char(':') +
                      qdb::Decimal::fromVariant(direct.value(i, direct.column(QStringLiteral("Quantity"))))->toPlainString();
    shared.sort();
    QStringList mine = sales(r);
    mine.sort();
    EXPECT_EQ(mine, shared);

    // "刷新" reads again and comes back to the row the operator was on
    r->dtsReport->setRecNo(2);
    // (a quick answer may be in before the call returns)
    r->bOtherBExecute();
    ASSERT_TRUE(testdb::eventually([&] { return !r->reading(); }));
    EXPECT_EQ(r->dtsReport->recNo(), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

