// The cost goods move at and the value the stores hold, as the posting
// procedures leave them and the stock reports' texts read them: an issue
// takes the cost of its audit, goods taken back fold the cost they carry in,
// a receipt into one store revalues the others, and the in/out summary ends on
// what each store holds. The figures are worked out by hand.
#include "tests/documents/framework/Bills.h"
#include "tests/documents/framework/StockValues.h"

using namespace fixture;
using namespace posting;
using qdb::Decimal;

namespace {

const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);

class CostTest : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        stockvalues::stockAsOpeningBills(c, QDateTime(kFrom, QTime(0, 0)));
    }

public:
    void stockCall(const char *table, const char *no, InOut io, bool cost, JX jx, Marks marks = Marks::Keep)
    {
        post.UpdateCKStock(QLatin1String(no), QLatin1String(table), io, cost, jx, marks, QStringLiteral("张三"));
    }

protected:
    QString text(const QString &sql) { return c.scalar(sql).toString(); }
    // The invariant over every store and each.
    void expectHeld()
    {
        for (const QString &store : {QString(), QStringLiteral("仓库S1"), QStringLiteral("仓库S2")})
            stockvalues::expectSummaryIsHeld(c, kFrom, kTo, store);
    }
};

// Every bill that takes goods out at their cost takes the cost of its audit:
// a receipt audited since the bill was typed (G1: 110 at 10, then 110 at 12
// make 11) is the cost its lines store, with their amount and the bill's
// total; the cost price itself does not move. Taken back, the lines keep that
// cost and the goods come back at it.
TEST_F(CostTest, AnIssueTakesTheCostOfItsAudit)
{
    const struct {
        const char *name, *table;
        std::function<void(qdb::Connection &)> bill; // B1 with G1 typed at 10
        std::function<void(CostTest &, bool post)> audit; // posts (true) or takes back
        const char *lines, *total; // CKPrice:CKAmount of its lines, the header's total column
    } cases[] = {
        {"delivery", "CKXSCheck",
         [](qdb::Connection &c) {
             tradeBill(c, "CKXSCheck", "B1", 1, {{"G1", 6, 15}});
             c.execute(QStringLiteral("update CKXSCheckDetail set CKPrice=10, CKAmount=60 where OrderNo='B1'"));
             c.execute(QStringLiteral("update CKXSCheck set CKAmount=60 where OrderNo='B1'"));
         },
         [](CostTest &t, bool p) { t.stockCall("CKXSCheck", "B1", p ? InOut::Out : InOut::In, false, JX::Sale); },
         "11.00000000:66.00", "CKAmount"},
        {"return from a client", "CKXSCheck",
         [](qdb::Connection &c) {
             tradeBill(c, "CKXSCheck", "B1", 2, {{"G1", 6, 15}});
             c.execute(QStringLiteral("update CKXSCheckDetail set CKPrice=10, CKAmount=60 where OrderNo='B1'"));
         },
         [](CostTest &t, bool p) { t.stockCall("CKXSCheck", "B1", p ? InOut::In : InOut::Out, false, JX::SaleReturn); },
         "11.00000000:66.00", "CKAmount"},
        {"other issue", "CKOtherInOut", [](qdb::Connection &c) { stockBill(c, "CKOtherInOut", "B1", {{"G1", 6, 10}}, 1); },
         [](CostTest &t, bool p) {
             t.stockCall("CKOtherInOut", "B1", p ? InOut::Out : InOut::In, false, JX::Stock,
                         p ? Marks::Audit : Marks::UnAudit);
         },
         "11.00000000:66.00", "CKAmount"},
        {"loss", "CKLose", [](qdb::Connection &c) { stockBill(c, "CKLose", "B1", {{"G1", 6, 10}}); },
         [](CostTest &t, bool p) {
             t.stockCall("CKLose", "B1", p ? InOut::Out : InOut::In, false, JX::Stock, p ? Marks::Audit : Marks::UnAudit);
         },
         "11.00000000:66.00", "CKAmount"},
        {"transfer", "CKMove", [](qdb::Connection &c) { stockBill(c, "CKMove", "B1", {{"G1", 6, 10}}); },
         [](CostTest &t, bool p) {
             const Marks m = p ? Marks::Audit : Marks::UnAudit;
             t.stockCall("CKMove", "B1", p ? InOut::Out : InOut::In, false, JX::MoveOut, m);
             t.stockCall("CKMove", "B1", p ? InOut::In : InOut::Out, false, JX::MoveIn, m);
         },
         "11.00000000:66.00", "CKAmount"},
        // counted 94 of 100, and G2 as the books have it: no movement
        {"stock-taking", "CKCheck", [](qdb::Connection &c) { stockBill(c, "CKCheck", "B1", {{"G1", 94, 10}, {"G2", 50, 10}}); },
         [](CostTest &t, bool p) {
             t.stockCall("CKCheck", "B1", p ? InOut::In : InOut::Out, false, JX::Stock, p ? Marks::Audit : Marks::UnAudit);
         },
         "11.00000000:-66.00 10.00000000:0.00", "Amount"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        resetFirm(c);
        stockvalues::stockAsOpeningBills(c, QDateTime(kFrom, QTime(0, 0)));
        k.bill(c);
        tradeBill(c, "CKJHCheck", "R1", 1, {{"G1", 110, 12}});
        stockCall("CKJHCheck", "R1", InOut::In, true, JX::Purchase);
        c.execute(QStringLiteral("update CKJHCheck set CheckFlag=1 where OrderNo='R1'"));
        ASSERT_EQ(cost(c, "G1"), 11);

        k.audit(*this, true);
        c.execute(QStringLiteral("update %1 set CheckFlag=1 where OrderNo='B1'").arg(QLatin1String(k.table)));
        const QString lines = QStringLiteral("select string_agg(CKPrice || ':' || CKAmount, ' ' order by SerialNo) "
                                             "from %1Detail where OrderNo='B1'")
                                  .arg(QLatin1String(k.table));
        EXPECT_EQ(text(lines), QLatin1String(k.lines));
        EXPECT_EQ(text(QStringLiteral("select %1 from %2 where OrderNo='B1'").arg(QLatin1String(k.total), QLatin1String(k.table))),
                  QLatin1String(k.name) == QLatin1String("stock-taking") ? QStringLiteral("-66.00") : QStringLiteral("66.00"));
        EXPECT_EQ(cost(c, "G1"), 11);
        expectHeld();
        // (a line counted as the books have it is no movement: no row of
        // 库存收发明细表 either)
        EXPECT_EQ(value(c, QStringLiteral("select count(distinct SerialNo) from V_CKMovement where OrderNo='B1'")), 1);
        const qdb::Result g2 = stockvalues::runReport(c, "SQLQryCKDetail",
                                                      {{QStringLiteral("BeginDate"), QDateTime(kFrom, QTime(0, 0))},
                                                       {QStringLiteral("EndDate"), QDateTime(kTo, QTime(0, 0))},
                                                       {QStringLiteral("GoodsCode"), QStringLiteral("G2")}});
        for (int i = 0; i < g2.rowCount(); ++i)
            EXPECT_NE(g2.value(i, g2.column(QStringLiteral("OrderNO"))).toString(), QStringLiteral("B1"));

        k.audit(*this, false);
        c.execute(QStringLiteral("update %1 set CheckFlag=0 where OrderNo='B1'").arg(QLatin1String(k.table)));
        EXPECT_EQ(text(lines), QLatin1String(k.lines));
        EXPECT_EQ(cost(c, "G1"), 11);
        expectHeld();
    }
}

// Goods that come back (a delivery un-audited or reversed in red) come back
// at the cost they went out at, folded in as a receipt is: receive 200 at 1.50
// and 100 at 1.40, deliver 50, return 20 to the supplier at 1.50, take the
// delivery back: the 280 held are worth 410.00, as the movements add up.
TEST_F(CostTest, GoodsComingBackFoldInTheCostTheyWentOutAt)
{
    for (const bool red : {true, false}) {
        SCOPED_TRACE(red ? "red reversal" : "un-audit");
        resetFirm(c);
        c.execute(QStringLiteral("delete from CKCurrStore where GoodsNo='G3'"));
        stockvalues::stockAsOpeningBills(c, QDateTime(kFrom, QTime(0, 0)));
        const auto audited = [&](const char *table, const char *no) {
            c.execute(QStringLiteral("update %1 set CheckFlag=1 where OrderNo='%2'").arg(QLatin1String(table), QLatin1String(no)));
        };
        tradeBill(c, "CKJHCheck", "R1", 1, {{"G3", 200, 1.5_dec}});
        stockCall("CKJHCheck", "R1", InOut::In, true, JX::Purchase);
        audited("CKJHCheck", "R1");
        tradeBill(c, "CKJHCheck", "R2", 1, {{"G3", 100, 1.4_dec}});
        stockCall("CKJHCheck", "R2", InOut::In, true, JX::Purchase);
        audited("CKJHCheck", "R2");
        EXPECT_EQ(cost(c, "G3"), 1.46666667_dec);
        tradeBill(c, "CKXSCheck", "D1", 1, {{"G3", 50, 3}});
        stockCall("CKXSCheck", "D1", InOut::Out, false, JX::Sale);
        audited("CKXSCheck", "D1");
        EXPECT_EQ(text(QStringLiteral("select CKPrice || ':' || CKAmount from CKXSCheckDetail where OrderNo='D1'")),
                  QStringLiteral("1.46666667:73.33"));
        tradeBill(c, "CKJHCheck", "R3", 2, {{"G3", 20, 1.5_dec}});
        stockCall("CKJHCheck", "R3", InOut::Out, true, JX::PurchaseReturn);
        audited("CKJHCheck", "R3");
        EXPECT_EQ(cost(c, "G3"), 1.46376812_dec);

        if (red) {
            // the red copy carries the delivery's cost, negated quantities
            c.execute(QStringLiteral("insert into CKXSCheck (OrderNo, OrderDate, ClientNo, StoreNo, InOutTypeNo, CheckFlag, "
                                     "RedFlag) select 'D1H', OrderDate, ClientNo, StoreNo, InOutTypeNo, 1, 1 from CKXSCheck "
                                     "where OrderNo='D1'"));
            c.execute(QStringLiteral("insert into CKXSCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Amount, "
                                     "CKPrice, CKAmount) select 'D1H', SerialNo, GoodsNo, -Quantity, Price, -Amount, CKPrice, "
                                     "-CKAmount from CKXSCheckDetail where OrderNo='D1'"));
            post.setStockBill({QStringLiteral("CKXSCheck"), QStringLiteral("D1H"), QDateTime(QDate(2026, 3, 2), QTime(10, 0))});
            auto lines = storedLines(c, QStringLiteral("select * from CKXSCheckDetail where OrderNo='D1H'"));
            post.PostLinesStock(*lines, QStringLiteral("S1"), InOut::Out, LineCost::Carried);
        } else {
            stockCall("CKXSCheck", "D1", InOut::In, false, JX::Sale);
            c.execute(QStringLiteral("update CKXSCheck set CheckFlag=0 where OrderNo='D1'"));
        }
        // (230 x 1.46376812 + 50 x 1.46666667) / 280 = 1.4642857182...
        EXPECT_EQ(cost(c, "G3"), 1.46428572_dec);
        EXPECT_EQ(value(c, QStringLiteral("select Amount from CKCurrStore where StoreNo='S1' and GoodsNo='G3'")), 410);
        const auto row = stockvalues::inOut(c, kFrom, kTo).at(QStringLiteral("G3"));
        EXPECT_EQ(row.endQty, 280);
        EXPECT_EQ(row.endAmount, 410);
        EXPECT_EQ(row.adjust, 0);
        expectHeld();
    }
}

// One cost over all stores: 110 G1 received at 12 into S1 (S1 100 and S2 10
// held at 10) make it 11, so the 10 in S2 are worth 10.00 more without moving
// and S1's stock the same less; every store's summary ends on what it holds,
// and over all stores the revaluations add up to nothing.
TEST_F(CostTest, AReceiptIntoOneStoreRevaluesTheOthers)
{
    tradeBill(c, "CKJHCheck", "R1", 1, {{"G1", 110, 12}});
    stockCall("CKJHCheck", "R1", InOut::In, true, JX::Purchase);
    c.execute(QStringLiteral("update CKJHCheck set CheckFlag=1 where OrderNo='R1'"));
    EXPECT_EQ(text(QStringLiteral("select string_agg(OrderKind || ' ' || OrderNo || ' ' || StoreNo || ' ' || Amount, ', ' "
                                  "order by StoreNo) from CKRevalue where GoodsNo='G1'")),
              QStringLiteral("ckjhcheck R1 S1 -10.00, ckjhcheck R1 S2 10.00"));
    EXPECT_EQ(stockvalues::inOut(c, kFrom, kTo, QStringLiteral("仓库S2")).at(QStringLiteral("G1")).endAmount, 110);
    EXPECT_EQ(stockvalues::inOut(c, kFrom, kTo, QStringLiteral("仓库S1")).at(QStringLiteral("G1")).endAmount, 2310);
    EXPECT_EQ(stockvalues::inOut(c, kFrom, kTo).at(QStringLiteral("G1")).adjust, 0);
    expectHeld();
    // taken back: the revaluation goes with it
    stockCall("CKJHCheck", "R1", InOut::Out, true, JX::Purchase);
    c.execute(QStringLiteral("update CKJHCheck set CheckFlag=0 where OrderNo='R1'"));
    EXPECT_EQ(value(c, QStringLiteral("select sum(Amount) from CKRevalue where StoreNo='S2'")), 0);
    expectHeld();
}

// The reset posts the opening stock again from its bills (the stock and the
// revaluations emptied first): 10 G3 opened in S2 at 16 beside S1's 20 at 10
// make it 12 again, and S1's stock is revalued for that bill as its audit did,
// so that each store's summary ends on what it holds.
TEST_F(CostTest, TheOpeningStockPostedAgainRevaluesTheOtherStores)
{
    stockBill(c, "CKInitStore", "QX", {{"G3", 10, 16}});
    c.execute(QStringLiteral("update CKInitStore set StoreNo='S2', OrderDate='2026-01-01' where OrderNo='QX'"));
    stockCall("CKInitStore", "QX", InOut::In, true, JX::Stock, Marks::Audit);
    const QString revalued = QStringLiteral("select string_agg(OrderNo || ' ' || StoreNo || ' ' || Amount, ', ' "
                                            "order by StoreNo) from CKRevalue where GoodsNo='G3'");
    EXPECT_EQ(text(revalued), QStringLiteral("QX S1 40.00, QX S2 -40.00"));
    expectHeld();

    c.executeBatch(QStringLiteral("delete from CKRevalue; delete from CKCurrStore; update JBGoods set CostPrice=0;"
                                  "select P_RepostOpeningStock()"));
    EXPECT_EQ(cost(c, "G3"), 12);
    EXPECT_EQ(text(revalued), QStringLiteral("QX S1 40.00, QX S2 -40.00"));
    expectHeld();
}

// A bill's revaluations over all stores are rows of one date, bill and type, a
// row a store: 100 G1 received into S1 at 0.02 on the last day of November
// (S1 100 and S2 10 held at 10) revalue S1 by +47.52 and S2 by −47.52. The
// movement detail shows the stock after every row, with no goods named (beside
// a goods whose code sorts otherwise than its number) and with G1 named, over
// all stores and of one; each goods' last row of November is December's
// opening row and the summary's end of November and beginning of December:
// G1 over all stores 210 worth 1,102.00.
TEST_F(CostTest, EveryRowOfTheDetailShowsTheStockAfterIt)
{
    insert(c, "JBGoods", {{"GoodsNo", QStringLiteral("G9")}, {"GoodsCode", QStringLiteral("A01")},
                          {"GoodsName", QStringLiteral("礼盒")}, {"CostPrice", 10}, {"StoreFlag", 0}});
    stockBill(c, "CKInitStore", "QZ", {{"G9", 5, 10}});
    c.execute(QStringLiteral("update CKInitStore set StoreNo='S2', OrderDate=$1 where OrderNo='QZ'"),
              {QDateTime(kFrom, QTime(0, 0))});
    stockCall("CKInitStore", "QZ", InOut::In, true, JX::Stock, Marks::Audit);
    tradeBill(c, "CKJHCheck", "R1", 1, {{"G1", 100, 0.02_dec}});
    c.execute(QStringLiteral("update CKJHCheck set OrderDate='2026-11-30 10:00' where OrderNo='R1'"));
    stockCall("CKJHCheck", "R1", InOut::In, true, JX::Purchase);
    c.execute(QStringLiteral("update CKJHCheck set CheckFlag=1 where OrderNo='R1'"));
    ASSERT_EQ(text(QStringLiteral("select string_agg(StoreNo || ' ' || Amount, ', ' order by StoreNo) from CKRevalue "
                                  "where OrderNo='R1'")),
              QStringLiteral("S1 47.52, S2 -47.52"));
    const QDate nov(2026, 11, 1), novEnd(2026, 11, 30), dec(2026, 12, 1), decEnd(2026, 12, 31);
    const struct {
        const char *goods, *store;
        size_t listed; // goods
    } cases[] = {{"", "", 4}, {"G1", "", 1}, {"", "仓库S2", 3}, {"G1", "仓库S1", 1}};
    for (const auto &k : cases) {
        const QString goods = QString::fromUtf8(k.goods), store = QString::fromUtf8(k.store);
        SCOPED_TRACE(QStringLiteral("goods '%1', store '%2'").arg(goods, store).toStdString());
        const auto november = stockvalues::detail(c, goods, nov, novEnd, store);
        const auto december = stockvalues::detail(c, goods, dec, decEnd, store);
        const auto novSummary = stockvalues::inOut(c, nov, novEnd, store);
        const auto decSummary = stockvalues::inOut(c, dec, decEnd, store);
        EXPECT_EQ(november.size(), k.listed);
        for (const auto &[code, e] : november) {
            SCOPED_TRACE(code.toStdString());
            const QString no = text(QStringLiteral("select GoodsNo from JBGoods where GoodsCode='%1'").arg(code));
            EXPECT_EQ(december.at(code).openQty, e.qty);
            EXPECT_EQ(december.at(code).openAmount, e.amount);
            EXPECT_EQ(novSummary.at(no).endQty, e.qty);
            EXPECT_EQ(novSummary.at(no).endAmount, e.amount);
            EXPECT_EQ(decSummary.at(no).beginQty, e.qty);
            EXPECT_EQ(decSummary.at(no).beginAmount, e.amount);
        }
        if (store.isEmpty()) {
            EXPECT_EQ(november.at(QStringLiteral("G1")).qty, 210);
            EXPECT_EQ(november.at(QStringLiteral("G1")).amount, 1102);
        }
    }
    expectHeld();
}

} // namespace
