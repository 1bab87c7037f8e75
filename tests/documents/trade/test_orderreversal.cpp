// An order that moved goods at their cost (a sales order delivering 10 G1, a
// sales return order taking 10 G1 back, in settle mode 1 or 3), audited, then
// a purchase receipt that moves the cost up or down, then the order reversed
// in red, all through the windows: the red delivery (return) carries the cost
// the generated one went out (came in) at, so the pair nets to nothing in
// 仓库出入库汇总表, 销售月报表 and 销售毛利明细表, and the cost price is the one
// the purchase alone would have left.
#include "documents/trade/SaleOrder.h"
#include "documents/trade/SaleReturnOrder.h"
#include "tests/documents/framework/Bills.h"
#include "tests/documents/framework/StockValues.h"
#include "tests/documents/trade/SalesFixture.h"

namespace {

using qdb::Decimal;

const QDate kFrom(2000, 1, 1), kTo(2099, 12, 31);

struct Case {
    const char *name;
    bool returnOrder;
    int mode;
    // the receipt between the audit and the reversal: figures for which the
    // average divides exactly (G1: 110 held at 10)
    const char *buyQty, *buyPrice;
    const char *costBetween, *costAfter; // after the receipt; after the reversal (the receipt's alone)
};

class OrderReversalTest : public SalesTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        stockvalues::stockAsOpeningBills(db(), QDateTime(kFrom, QTime(0, 0)));
        // the order a return order is made out against: 10 G1 delivered at 15
        insert("XSOrder", {{"OrderNo", QStringLiteral("XD1")}, {"OrderDate", QDateTime::currentDateTime()},
                           {"ClientNo", QStringLiteral("C1")}, {"StoreNo", QStringLiteral("S1")}, {"CheckFlag", 1}});
        insert("XSOrderDetail", {{"OrderNo", QStringLiteral("XD1")}, {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G1")},
                                 {"Unit", QStringLiteral("个")}, {"UnitRate", 1}, {"Quantity", 10}, {"OrigPrice", 15},
                                 {"Price", 15}, {"DisCount", 100}, {"TaxRate", 0}, {"OutStoreQty", 10}, {"ReturnQty", 0}});
    }

    // A sales order of 10 G1 at 15 for C1 from S1, saved, in the case's mode.
    TfrmRootOrder *savedOrder(int mode)
    {
        return open<TfrmSaleOrder>(savedSalesOrder({{"G1", 10}}, mode));
    }
    // A sales return order of XD1's 10 G1, filled through "订单号", settled by its box.
    TfrmRootOrder *savedReturn(int mode)
    {
        auto *f = open<TfrmSaleReturnOrder>();
        f->bAdd->trigger();
        type(child(f, "suidbClient"), QStringLiteral("0001"));
        chooseIn("frmSelectSOrder", QStringLiteral("XD1"));
        child<QPushButton>(f, "bt")->click();
        child<QCheckBox>(f, mode == 1 ? "chkSelectStore" : "chkSelectPayNStore")->click();
        if (mode == 3)
            type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        f->bSave->trigger();
        return f;
    }

    // The sales columns of 仓库出入库汇总表 for G1 over every store, each
    // store's summary held besides.
    static QString summary()
    {
        const qdb::Result r = stockvalues::runReport(db(), "SQLQryCKTotal",
                                                     {{QStringLiteral("BeginDate"), QDateTime(kFrom, QTime(0, 0))},
                                                      {QStringLiteral("EndDate"), QDateTime(kTo, QTime(0, 0))},
                                                      {QStringLiteral("ShowExecute"), QStringLiteral("0")}});
        for (const QString &store : {QString(), QStringLiteral("仓库S1"), QStringLiteral("仓库S2")})
            stockvalues::expectSummaryIsHeld(db(), kFrom, kTo, store);
        for (int i = 0; i < r.rowCount(); ++i)
            if (r.value(i, r.column(QStringLiteral("GoodsNo"))).toString() == QLatin1String("G1"))
                return r.value(i, r.column(QStringLiteral("TSaleQuantity"))).toString() + QLatin1Char('/') +
                       r.value(i, r.column(QStringLiteral("TSaleAmount"))).toString();
        return QString();
    }
    // 销售月报表 for G1 in this month: sold, returned and the real sale, each
    // quantity / cost.
    static QString monthly()
    {
        const qdb::Result r = stockvalues::runReport(db(), "SQLQryCKXSMonthTotal",
                                                     {{QStringLiteral("MonthDate"), QDateTime::currentDateTime()},
                                                      {QStringLiteral("GoodsCode"), QStringLiteral("G1")}});
        QStringList out;
        for (const char *c : {"SaleQuantity", "SaleCKAmount", "SaleReQuantity", "SaleReCKAmount", "RealSaleQuantity",
                              "RealSaleCKAmount"})
            out << (r.rowCount() ? r.value(0, r.column(QLatin1String(c))).toString() : QString());
        return out.join(QLatin1Char('/'));
    }
    // 销售毛利明细表's G1 lines added up: quantity, amount, cost, profit.
    static QString margins()
    {
        const QString sql = text("select DataSql from XTSqlData where DataNo='SQLQryXSMLDetail'");
        return text(QStringLiteral("select sum(Quantity)::t_qty || '/' || sum(Amount) || '/' || sum(CKAmount) || '/' || "
                                   "sum(ProfitAmount) from (") +
                    QString(sql).replace(QStringLiteral("%s"), QStringLiteral("g.GoodsNo='G1'")) + QStringLiteral(") m"));
    }
};

TEST_P(OrderReversalTest, TheRedPairNetsToNothing)
{
    const Case &k = GetParam();
    TfrmRootOrder *f = k.returnOrder ? savedReturn(k.mode) : savedOrder(k.mode);
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString no = f->dbOrderNo->text();
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const char *table = k.returnOrder ? "XSReOrder" : "XSOrder";
    const QString goods = link(table, no, "CKXSCheckOrderNo");
    ASSERT_FALSE(goods.isEmpty());
    const QString lineCost = QStringLiteral("select string_agg(Quantity || ':' || CKPrice || ':' || CKAmount, ' ') || '/' || "
                                            "(select CKAmount from CKXSCheck where OrderNo=$1) from CKXSCheckDetail "
                                            "where OrderNo=$1");
    EXPECT_EQ(text(lineCost, {goods}), QStringLiteral("10.0000:10.00000000:100.00/100.00"));

    // the cost moves before the reversal
    fixture::tradeBill(db(), "CKJHCheck", "R9", 1,
                       {{"G1", Decimal::fromString(QLatin1String(k.buyQty)).value(),
                         Decimal::fromString(QLatin1String(k.buyPrice)).value()}});
    posting::Postings p(db(), false, QStringLiteral("张三"));
    p.UpdateCKStock(QStringLiteral("R9"), QStringLiteral("CKJHCheck"), posting::InOut::In, true, posting::JX::Purchase,
                    posting::Marks::Keep, {});
    p.UpdateJHPay(QStringLiteral("R9"), {0, 0, 0, 1, 0}, QStringLiteral("张三"));
    ASSERT_EQ(text("select CostPrice from JBGoods where GoodsNo='G1'"), QLatin1String(k.costBetween));

    f->bRed->trigger();
    ASSERT_EQ(messages, QStringList{QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")});
    const QString red = f->dbOrderNo->text();
    const QString redGoods = text("select OrderNo from CKXSCheck where BillOrderNo=$1", {red});
    ASSERT_FALSE(redGoods.isEmpty());
    EXPECT_EQ(text(lineCost, {redGoods}), QStringLiteral("-10.0000:10.00000000:-100.00/-100.00"));
    EXPECT_EQ(text("select CostPrice from JBGoods where GoodsNo='G1'"), QLatin1String(k.costAfter));
    EXPECT_EQ(summary(), QStringLiteral("0.0000/0.00"));
    EXPECT_EQ(monthly(), QStringLiteral("0.0000/0.00/0.0000/0.00/0.0000/0.00"));
    EXPECT_EQ(margins(), QStringLiteral("0.0000/0.00/0.00/0.00"));
    delete f;
}

// Delivered (10 out of 110, S 100) or returned (10 in, S 120) at 10; the
// receipt then makes it 11 or 9.
INSTANTIATE_TEST_SUITE_P(
    Orders, OrderReversalTest,
    ::testing::Values(Case{"SalesOrderCostRisen", false, 3, "100", "12", "11.00000000", "10.95238095"},
                      Case{"SalesOrderCostFallen", false, 1, "100", "8", "9.00000000", "9.04761905"},
                      Case{"ReturnOrderCostRisen", true, 1, "80", "12.5", "11.00000000", "11.05263158"},
                      Case{"ReturnOrderCostFallen", true, 3, "80", "7.5", "9.00000000", "8.94736842"}),
    [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

} // namespace
