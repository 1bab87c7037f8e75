// The windows of user reports: made from the rows of their DataNo, every
// opening ("刷新" included) confined, the footer from the summed columns.
#include "reports/user/ConfinedRunner.h"
#include "reports/user/UserReportMenu.h"
#include "reports/user/UserReportWindows.h"
#include "tests/shell/reports/ReportWindowTest.h"

#include <QDateEdit>
#include <QPointer>
#include <QToolButton>

namespace {

class UserReportWindowTest : public ReportWindowTest {
protected:
    void SetUp() override
    {
        ReportWindowTest::SetUp();
        udr::EnsureConfined(testdb::conn());
        exec("delete from XTSqlData where DataNo like 'SQLDE%'");
        exec("delete from XTSqlField where DataNo like 'SQLDE%'");
        exec("delete from XTJDQry where ModuleId like 'SQLDE%'");
        exec("insert into XTSqlData (DataNo, Name, DataType, DataSql) values"
             " ('SQLDE1', '商品一览', '自定义报表', 'select GoodsNo, GoodsName, 1.50::numeric(12,2) as Amount from JBGoods where %s')");
    }
    static void fields(const QString &specs) // "name:visible:sum,..."
    {
        exec("delete from XTSqlField where DataNo = 'SQLDE1'");
        int n = 0;
        for (const QString &spec : specs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList p = spec.split(QLatin1Char(':'));
            exec(QStringLiteral("insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, VisibleFlag,"
                                " ReadFlag, FixFlag, CClientName, ClientWidth, ClientVisibleFlag, SumFlag)"
                                " values ('SQLDE1', %1, '%2', '%2', 80, 1, 1, 0, '%2', 80, %3, %4)")
                     .arg(++n)
                     .arg(p[0], p[1], p[2]));
        }
    }
};

TEST_F(UserReportWindowTest, SumFieldsFromTheColumnRows)
{
    struct Case {
        const char *specs, *sums;
    } cases[] = {
        {"GoodsNo:1:0,GoodsName:1:0,Amount:1:0", ""},
        {"GoodsNo:0:0,Amount:0:1", ""},
        {"GoodsNo:0:0,GoodsName:1:0,Amount:1:1", "GoodsName,Amount"},
        {"GoodsNo:1:1,Amount:1:1", "GoodsNo,Amount"},
    };
    for (const Case &k : cases) {
        fields(QString::fromUtf8(k.specs));
        EXPECT_EQ(std::string(k.sums), udr::SumFields(testdb::conn(), QStringLiteral("SQLDE1")).join(QLatin1Char(',')).toStdString())
            << k.specs;
    }
}

TEST_F(UserReportWindowTest, EveryOpeningRunsConfined)
{
    fields(QStringLiteral("GoodsNo:1:0,GoodsName:1:0,Amount:1:1"));
    auto *form = new TfrmText1(QStringLiteral("SQLDE1"), host.get());
    form->Show();
    settle();
    EXPECT_EQ(QStringLiteral("SQLDE1"), form->property("Hint").toString());
    EXPECT_EQ(QStringLiteral("商品一览"), form->windowTitle());
    const int goods = testdb::conn().scalar(QStringLiteral("select count(*) from JBGoods")).toInt();
    EXPECT_EQ(goods, form->dtsReport->recordCount());
    EXPECT_EQ((QStringList{QStringLiteral("GoodsNo"), QStringLiteral("Amount")}), form->slstSumFields);
    // a text changed behind the window: "刷新" refuses it and deletes nothing
    exec("update XTSqlData set DataSql = 'select 1 where %s; delete from JBGoods' where DataNo = 'SQLDE1'");
    form->strReportSQL = testdb::conn().scalar(QStringLiteral("select DataSql from XTSqlData where DataNo='SQLDE1'")).toString();
    messages.clear();
    form->bbtBB->click();
    settle();
    EXPECT_EQ(QStringList{QString::fromUtf8(udr::kNotOneSelect)}, messages);
    EXPECT_EQ(goods, testdb::conn().scalar(QStringLiteral("select count(*) from JBGoods")).toInt());
    EXPECT_FALSE(testdb::conn().inTransaction());
}

} // namespace

namespace {

// The menu's click: the open window of the report to the front, a new one
// after it closed, two reports side by side.
TEST_F(UserReportWindowTest, OneWindowPerReport)
{
    fields(QStringLiteral("GoodsNo:1:0"));
    exec("insert into XTSqlData (DataNo, Name, DataType, DataSql) values"
         " ('SQLDE2', '第二', '自定义报表', 'select GoodsNo from JBGoods where %s')");
    exec("insert into XTSqlField (DataNo, SerialNo, SqFieldName, SqCFieldName, FieldWidth, VisibleFlag, ClientVisibleFlag)"
         " values ('SQLDE2', 1, 'GoodsNo', '编号', 80, 1, 1)");
    QWidget *first = udr::OpenUserReport(QStringLiteral("SQLDE1"), host.get());
    settle();
    EXPECT_EQ(first, udr::OpenUserReport(QStringLiteral("SQLDE1"), host.get()));
    QWidget *second = udr::OpenUserReport(QStringLiteral("SQLDE2"), host.get());
    EXPECT_NE(first, second);
    EXPECT_EQ(QStringLiteral("第二"), second->windowTitle());
    QPointer<QWidget> gone(first);
    first->close();
    settle();
    QWidget *again = udr::OpenUserReport(QStringLiteral("SQLDE1"), host.get());
    ASSERT_NE(nullptr, again);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(QStringLiteral("SQLDE1"), again->property("Hint").toString());
}

} // namespace

namespace {

// The date row's period presets the dates on the server's clock.
TEST_F(UserReportWindowTest, DateRowPresetsThePeriod)
{
    SetServerDate(QStringLiteral("2026-03-04 10:00:00"));
    exec("update XTSqlData set DataSql = 'select OrderNo, OrderDate from CKXSCheck where %s' where DataNo = 'SQLDE1'");
    fields(QStringLiteral("OrderNo:1:0,OrderDate:1:0"));
    struct Case {
        const char *memo, *begin, *end, *explain;
    } cases[] = {
        {"今天", "2026-03-04", "2026-03-04", "今天"},
        {"本月", "2026-03-01", "2026-03-31", "本月"},
        {"上年", "2025-01-01", "2025-12-31", "上年"},
        {"明年", "2026-03-01", "2026-03-31", "本月"},
    };
    for (const Case &k : cases) {
        exec("delete from XTJDQry where ModuleId = 'SQLDE1'");
        exec(QStringLiteral("insert into XTJDQry (QryId, ModuleId, FileName, Helpkeyword, Tag, DateFlag, dtMemo, StopFlag)"
                            " values ('900001', 'SQLDE1', 'OrderDate', '日期', 31, 1, '%1', 0)")
                 .arg(QString::fromUtf8(k.memo)));
        ASSERT_TRUE(udr::HasDateRow(QStringLiteral("SQLDE1")));
        TfrmText form(QStringLiteral("SQLDE1"), host.get());
        auto *b = form.findChild<QDateEdit *>(QStringLiteral("dtBeginDate"));
        auto *e = form.findChild<QDateEdit *>(QStringLiteral("dtEndDate"));
        ASSERT_TRUE(b && e) << k.memo;
        EXPECT_EQ(QString::fromUtf8(k.begin), b->date().toString(QStringLiteral("yyyy-MM-dd"))) << k.memo;
        EXPECT_EQ(QString::fromUtf8(k.end), e->date().toString(QStringLiteral("yyyy-MM-dd"))) << k.memo;
        EXPECT_TRUE(form.strQueryExplain.contains(QString::fromUtf8(k.explain))) << k.memo;
        EXPECT_TRUE(form.strQuerystr.contains(QStringLiteral("OrderDate"))) << k.memo;
    }
    // a stopped date row: the window without dates
    exec("update XTJDQry set StopFlag = 1 where ModuleId = 'SQLDE1'");
    EXPECT_FALSE(udr::HasDateRow(QStringLiteral("SQLDE1")));
}

} // namespace
