// The front-desk reports over a small firm of receipts written as the shops'
// front desk writes them: the drill from the goods summary to its detail with
// the criteria carried, the periods (none for card points, the hand-over time
// for withdrawals), and the monthly summary in both layouts with its
// refusals, its bound parameters and its chart series.
#include "tests/frontdesk/retail/RetailFixture.h"

#include "frontdesk/retail/RetailReports.h"
#include "platform/ui/DBGrid.h"
#include "shell/forms/ReportCharts.h"
#include "shell/forms/RootQryChart.h"
#include "platform/ui/DataControls.h"
#include "tests/support/Readers.h"

#include <QApplication>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QCheckBox>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QTemporaryDir>

namespace {

class RetailReportTest : public RetailTest {
protected:
    void SetUp() override
    {
        // the shop assistant works in a counter group of the shops laid down again
        testdb::emptyTables(testdb::conn(), {"JBEmployee"});
        RetailTest::SetUp();
        testdb::emptyTables(db(), {"JBGoods", "JBStore", "JBBrand", "JBGoodsType", "JBEmployee"});
        const QDate today = GetServerTime().date();
        first = QDate(today.year(), today.month(), 1);
        exec("insert into JBStore (StoreNo, StoreCode, StoreName) values ('T1', '01', '东店仓'), ('T2', '02', '西店仓')");
        exec("insert into JBBrand (BrandNo, BrandCode, BrandName) values ('B1', 'B1', '百%牌'), ('B2', 'B2', 'O''Neil')");
        exec("insert into JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, AutoCode) values"
             " ('Y1', 'Y1', '饮料', '01'), ('Y2', 'Y2', '零食', '02')");
        exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BrandNo, GoodsTypeNo) values"
             " ('G1', 'G001', '可乐', 'B1', 'Y1'), ('G2', 'G002', '薯片', 'B2', 'Y2'), ('G3', 'G003', '果汁', 'B1', 'Y1')");
        exec("insert into QTShop (ShopNo, ShopCode, ShopName, StoreNo) values ('S1', '01', '一号店', 'T1'), ('S2', '02', '二号店', 'T2')");
        exec("insert into QTShopTem (ShopTemNo, ShopTemCode, ShopTemName, ShopNo) values ('M1', 'M01', '饮料柜', 'S1')");
        exec("insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, QTEmployeeFlag, ShopTemNo) values"
             " ('E1', 'E01', '导购甲', 1, 'M1')");
        exec("insert into QTCashier (CashierNo, CashierCode, CashierName, ShopNo) values ('K1', 'K01', '收银甲', 'S1')");
        exec("insert into QTCards (CardNo, CardsCode, HolderNAme, CardType, TotalSaleAmount, TotalSaleCount) values"
             " ('C1', 'V001', '王一', '储值卡', 250, 3), ('C2', 'V002', '王二', '普通会员卡', 0, 0)");
        exec("insert into QTSysSet (SetNo, PrintContent, PerJFAmount) values (1, '品名+数量+单价+金额', 10)");
        // receipts: the 2nd and 3rd of the month in two stores, one of last month
        receipt("R1", first.addDays(1), "T1", "S1", "V001", {{"G1", 2, 6}, {"G2", 1, 5}});
        receipt("R2", first.addDays(2), "T2", "S2", "", {{"G1", 1, 3}, {"G3", 4, 20}});
        receipt("R3", first.addDays(2), "T1", "S1", "", {{"G1", -1, -3}});
        receipt("R0", first.addDays(-3), "T1", "S1", "V001", {{"G1", 10, 30}});
        exec("insert into QTOnOverORder (OrderNo, ShopNo, CashierNo, OnTime, OverTime, GetAmount) values"
             " ('H1', 'S1', 'K1', ?, ?, 100), ('H2', 'S1', 'K1', ?, ?, 40)",
             {QDateTime(first.addDays(-1), QTime(20, 0)), QDateTime(first, QTime(6, 0)),
              QDateTime(first.addDays(-2), QTime(8, 0)), QDateTime(first.addDays(-2), QTime(20, 0))});
    }
    struct Line {
        const char *goods;
        int qty, amount;
    };
    void receipt(const char *no, const QDate &day, const char *store, const char *shop, const char *card,
                 std::initializer_list<Line> lines)
    {
        int total = 0;
        for (const Line &l : lines)
            total += l.amount;
        exec("insert into QTSaleORder (OrderNo, OrderDate, StoreNo, ShopNo, CashierNo, EmployeeNo, CardCode, Amount,"
             " RealAmount, AdjustAmount, CashAmount, TotalFlag) values (?, ?, ?, ?, 'K1', 'E1', ?, ?, ?, 0, ?, 0)",
             {QLatin1String(no), QDateTime(day, QTime(10, 0)), QLatin1String(store), QLatin1String(shop),
              QLatin1String(card), total, total, total});
        int serial = 0;
        for (const Line &l : lines)
            exec("insert into QTSaleORderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount, Discount, DisAmount)"
                 " values (?, ?, ?, ?, 1, ?, 100, 0)",
                 {QLatin1String(no), ++serial, QLatin1String(l.goods), l.qty, l.amount});
    }
    static qdb::Decimal sumOf(qdb::DataSet &ds, const QString &field)
    {
        qdb::Decimal s;
        for (int r = 0; r < ds.recordCount(); ++r)
            s += qdb::Decimal::fromVariant(ds.valueAt(r, ds.fieldIndex(field))).value_or(qdb::Decimal());
        return s;
    }
    static qdb::Decimal n(int v) { return qdb::Decimal::fromInteger(v); }
    QDate first;
};

TEST_F(RetailReportTest, GoodsSummaryDrillsToItsDetailWithTheCriteriaCarried)
{
    auto *total = open<TfrmRootReport>(QStringLiteral("frmQryQTXSGoodsTotal"));
    ASSERT_TRUE(total);
    // this month: 可乐 in two stores, 薯片, 果汁 (last month's receipt left out)
    EXPECT_EQ(total->dtsReport->recordCount(), 4);
    EXPECT_EQ(sumOf(*total->dtsReport, QStringLiteral("Amount")), n(31));
    total->findChild<QLineEdit *>(QStringLiteral("edtGoodsCode"))->setText(QStringLiteral("G001"));
    total->suiBtQueryClick();
    ASSERT_TRUE(total->dtsReport->locate(QStringLiteral("StoreName"), QStringLiteral("东店仓")));
    EXPECT_EQ(sumOf(*total->dtsReport, QStringLiteral("Quantity")), n(2));
    total->DrillDown(1);
    settle();
    auto *detail = qobject_cast<TfrmRootReport *>(FindOpenForm(QStringLiteral("frmQryQTXSGoodsDetail")));
    ASSERT_TRUE(detail);
    // the row's goods in its store this month: R1's sale and R3's return
    EXPECT_EQ(column(*detail->dtsReport, QStringLiteral("OrderNo")), (QStringList{"R1", "R3"}));
    EXPECT_EQ(detail->findChild<QLineEdit *>(QStringLiteral("edtGoodsCode"))->text(), QStringLiteral("G001"));
    for (const char *date : {"dtBeginDate", "dtEndDate"})
        EXPECT_EQ(detail->findChild<QWidget *>(QLatin1String(date))->property("text").toString(),
                  total->findChild<QWidget *>(QLatin1String(date))->property("text").toString());
    // a second drill replaces the detail
    ASSERT_TRUE(total->dtsReport->locate(QStringLiteral("StoreName"), QStringLiteral("西店仓")));
    total->DrillDown(1);
    settle();
    auto *second = qobject_cast<TfrmRootReport *>(FindOpenForm(QStringLiteral("frmQryQTXSGoodsDetail")));
    ASSERT_TRUE(second);
    EXPECT_EQ(column(*second->dtsReport, QStringLiteral("OrderNo")), QStringList{QStringLiteral("R2")});
    int details = 0;
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("frmQryQTXSGoodsDetail") && w->isVisible())
            ++details;
    EXPECT_EQ(details, 1);
    // the detail's row opens its receipt by number
    ASSERT_TRUE(second->dtsReport->locate(QStringLiteral("OrderNo"), QStringLiteral("R2")));
    EXPECT_EQ(second->definition().document.form, QStringLiteral("frmQTSaleOrder"));
    if (FormRegistry::global().contains(QStringLiteral("frmQTSaleOrder"))) {
        second->DrillDown(2);
        settle();
        QWidget *shown = FindOpenForm(QStringLiteral("frmQTSaleOrder"));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->findChild<QLineEdit *>(QStringLiteral("dbOrderNo"))->text(), QStringLiteral("R2"));
    }
}

TEST_F(RetailReportTest, PeriodsAndTheSummariesOfCashiersCounterGroupsCardsAndShops)
{
    auto *points = open<TfrmRootReport>(QStringLiteral("frmQryCardsTotal"));
    ASSERT_TRUE(points);
    // every card, no period: 250 at 10 an point
    EXPECT_EQ(points->dtsReport->recordCount(), 2);
    ASSERT_TRUE(points->dtsReport->locate(QStringLiteral("CardsCode"), QStringLiteral("V001")));
    EXPECT_EQ(points->dtsReport->fieldByName(QStringLiteral("PointTotal")).asDecimal(), qdb::Decimal::fromInteger(25));
    // withdrawals by the hand-over's time: H1 (handed over on the 1st), not H2
    auto *over = open<TfrmRootReport>(QStringLiteral("frmQryQTOverTotal"));
    ASSERT_TRUE(over);
    EXPECT_EQ(sumOf(*over->dtsReport, QStringLiteral("GetAmount")), n(100));
    struct Case {
        const char *report, *field;
        int sum, rows;
    };
    // the cashier sold in both shops; the card paid R1 (two lines)
    for (const Case &c : {Case{"frmQryQTXSCashierTotal", "Amount", 31, 2}, Case{"frmQryQTXSShopTemTotal", "Amount", 31, 1},
                          Case{"frmQryQTXSEmployeeTotal", "Quantity", 7, 1}, Case{"frmQryQTCardTotal", "Amount", 11, 1},
                          Case{"frmQryShopSaleT", "Amount", 31, 2}, Case{"frmQryQTXSCashierDetail", "Amount", 31, 3},
                          Case{"frmQryCardsDetail", "Amount", 11, 2}}) {
        SCOPED_TRACE(c.report);
        auto *r = open<TfrmRootReport>(QLatin1String(c.report));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->dtsReport->recordCount(), c.rows);
        EXPECT_EQ(sumOf(*r->dtsReport, QLatin1String(c.field)), n(c.sum));
    }
}

TEST_F(RetailReportTest, TheMonthlySummaryInBothLayouts)
{
    auto *m = open<TfrmQryHTSaleTotal>(QStringLiteral("frmQryHTSaleTotal"));
    ASSERT_TRUE(m);
    // opened "竖排" by store: a row a day, a column a store, the total last
    qdb::DataSet &ds = *m->dtsReport;
    EXPECT_EQ(ds.recordCount(), first.daysInMonth());
    ASSERT_EQ(ds.fieldCount(), 5);
    EXPECT_EQ(ds.field(1).name(), QStringLiteral("M"));
    EXPECT_EQ(ds.field(2).name(), QStringLiteral("东店仓金额"));
    EXPECT_EQ(ds.field(3).name(), QStringLiteral("西店仓金额"));
    EXPECT_EQ(ds.field(4).name(), QStringLiteral("合计金额"));
    EXPECT_EQ(sumOf(ds, QStringLiteral("合计金额")), n(31));
    EXPECT_EQ(m->lastValues().value(0).toString(), first.toString(QStringLiteral("yyyy-MM")) + QStringLiteral("-1"));
    EXPECT_EQ(m->dbgReport->footerText(0), QStringLiteral("合计"));
    EXPECT_TRUE(m->dbgReport->isColumnHidden(1));
    // the charts are made when "图形统计" shows them; an amount column
    // beyond the first (the total aside), so one more series
    EXPECT_EQ(m->dbChartLine, nullptr);
    m->NChartShowClick();
    ASSERT_NE(m->dbChartLine, nullptr);
    EXPECT_EQ(m->lslLegend, (QStringList{QStringLiteral("东店仓金额"), QStringLiteral("西店仓金额")}));
    EXPECT_EQ(m->dbChartLine->chart()->series().size(), 2);
    EXPECT_EQ(m->LineSeries1->count(), first.daysInMonth()); // every day of the month

    // by brand, its name typed with a quote and a percent sign: bound, matched as typed
    m->rbBrand->setChecked(true);
    m->findChild<QLineEdit *>(QStringLiteral("suiEdit1"))->setText(QStringLiteral("O'Neil"));
    m->suiBtQueryClick();
    ASSERT_EQ(ds.fieldCount(), 4);
    EXPECT_EQ(ds.field(2).name(), QStringLiteral("O’Neil金额"));
    EXPECT_EQ(sumOf(ds, QStringLiteral("合计金额")), n(5));
    m->findChild<QLineEdit *>(QStringLiteral("suiEdit1"))->setText(QStringLiteral("%"));
    m->suiBtQueryClick();
    EXPECT_EQ(ds.field(2).name(), QStringLiteral("百%牌金额"));
    EXPECT_EQ(sumOf(ds, QStringLiteral("合计金额")), n(26));

    // by goods "竖排" with no goods condition: refused, the grid kept
    m->findChild<QLineEdit *>(QStringLiteral("suiEdit1"))->clear();
    m->rbGoods->setChecked(true);
    messages.clear();
    m->suiBtQueryClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("选择商品竖排时必须输入商品相关查询条件,并尽可能输入准确查询条件！")});
    EXPECT_EQ(ds.field(2).name(), QStringLiteral("百%牌金额"));
    // by goods whose code holds "G00": three goods columns, three series
    m->findChild<QLineEdit *>(QStringLiteral("suiEdtOrderNo"))->setText(QStringLiteral("G00"));
    m->suiBtQueryClick();
    settle(); // the shown charts drawn once the query is done
    ASSERT_EQ(ds.fieldCount(), 6);
    EXPECT_EQ(m->lslLegend.size(), 3);
    EXPECT_EQ(m->dbChartLine->chart()->series().size(), 3);
    EXPECT_EQ(m->dbChartBar->chart()->series().size(), 3);
    EXPECT_EQ(m->dbCharPie->chart()->series().size(), 3);
    // "不显示0值": a zero point shows no mark
    auto *line = qobject_cast<QLineSeries *>(m->dbChartLine->chart()->series().constFirst());
    ASSERT_TRUE(line);
    ASSERT_EQ(line->at(0).y(), 0.0); // the 1st: nothing sold
    const rptchart::Charts &charts = rptchart::charts();
    EXPECT_EQ(charts.marks(line).value(0), QStringLiteral("0.00"));
    m->chkHideZero->setChecked(true);
    EXPECT_EQ(charts.marks(line).value(0), QString());
    EXPECT_EQ(charts.marks(line).size(), first.daysInMonth());
    m->chkHideZero->setChecked(false);
    EXPECT_EQ(charts.marks(line).value(0), QStringLiteral("0.00"));
    EXPECT_FALSE(m->suitbAdd->isVisibleTo(m)); // no advanced find
    // the 3-D rotation only where the display draws 3-D
    EXPECT_EQ(m->suiRkRLeft->isVisibleTo(m), TfrmRootQryChart::Can3D());
    retailShot(m, QStringLiteral("monthly_vertical.png"));

    // "横排": a row a goods, the days across, widths by the layout
    m->rbHorizontal->setChecked(true);
    m->findChild<QLineEdit *>(QStringLiteral("suiEdtOrderNo"))->clear();
    m->suiBtQueryClick();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.fieldCount(), 3 + first.daysInMonth() + 1);
    EXPECT_EQ(ds.field(0).name(), QStringLiteral("商品编号"));
    EXPECT_EQ(m->dbgReport->column(0).width, 90);
    EXPECT_EQ(m->dbgReport->column(1).width, 130);
    EXPECT_EQ(m->dbgReport->column(4).width, 40);
    EXPECT_EQ(m->dbgReport->column(4).caption, QStringLiteral("2日"));
    ASSERT_TRUE(ds.locate(QStringLiteral("商品编号"), QStringLiteral("G001")));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("D2")).asDecimal(), qdb::Decimal::fromInteger(6));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("D3")).asDecimal(), qdb::Decimal::fromInteger(0)); // 3 - 3
    EXPECT_EQ(ds.fieldByName(QStringLiteral("合计金额")).asDecimal(), qdb::Decimal::fromInteger(6));
    EXPECT_TRUE(m->lslLegend.isEmpty());
    retailShot(m, QStringLiteral("monthly_horizontal.png"));

    // no month: refused, the grid kept
    const QDate month = m->dtBeginDate->value();
    m->dtBeginDate->clearValue();
    messages.clear();
    m->suiBtQueryClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请选择月份！")});
    EXPECT_EQ(ds.recordCount(), 3);
    m->dtBeginDate->setValue(month);
    // printed as the grid, titled by the window when nothing narrows it
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("m.pdf"));
    ASSERT_TRUE(m->PrintToPdf(pdf));
    const QString text = readers::pdfText(pdf);
    for (const char *part : {"零售月销售汇总表", "G003", "果汁", "2日", "合计"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
}

} // namespace
