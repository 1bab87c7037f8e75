// Margins, order completion, production and the client analyses on the firm:
// the four margin reports add up to the audited deliveries' amounts less their
// cost; completion's open quantities are what the orders still wait for after
// the receipts and deliveries made from them; a goods row opens its margin
// lines, a production row its order's lines, a sales chance its goods with the
// client in the detail's boxes; the client charts count every client.
#include "tests/reports/FirmFixture.h"

#include "platform/ui/DataControls.h"
#include "shell/forms/RootQryChart.h"

#include <QBarSeries>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPieSeries>
#include <QToolButton>

namespace {
using qdb::Decimal;
}

class AreaTest : public FirmTest {};

TEST_F(AreaTest, MarginsAreTheDeliveriesLessTheirCost)
{
    // the audited deliveries' lines of February and March, returns negative
    const qdb::Result books = db().query(QStringLiteral(
        "select sum(s*d.Amount), sum(s*d.CKAmount) from CKXSCheck a join CKXSCheckDetail d on d.OrderNo=a.OrderNo,"
        " lateral (select case when a.InOutTypeNo=2 then -1 else 1 end as s) x"
        " where a.CheckFlag=1 and a.OrderDate >= '2026-02-01' and a.OrderDate < '2026-04-01'"));
    const Decimal amount = Decimal::fromVariant(books.value(0, 0)).value(),
                  cost = Decimal::fromVariant(books.value(0, 1)).value();
    ASSERT_FALSE(cost.isZero());
    for (const char *name : {"frmQryXSMLClientTotal", "frmQryXSMLOrderDetail", "frmQryXSMLDetail", "frmQryXSMLGoosTotal"}) {
        SCOPED_TRACE(name);
        auto *r = openOn(QLatin1String(name), QDate(2026, 2, 1), QDate(2026, 3, 31));
        EXPECT_EQ(footerValue(r, QStringLiteral("Amount")), amount);
        EXPECT_EQ(footerValue(r, QStringLiteral("CKAmount")), cost);
        EXPECT_EQ(footerValue(r, QStringLiteral("ProfitAmount")), amount - cost);
        for (int i = 0; i < r->dtsReport->recordCount(); ++i)
            EXPECT_EQ(dec(r, i, QStringLiteral("ProfitAmount")),
                      dec(r, i, QStringLiteral("Amount")) - dec(r, i, QStringLiteral("CKAmount")));
        r->Close();
        settle();
    }
}

// What an order line still waits for is what it ordered less what the audited
// receipts (deliveries, returns) made from it took.
TEST_F(AreaTest, CompletionIsWhatTheOrdersStillWaitFor)
{
    const struct {
        const char *report, *done, *open, *bills;
    } cases[] = {
        {"frmQryJHOrderFinish", "InStoreQty", "NotInQty", "CKJHCheck"},
        {"frmQryJHReOrderFinish", "InStoreQty", "NotInQty", "CKJHCheck"},
        {"frmQryXSOrderFinish", "OutStoreQty", "NotOutQty", "CKXSCheck"},
        {"frmQryXSReOrderFinish", "OutStoreQty", "NotOutQty", "CKXSCheck"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        auto *r = openOn(QLatin1String(c.report), QDate(2026, 2, 1), QDate(2026, 3, 31));
        ASSERT_GT(r->dtsReport->recordCount(), 0);
        for (int i = 0; i < r->dtsReport->recordCount(); ++i) {
            const QString order = r->dtsReport->valueAt(i, r->dtsReport->fieldIndex(QStringLiteral("OrderNo"))).toString();
            const int line = r->dtsReport->valueAt(i, r->dtsReport->fieldIndex(QStringLiteral("SerialNo"))).toInt();
            SCOPED_TRACE(order.toStdString());
            const Decimal taken = dec(QStringLiteral("select coalesce(sum(d.Quantity),0) from %1Detail d join %1 a on"
                                                     " a.OrderNo=d.OrderNo where a.CheckFlag=1 and d.RelatedOrderNo=$1"
                                                     " and d.OrderSerialNo=$2")
                                          .arg(QLatin1String(c.bills)),
                                      {order, line});
            EXPECT_EQ(dec(r, i, QLatin1String(c.done)), taken);
            EXPECT_EQ(dec(r, i, QLatin1String(c.open)), dec(r, i, QStringLiteral("Quantity")) - taken);
        }
        r->Close();
        settle();
    }
}

// The goods summary hands its condition and the row's goods to the lines,
// which show its boxes as they were until queried again.
TEST_F(AreaTest, AGoodsMarginRowOpensItsLines)
{
    auto *summary = openOn(QStringLiteral("frmQryXSMLGoosTotal"), QDate(2026, 2, 1), QDate(2026, 3, 31));
    control<QLineEdit>(summary, "suiEdtStore")->setText(QStringLiteral("一号仓"));
    summary->suiBtQueryClick();
    ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("GoodsCode"), QStringLiteral("G1")));
    const Decimal profit = dec(summary, summary->dtsReport->recNo(), QStringLiteral("ProfitAmount"));
    summary->dbgReportDblClick();
    settle();
    auto *detail = qobject_cast<TfrmRootReport *>(FindOpenForm(QStringLiteral("frmQryXSMLDetail")));
    ASSERT_NE(detail, nullptr);
    QStringList goods = column(*detail->dtsReport, QStringLiteral("GoodsCode"));
    goods.removeDuplicates();
    EXPECT_EQ(goods, QStringList{"G1"});
    EXPECT_EQ(footerValue(detail, QStringLiteral("ProfitAmount")), profit);
    EXPECT_EQ(control<QLineEdit>(detail, "suiEdtStore")->text(), QStringLiteral("一号仓"));
    EXPECT_EQ(control<qui::DateEdit>(detail, "dtBeginDate")->value(), QDate(2026, 2, 1));
}

// A production order's row opens its lines on the row's order, the number
// typed in the summary's box going along as it stands; goods produced open the
// orders of the goods.
TEST_F(AreaTest, ProductionRowsOpenTheirOrders)
{
    auto *byGoods = openOn(QStringLiteral("frmQrySCInStoreGoodsTotal"), QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_TRUE(byGoods->dtsReport->locate(QStringLiteral("GoodsCode"), QStringLiteral("G5")));
    EXPECT_EQ(dec(byGoods, byGoods->dtsReport->recNo(), QStringLiteral("InStoreQty")), Decimal::fromInteger(2));
    byGoods->dbgReportDblClick();
    settle();
    auto *orders = qobject_cast<TfrmRootReport *>(FindOpenForm(QStringLiteral("frmQrySCManuDetail")));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(column(*orders->dtsReport, QStringLiteral("OrderNo")), QStringList{"M1"});
    EXPECT_EQ(control<QLineEdit>(orders, "suiEdtGoodsCode")->text(), QStringLiteral("G5"));
    EXPECT_EQ(dec(orders, 0, QStringLiteral("UnFinishQty")), Decimal());
    control<QLineEdit>(orders, "suiEdtOrderNo")->setText(QStringLiteral("另一单"));
    orders->dtsReport->first();
    orders->dbgReportDblClick();
    settle();
    auto *lines = qobject_cast<TfrmRootReport *>(FindOpenForm(QStringLiteral("frmQrySCManuDetail_TT")));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(column(*lines->dtsReport, QStringLiteral("GoodsCode")), (QStringList{"G1", "G2"}));
    EXPECT_EQ(column(*lines->dtsReport, QStringLiteral("TakeQuantity")), (QStringList{"4.0000", "2.0000"}));
    EXPECT_EQ(control<QLineEdit>(lines, "suiEdtOrderNo")->text(), QStringLiteral("另一单"));
    lines->dbgReportDblClick();
    settle();
    EXPECT_EQ(TfrmStubDoc::billOf(QStringLiteral("frmSCManuOrder")), QStringLiteral("M1"));
}

// A chance opens its goods with its client in the detail's boxes; the detail's
// own query then filters by those boxes.
TEST_F(AreaTest, AChanceOpensItsGoods)
{
    exec("insert into KHSaleChance (SaleChanceNo, ClientNo, Theme, PreAmount, CreateDate, DiffAmount, FinishFlag)"
         " values ('SC2','C1','饮料订购',100,'2026-03-05',5,0)");
    exec("insert into KHSaleChanceDetail (SaleChanceNo, GoodsNo, Quantity, WeAmount, ClientAmount, DiffAmount)"
         " values ('SC2','G3',10,60,55,5)");
    auto *summary = open(QStringLiteral("frmQryClientChanceTotal"));
    EXPECT_EQ(column(*summary->dtsReport, QStringLiteral("SaleChanceNo")), (QStringList{"SC1", "SC2"}));
    ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("SaleChanceNo"), QStringLiteral("SC1")));
    summary->tbB->click();
    settle();
    auto *detail = qobject_cast<TfrmRootReport *>(FindOpenForm(QStringLiteral("frmQryClientChanceDetail")));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("SaleChanceNo")), QStringList{"SC1"});
    EXPECT_EQ(control<QLineEdit>(detail, "suiEdtClientCode")->text(), QStringLiteral("0001"));
    EXPECT_EQ(control<QLineEdit>(detail, "suiEdtClient")->text(), QStringLiteral("东方商行"));
    EXPECT_EQ(footerValue(detail, QStringLiteral("DiffAmount")), Decimal::fromInteger(40));
    detail->suiBtQueryClick();
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("SaleChanceNo")), (QStringList{"SC1", "SC2"}));
    detail->Close();
    summary->Close();
    settle();
    exec("delete from KHSaleChanceDetail where SaleChanceNo='SC2'");
    exec("delete from KHSaleChance where SaleChanceNo='SC2'");
}

// Every client is counted once by each chart, those without the code under
// "未设定"; the charts show no criteria, and a double click hides the grid.
TEST_F(AreaTest, TheClientChartsCountEveryClient)
{
    exec("update JBClient set ClientLevelNo=(select min(ClientLevelNo) from JBClientLevel) where ClientNo='C1'");
    const int clients = db().scalar(QStringLiteral("select count(*) from JBClient")).toInt();
    for (const char *name : {"frmQryClientLevel", "frmQryClientSource", "frmQryClientKind", "frmQryClientIndustry",
                             "frmQryClientStatus"}) {
        SCOPED_TRACE(name);
        auto *r = open<TfrmRootQryChart>(QLatin1String(name));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(footerValue(r, QStringLiteral("Qty")), Decimal::fromInteger(clients));
        EXPECT_TRUE(column(*r->dtsReport, r->strXvalue).contains(QStringLiteral("未设定")));
        EXPECT_EQ(r->Series1->count(), r->dtsReport->recordCount());
        EXPECT_FALSE(r->pnlSimpleQuery->isVisibleTo(r));
        EXPECT_FALSE(r->suitbAdd->isVisibleTo(r));
        EXPECT_EQ(r->bbtBB->isVisibleTo(r), QLatin1String(name) != QLatin1String("frmQryClientLevel"));
        r->dbgReportDblClick();
        EXPECT_FALSE(r->dbgReport->isVisibleTo(r));
        r->Close();
        settle();
    }
    exec("update JBClient set ClientLevelNo=null where ClientNo='C1'");
}

// With QUENDO_SHOTS set to a folder: a ledger detail with its balances and a
// client chart with its 3-D bars, as pictures (QUENDO_SHOTS_HOLD=<seconds>
// keeps the 3-D bars on screen that long, for a display that draws them).
TEST_F(AreaTest, TheLedgerAndAClientChartAsAnOperatorSeesThem)
{
    const QString dir = qEnvironmentVariable("QUENDO_SHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUENDO_SHOTS not set";
    QDir().mkpath(dir);
    host->resize(1280, 720);
    const auto shot = [&](const char *name) {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        host->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    };
    auto *ledger = openOn(QStringLiteral("frmQryRecDetail"), QDate(2026, 2, 1), firm::Today());
    ledger->parentWidget()->showMaximized();
    shot("05-receivables-detail");
    ledger->Close();
    settle();
    exec("update JBClient set KHSoureceNo=(select min(KHSoureceNo) from KHBSourece) where ClientNo in ('C1','C2')");
    auto *chart = open<TfrmRootQryChart>(QStringLiteral("frmQryClientSource"));
    chart->parentWidget()->showMaximized();
    chart->suiCheckBox1->setChecked(true);
    chart->suiCheckBox1Click();
    shot("06-client-source-3d");
    if (const int hold = qEnvironmentVariableIntValue("QUENDO_SHOTS_HOLD"); hold > 0) {
        chart->suiTrackBar2->setValue(30);
        chart->suiTrackBar3->setValue(20);
        chart->TrackBarChange();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < hold * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    chart->suiCheckBox1->setChecked(false);
    chart->suiCheckBox1Click();
    chart->cmbChartType->setCurrentIndex(1);
    chart->cmbChartTypeChange();
    shot("07-client-source-pie");
    chart->Close();
    settle();
    exec("update JBClient set KHSoureceNo=null where ClientNo in ('C1','C2')");
}
