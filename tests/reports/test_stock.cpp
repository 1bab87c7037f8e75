// The stock reports checked against the books of the fixture firm: the in/out
// summary's End is its Begin plus what came in less what went out plus the
// revaluations, per goods and for each store or all; its End to today is the
// stock of CKCurrStore (the quantity and the value per goods and store, the
// value up to the rounding of amounts to the cent);
// the movement detail adds up to it row by row; the monthly report's month
// end is the in/out End; the alarms list what the simple desktop counts.
#include "tests/reports/FirmFixture.h"
#include "tests/documents/framework/StockValues.h"
#include "tests/support/Shots.h"

#include "platform/ui/DataControls.h"
#include "reports/stock/StockReports.h"
#include "documents/framework/Postings.h"
#include "shell/desk/MainDock.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <map>

namespace {

using qdb::Decimal;
using namespace qdb::literals;

const QStringList kQuantities{"BeginQuantity", "TBuyQuantity", "TNotBuyQuantity", "TSaleQuantity", "TNotSaleQuantity",
                              "EndQuantity"};
const QStringList kAmounts{"BeginAmount", "TBuyAmount", "TNotBuyAmount", "TSaleAmount", "TNotSaleAmount", "EndAmount"};

} // namespace

class StockTest : public FirmTest {
protected:
    // The in/out summary over a period, of one store (empty: all).
    TfrmQryCKTotal *inOut(const QDate &begin, const QDate &end, const QString &store = QString(), bool moved = false)
    {
        auto *r = open<TfrmQryCKTotal>(QStringLiteral("frmQryCKTotal"));
        r->DBBeginDateTime->setValue(begin);
        r->dtEndDate->setValue(end);
        control<QLineEdit>(r, "suiEdtStoreName")->setText(store);
        r->suiCheckBox1->setChecked(moved);
        r->suiBtQueryClick();
        EXPECT_TRUE(r->dtsReport->active());
        return r;
    }
    // Begin + in - out of a row (the quantities or the amounts, with their revaluations).
    static Decimal computedEnd(TfrmRootReport *r, int row, const QStringList &f)
    {
        return dec(r, row, f[0]) + dec(r, row, f[1]) + dec(r, row, f[2]) - dec(r, row, f[3]) - dec(r, row, f[4]) +
               (f == kAmounts ? dec(r, row, QStringLiteral("TAdjustAmount")) : Decimal());
    }
};

TEST_F(StockTest, TheInOutSummaryEndsOnTheStockOfEachStoreAndAll)
{
    for (const QString &store : {QString(), QStringLiteral("一号仓"), QStringLiteral("二号仓")}) {
        SCOPED_TRACE(store.toStdString());
        auto *r = inOut(QDate(2026, 3, 1), firm::Today(), store);
        const qdb::Result stock = db().query(
            QStringLiteral("select c.GoodsNo, sum(c.Quantity), sum(c.Amount) from CKCurrStore c join JBStore t on"
                           " t.StoreNo=c.StoreNo where ($1='' or t.StoreName=$1) group by c.GoodsNo order by c.GoodsNo"),
            {store});
        std::map<QString, std::pair<Decimal, Decimal>> books; // goods: quantity, value
        for (int i = 0; i < stock.rowCount(); ++i)
            books[stock.value(i, 0).toString()] = {Decimal::fromVariant(stock.value(i, 1)).value(),
                                                   Decimal::fromVariant(stock.value(i, 2)).value_or(Decimal())};
        QStringList listed;
        for (int i = 0; i < r->dtsReport->recordCount(); ++i) {
            const QString goods = r->dtsReport->valueAt(i, r->dtsReport->fieldIndex(QStringLiteral("GoodsNo"))).toString();
            SCOPED_TRACE(goods.toStdString());
            listed << goods;
            EXPECT_EQ(computedEnd(r, i, kQuantities), dec(r, i, QStringLiteral("EndQuantity")));
            EXPECT_EQ(computedEnd(r, i, kAmounts), dec(r, i, QStringLiteral("EndAmount")));
            EXPECT_EQ(dec(r, i, QStringLiteral("EndQuantity")), books[goods].first);
            // one average over all stores: with the revaluations, each store's
            // value too
            EXPECT_LE((dec(r, i, QStringLiteral("EndAmount")) - books[goods].second).abs(),
                      stockvalues::roundingAllowed(db(), goods, store));
        }
        // every goods held is listed
        for (const auto &[goods, held] : books)
            if (!held.first.isZero()) {
                EXPECT_TRUE(listed.contains(goods)) << goods.toStdString();
            }
        // the footer sums the rows
        for (const QString &f : kQuantities + kAmounts + QStringList{QStringLiteral("TAdjustAmount")}) {
            Decimal sum;
            for (int i = 0; i < r->dtsReport->recordCount(); ++i)
                sum += dec(r, i, f);
            EXPECT_EQ(footerValue(r, f), sum) << f.toStdString();
        }
        r->Close();
        settle();
    }
}

TEST_F(StockTest, FebruaryEndsWhereMarchBeginsAndTheCategoriesAreTheFirmsBills)
{
    auto *feb = inOut(QDate(2026, 2, 1), QDate(2026, 2, 28));
    auto *mar = inOut(QDate(2026, 3, 1), QDate(2026, 3, 31));
    const auto row = [](TfrmRootReport *r, const char *goods) {
        EXPECT_TRUE(r->dtsReport->locate(QStringLiteral("GoodsNo"), QLatin1String(goods)));
        return r->dtsReport->recNo();
    };
    for (const char *g : {"G1", "G2", "G3", "G4", "G6"}) {
        SCOPED_TRACE(g);
        EXPECT_EQ(dec(feb, row(feb, g), QStringLiteral("EndQuantity")), dec(mar, row(mar, g), QStringLiteral("BeginQuantity")));
        EXPECT_EQ(dec(feb, row(feb, g), QStringLiteral("EndAmount")), dec(mar, row(mar, g), QStringLiteral("BeginAmount")));
    }
    // G1 in March: bought 50 (R03), sold 40 (D03) less 5 back (D05), moved 10 between the stores,
    // 10 into gift boxes, 2 out of one, 5 issued and 1 returned to production, 1 short at the count
    const int g1 = row(mar, "G1");
    EXPECT_EQ(dec(mar, g1, QStringLiteral("TBuyQuantity")), 50_dec);
    EXPECT_EQ(dec(mar, g1, QStringLiteral("TSaleQuantity")), 35_dec);
    EXPECT_EQ(dec(mar, g1, QStringLiteral("TNotBuyQuantity")), 13_dec);  // 10 moved in, 2 dismantled, 1 returned
    EXPECT_EQ(dec(mar, g1, QStringLiteral("TNotSaleQuantity")), 26_dec); // 10 moved out, 10 assembled, 5 issued, 1 short
    EXPECT_EQ(dec(mar, g1, QStringLiteral("TBuyAmount")), 100_dec);
    // G2: the red copy nets its receipt out (10 in, 10 out as purchases)
    const int g2 = row(mar, "G2");
    EXPECT_EQ(dec(mar, g2, QStringLiteral("TBuyQuantity")), 0_dec);
    // G3: 10 bought, 5 returned to the supplier
    EXPECT_EQ(dec(mar, row(mar, "G3"), QStringLiteral("TBuyQuantity")), 5_dec);
}

TEST_F(StockTest, OnlyTheGoodsMovedInThePeriodWhenAsked)
{
    auto *all = inOut(QDate(2026, 3, 19), QDate(2026, 3, 20), QString(), false);
    EXPECT_EQ(all->boundValues().last().toString(), QStringLiteral("0"));
    EXPECT_EQ(all->dtsReport->recordCount(), 6);
    auto *moved = inOut(QDate(2026, 3, 19), QDate(2026, 3, 20), QString(), true);
    EXPECT_EQ(moved->boundValues().last().toString(), QStringLiteral("1"));
    EXPECT_EQ(column(*moved->dtsReport, QStringLiteral("GoodsNo")), QStringList{"G5"});
}

// The summary's row opens the movement detail on its goods, with the
// summary's dates and store; the detail's rows add up to the row.
TEST_F(StockTest, TheMovementDetailOfARowAddsUpToIt)
{
    auto *r = inOut(QDate(2026, 3, 1), firm::Today(), QStringLiteral("一号仓"));
    ASSERT_TRUE(r->dtsReport->locate(QStringLiteral("GoodsNo"), QStringLiteral("G1")));
    const int row = r->dtsReport->recNo();
    r->tbB->click();
    settle();
    auto *d = qobject_cast<TfrmQryCKDetail *>(FindOpenForm(QStringLiteral("frmQryCKDetail")));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->DBBeginDateTime->value(), QDate(2026, 3, 1));
    EXPECT_EQ(d->dtEndDate->value(), firm::Today());
    EXPECT_EQ(control<QLineEdit>(d, "suiEdtStoreName")->text(), QStringLiteral("一号仓"));
    EXPECT_EQ(control<QLineEdit>(d, "suiEdtGoodsCode")->text(), QStringLiteral("G1"));
    EXPECT_EQ(control<QLineEdit>(d, "suiEdtGoodsName")->text(), QStringLiteral("苏打饼"));
    qdb::DataSet &m = *d->dtsReport;
    ASSERT_GT(m.recordCount(), 2);
    EXPECT_EQ(m.valueAt(0, m.fieldIndex(QStringLiteral("Type"))).toString(), QStringLiteral("期初结存"));
    EXPECT_EQ(dec(d, 0, QStringLiteral("EndQuantity")), dec(r, row, QStringLiteral("BeginQuantity")));
    Decimal in, out, inAmount, outAmount;
    for (int i = 1; i < m.recordCount(); ++i) {
        in += dec(d, i, QStringLiteral("InQuantity"));
        out += dec(d, i, QStringLiteral("OutQuantity"));
        inAmount += dec(d, i, QStringLiteral("InAmount"));
        outAmount += dec(d, i, QStringLiteral("OutAmount"));
        // the stock after each movement
        EXPECT_EQ(dec(d, i, QStringLiteral("EndQuantity")),
                  dec(d, i - 1, QStringLiteral("EndQuantity")) + dec(d, i, QStringLiteral("InQuantity")) -
                      dec(d, i, QStringLiteral("OutQuantity")));
    }
    EXPECT_EQ(in - out, dec(r, row, QStringLiteral("EndQuantity")) - dec(r, row, QStringLiteral("BeginQuantity")));
    EXPECT_EQ(in, dec(r, row, QStringLiteral("TBuyQuantity")) + dec(r, row, QStringLiteral("TNotBuyQuantity")));
    EXPECT_EQ(inAmount - outAmount, dec(r, row, QStringLiteral("EndAmount")) - dec(r, row, QStringLiteral("BeginAmount")));
    EXPECT_EQ(dec(d, m.recordCount() - 1, QStringLiteral("EndQuantity")), dec(r, row, QStringLiteral("EndQuantity")));
    // the footer shows "合计" only, and the rows keep their order under a title click
    EXPECT_EQ(d->dbgReport->footerText(d->dbgReport->columnByField(QStringLiteral("OrderDate"))), QStringLiteral("合计"));
    const QStringList order = column(m, QStringLiteral("OrderNO"));
    d->dbgReport->titleClick(d->dbgReport->columnByField(QStringLiteral("OrderNO")));
    EXPECT_EQ(column(m, QStringLiteral("OrderNO")), order);
}

// A receipt of 10 G1 at 3.00 into 一号仓 on the firm's day, posted as the
// documents post it: G1 is held in both stores at 2, so the new cost revalues
// what 二号仓 holds. The firm keeps one price per goods for the other tests:
// the receipt, its revaluations and G1's cost and stock go again with the guard.
class ReceiptAtAnotherPrice {
public:
    explicit ReceiptAtAnotherPrice(qdb::Connection &c) : m_c(c)
    {
        c.executeBatch(QStringLiteral(
            "create temp table keep_store as select * from CKCurrStore where GoodsNo='G1';"
            "create temp table keep_goods as select * from JBGoods where GoodsNo='G1';"
            "insert into CKJHCheck (OrderNo, OrderDate, SupplierNo, StoreNo, InOutTypeNo, Amount, CKAmount, CheckFlag)"
            " values ('R99', '2026-03-20 09:00', 'P1', 'S1', 1, 30, 30, 1);"
            "insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, BuyAmount, Amount, CKPrice, CKAmount)"
            " values ('R99', 1, 'G1', 10, 3, 30, 30, 3, 30)"));
        posting::Postings p(c, false, QStringLiteral("张三"));
        p.UpdateCKStock(QStringLiteral("R99"), QStringLiteral("CKJHCheck"), posting::InOut::In, true,
                        posting::JX::Purchase, posting::Marks::Keep, QString());
    }
    ~ReceiptAtAnotherPrice()
    {
        m_c.executeBatch(QStringLiteral(
            "delete from CKRevalue where OrderNo='R99';"
            "delete from CKJHCheckDetail where OrderNo='R99'; delete from CKJHCheck where OrderNo='R99';"
            "update CKCurrStore c set Quantity=k.Quantity, CostPrice=k.CostPrice, Amount=k.Amount"
            " from keep_store k where c.StoreNo=k.StoreNo and c.GoodsNo=k.GoodsNo;"
            "update JBGoods j set CostPrice=k.CostPrice, LastBuyPrice=k.LastBuyPrice, LastBuyDate=k.LastBuyDate"
            " from keep_goods k where j.GoodsNo=k.GoodsNo;"
            "drop table keep_store; drop table keep_goods"));
    }

private:
    qdb::Connection &m_c;
};

// A receipt into one store at another price revalues the stock the other
// store holds: filtered by that store, the summary shows it as 成本调整 and
// ends on what the store holds, the movement detail shows it as a row of the
// receipt (which it opens); over all stores the revaluations add up to
// nothing.
TEST_F(StockTest, AStoreShowsTheRevaluationOfItsStock)
{
    const ReceiptAtAnotherPrice receipt(db());
    for (const QString &store : {QString(), QStringLiteral("一号仓"), QStringLiteral("二号仓")})
        stockvalues::expectSummaryIsHeld(db(), QDate(2026, 1, 1), firm::Today(), store);
    auto *one = inOut(QDate(2026, 1, 1), firm::Today(), QStringLiteral("二号仓"));
    testshot::save(one, QStringLiteral("stock-inout-revaluation.png"));
    auto *all = inOut(QDate(2026, 1, 1), firm::Today());
    int row = -1;
    for (int i = 0; i < one->dtsReport->recordCount() && row < 0; ++i)
        if (!dec(one, i, QStringLiteral("TAdjustAmount")).isZero())
            row = i;
    ASSERT_GE(row, 0) << "no revaluation in the second store";
    const QString goods = column(*one->dtsReport, QStringLiteral("GoodsNo"))[row];
    ASSERT_TRUE(all->dtsReport->locate(QStringLiteral("GoodsNo"), goods));
    EXPECT_EQ(dec(all, all->dtsReport->recNo(), QStringLiteral("TAdjustAmount")), Decimal());
    EXPECT_EQ(footerValue(all, QStringLiteral("TAdjustAmount")), Decimal());

    one->dtsReport->setRecNo(row);
    one->tbB->click();
    settle();
    auto *d = qobject_cast<TfrmQryCKDetail *>(FindOpenForm(QStringLiteral("frmQryCKDetail")));
    ASSERT_NE(d, nullptr);
    qdb::DataSet &m = *d->dtsReport;
    Decimal revalued;
    int at = -1;
    for (int i = 0; i < m.recordCount(); ++i)
        if (m.valueAt(i, m.fieldIndex(QStringLiteral("Type"))).toString() == QStringLiteral("成本调整")) {
            revalued += dec(d, i, QStringLiteral("InAmount")) - dec(d, i, QStringLiteral("OutAmount"));
            EXPECT_TRUE(m.valueAt(i, m.fieldIndex(QStringLiteral("InQuantity"))).isNull());
            at = i;
        }
    EXPECT_EQ(revalued, dec(one, row, QStringLiteral("TAdjustAmount")));
    ASSERT_GE(at, 0);
    testshot::save(d, QStringLiteral("stock-detail-revaluation.png"));
    // the row opens the bill that revalued the stock
    m.setRecNo(at);
    const QString bill = m.valueAt(at, m.fieldIndex(QStringLiteral("OrderNO"))).toString();
    d->dbgReportDblClick();
    settle();
    QString form;
    for (const auto &[type, name] : TfrmRootReport::OrderForms())
        if (type == m.valueAt(at, m.fieldIndex(QStringLiteral("OrderType"))).toString())
            form = name;
    EXPECT_EQ(TfrmStubDoc::billOf(form), bill) << form.toStdString();
}

TEST_F(StockTest, TheMonthEndsAsTheInOutSummaryDoes)
{
    auto *month = open<TfrmQryCKXSMonthTotal>(QStringLiteral("frmQryCKXSMonthTotal"));
    EXPECT_EQ(month->DBBeginDateTime->value(), firm::Today()); // the server's month
    month->suiBtQueryClick();
    auto *io = inOut(QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_EQ(month->dtsReport->recordCount(), io->dtsReport->recordCount());
    for (int i = 0; i < month->dtsReport->recordCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dec(month, i, QStringLiteral("BeQuantity")), dec(io, i, QStringLiteral("BeginQuantity")));
        EXPECT_EQ(dec(month, i, QStringLiteral("BeAmount")), dec(io, i, QStringLiteral("BeginAmount")));
        EXPECT_EQ(dec(month, i, QStringLiteral("EnQuantity")), dec(io, i, QStringLiteral("EndQuantity")));
        EXPECT_EQ(dec(month, i, QStringLiteral("EnAmount")), dec(io, i, QStringLiteral("EndAmount")));
        EXPECT_EQ(dec(month, i, QStringLiteral("RealSaleQuantity")),
                  dec(month, i, QStringLiteral("SaleQuantity")) - dec(month, i, QStringLiteral("SaleReQuantity")));
        EXPECT_EQ(dec(month, i, QStringLiteral("RealSaleQuantity")), dec(io, i, QStringLiteral("TSaleQuantity")));
        EXPECT_EQ(dec(month, i, QStringLiteral("RealSaleCKAmount")), dec(io, i, QStringLiteral("TSaleAmount")));
    }
    // no month: told, the rows kept
    month->DBBeginDateTime->clearValue();
    messages.clear();
    const int rows = month->dtsReport->recordCount();
    month->suiBtQueryClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请选择月份！")});
    EXPECT_EQ(month->dtsReport->recordCount(), rows);
}

TEST_F(StockTest, TheCurrentStockOpensEmptyAndListsTheStockRows)
{
    auto *r = open(QStringLiteral("frmQryCKCurrStoreDetail"));
    EXPECT_EQ(r->dtsReport->recordCount(), 0);
    EXPECT_FALSE(r->bbtCC->isVisibleTo(r));
    r->suiBtQueryClick();
    EXPECT_EQ(r->dtsReport->recordCount(),
              scalar("select count(*) from CKCurrStore where Quantity<>0 or LoseQty<>0").toInt());
    EXPECT_EQ(footerValue(r, QStringLiteral("Quantity")), dec(QStringLiteral("select sum(Quantity) from CKCurrStore")));
    EXPECT_EQ(footerValue(r, QStringLiteral("Amount")), dec(QStringLiteral("select sum(Amount) from CKCurrStore")));
}

// The alarms per goods and store, and the goods the simple desktop counts.
TEST_F(StockTest, TheAlarmsListWhatTheDesktopCounts)
{
    const struct {
        const char *report;
        bool lack;
        const char *gap;
        QStringList rows; // goods@store
    } cases[] = {
        {"frmQryCKGoodsLack", true, "LackQuantity", {"G6@二号仓"}},
        {"frmQryCKOverTotal", false, "OverQuantity", {"G3@一号仓"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.report);
        auto *r = open(QLatin1String(c.report));
        QStringList rows;
        for (int i = 0; i < r->dtsReport->recordCount(); ++i) {
            rows << column(*r->dtsReport, QStringLiteral("GoodsNo"))[i] + QLatin1Char('@') +
                        column(*r->dtsReport, QStringLiteral("StoreName"))[i];
            const Decimal now = dec(r, i, QStringLiteral("NowQuantity")), gap = dec(r, i, QLatin1String(c.gap));
            EXPECT_EQ(c.lack ? dec(r, i, QStringLiteral("MinStorage")) - now : now - dec(r, i, QStringLiteral("MaxStorage")),
                      gap);
        }
        EXPECT_EQ(rows, c.rows);
        TfrmMainDock desk;
        QString key, caption;
        EXPECT_EQ(desk.CountStockAlarm(c.lack, key, caption), int(c.rows.size()));
    }
}
