// The cost price adjustment and the recalculation of costs: the prices they
// set reach every store row, the goods, and every stored delivery and retail
// line with its cost amount; the un-audit gives back the prices recorded on
// the lines; the recalculation counts audited receipts and opening stock only
// and never stores a negative cost price.
#include "documents/stock/AdjCostPrice.h"
#include "documents/stock/CKAdjPrice.h"
#include "tests/documents/framework/Workstation.h"
#include "tests/documents/stock/StockFixture.h"

#include <QPushButton>

namespace {

using stockfix::goodsBill;

class CostTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // an audited delivery of 5 G1 and 10 G2, and a retail sale of 2 G1, all at cost 10
        goodsBill("CKXSCheck", "X1", {{"OrderNo", "X1"}, {"StoreNo", "S1"}}, {{"G1", 5}, {"G2", 10}});
        exec("update CKXSCheck set CheckFlag=1, CKAmount=150 where OrderNo='X1'");
        goodsBill("QTSaleORder", "Q1", {{"OrderNo", "Q1"}, {"TotalFlag", 1}}, {{"G1", 2}});
    }
    // The costs the sales carry: each line's cost price and amount, and the delivery's.
    static QString sales()
    {
        return text("select string_agg(OrderNo || ':' || GoodsNo || '=' || CKPrice::numeric(18,8) || '/' || CKAmount, ' ' "
                    "order by OrderNo, GoodsNo) from (select OrderNo, GoodsNo, CKPrice, CKAmount from CKXSCheckDetail "
                    "union all select OrderNo, GoodsNo, CKPrice, CKAmount from QTSaleORderDetail) s") +
               QStringLiteral(" X1=") + text("select CKAmount from CKXSCheck where OrderNo='X1'");
    }
    // Each store row of G1 and G4: its cost price and value.
    static QString storeRows()
    {
        return text("select coalesce(string_agg(StoreNo || ':' || GoodsNo || '=' || CostPrice::numeric(18,8) || '/' || Amount, "
                    "' ' order by StoreNo, GoodsNo), '') from CKCurrStore where GoodsNo in ('G1','G4')");
    }
    static QString cost(const char *goods)
    {
        return text("select CostPrice::numeric(18,8) from JBGoods where GoodsNo=$1", {QLatin1String(goods)});
    }
};

TEST_F(CostTest, AnAdjustmentFromEntryToUnAudit)
{
    auto *f = open<TfrmCKAdjPrice>();
    EXPECT_FALSE(f->N16->isVisible());
    f->bAdd->trigger();
    // a line: the goods' cost and its stock over every store; no difference yet
    setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
    qdb::DataSet &d = *f->dtsDetail;
    const auto line = [&](int r) -> QString {
        const auto v = [&](const char *n) -> QString { return d.valueAt(r, d.fieldIndex(QLatin1String(n))).toString(); };
        return v("CKOPrice") + QLatin1Char('/') + v("CkNPrice") + QLatin1Char('/') + v("Price") + QLatin1Char('/') +
               v("Quantity") + QLatin1Char('/') + v("Amount");
    };
    EXPECT_EQ(line(0), QStringLiteral("10.00000000/10.00000000/0.00000000/110.0000/0.00"));
    // the difference sets the new price, the new price the difference
    setCell(f, 0, "Price", 2);
    EXPECT_EQ(line(0), QStringLiteral("10.00000000/12.00000000/2.00000000/110.0000/220.00"));
    setCell(f, 0, "CkNPrice", 9);
    EXPECT_EQ(line(0), QStringLiteral("10.00000000/9.00000000/-1.00000000/110.0000/-110.00"));
    setCell(f, 0, "CkNPrice", 12);
    // a goods held nowhere is adjusted too
    setCell(f, 1, "GoodsCode", QStringLiteral("G4"));
    setCell(f, 1, "CkNPrice", 7);
    EXPECT_EQ(line(1), QStringLiteral("10.00000000/7.00000000/-3.00000000/0.0000/0.00"));
    f->bSave->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(text("select Amount from CKAdjustPc where OrderNo=$1", {no}), QStringLiteral("220.00"));

    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(storeRows(), QStringLiteral("S1:G1=12.00000000/1200.00 S2:G1=12.00000000/120.00"));
    EXPECT_EQ(cost("G1"), QStringLiteral("12.00000000"));
    EXPECT_EQ(cost("G4"), QStringLiteral("7.00000000"));
    EXPECT_EQ(sales(), QStringLiteral("Q1:G1=12.00000000/24.00 X1:G1=12.00000000/60.00 X1:G2=10.00000000/100.00 X1=160.00"));

    // the cost changed since (a receipt, say): the un-audit gives back the
    // prices the lines recorded
    exec("update JBGoods set CostPrice=15 where GoodsNo='G1'; update CKCurrStore set CostPrice=15 where GoodsNo='G1'");
    f->bUnCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(storeRows(), QStringLiteral("S1:G1=10.00000000/1000.00 S2:G1=10.00000000/100.00"));
    EXPECT_EQ(cost("G1"), QStringLiteral("10.00000000"));
    EXPECT_EQ(cost("G4"), QStringLiteral("10.00000000"));
    EXPECT_EQ(sales(), QStringLiteral("Q1:G1=10.00000000/20.00 X1:G1=10.00000000/50.00 X1:G2=10.00000000/100.00 X1=150.00"));
    delete f;
}

// A receipt of the same goods audited at another workstation meanwhile: the
// adjustment waits for it and then sets its price; neither fails.
TEST_F(CostTest, AnAdjustmentBesideAReceiptOfTheSameGoods)
{
    goodsBill("CKJHCheck", "R9", {{"OrderNo", "R9"}, {"SupplierNo", "P1"}, {"StoreNo", "S1"}, {"InOutTypeNo", 1}},
              {{"G1", 10, 20}});
    exec("insert into CKAdjustPcDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKOPrice, CkNPrice, Price, Amount) "
         "values ('T1', 1, 'G1', 110, 10, 12, 2, 220)");
    fixture::insert(db(), "CKAdjustPc", {{"OrderNo", "T1"}, {"Amount", 220}, {"CheckFlag", 0}, {"CheckMan", ""}});
    auto *f = open<TfrmCKAdjPrice>(QStringLiteral("T1"));
    std::atomic<bool> holds{false};
    fixture::Workstation other([&](qdb::Connection &c) {
        qdb::inTransaction(c, [&] {
            posting::Postings p(c, false, QStringLiteral("李四"));
            p.LockBill(QStringLiteral("CKJHCheck"), QStringLiteral("R9"));
            p.LockGoods({QStringLiteral("G1")});
            holds = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            p.UpdateCKStock(QStringLiteral("R9"), QStringLiteral("CKJHCheck"), posting::InOut::In, true,
                            posting::JX::Purchase, posting::Marks::Audit, QStringLiteral("李四"));
        });
    });
    while (!holds && !other.done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f->bCheck->trigger();
    other.join();
    EXPECT_TRUE(other.error.isEmpty()) << other.error.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(text("select Quantity::numeric(18,0) from CKCurrStore where StoreNo='S1' and GoodsNo='G1'"),
              QStringLiteral("110"));
    EXPECT_EQ(storeRows(), QStringLiteral("S1:G1=12.00000000/1320.00 S2:G1=12.00000000/120.00"));
    EXPECT_EQ(cost("G1"), QStringLiteral("12.00000000"));
    delete f;
}

TEST_F(CostTest, TheRecalculationCountsAuditedReceiptsAndOpeningStock)
{
    // audited: a receipt of 10 G1 for 200, opening stock of 30 for 300, a
    // return to the supplier of 10 for 100 (counted negative); not audited: a
    // receipt of 100 for 1000
    goodsBill("CKJHCheck", "R1", {{"OrderNo", "R1"}, {"SupplierNo", "P1"}, {"StoreNo", "S1"}, {"InOutTypeNo", 1}},
              {{"G1", 10, 20}});
    goodsBill("CKInitStore", "I1", {{"OrderNo", "I1"}, {"StoreNo", "S1"}}, {{"G1", 30}});
    goodsBill("CKJHCheck", "R2", {{"OrderNo", "R2"}, {"SupplierNo", "P1"}, {"StoreNo", "S1"}, {"InOutTypeNo", 2}},
              {{"G1", 10}});
    goodsBill("CKJHCheck", "R3", {{"OrderNo", "R3"}, {"SupplierNo", "P1"}, {"StoreNo", "S1"}, {"InOutTypeNo", 1}},
              {{"G1", 100}});
    exec("update CKJHCheckDetail set BuyAmount=CKAmount");
    exec("update CKJHCheck set CheckFlag=1 where OrderNo in ('R1','R2')");
    exec("update CKInitStore set CheckFlag=1");
    const auto before = state();
    auto *d = new TfrmAdjCostPrice(host.get());

    // an operator is refused; the administrator is asked, and No runs nothing
    loginAs(QStringLiteral("002"), QStringLiteral("op"), QStringLiteral("操作员"));
    EXPECT_FALSE(d->suiButton1Click());
    EXPECT_EQ(messages, QStringList{QStringLiteral("对不起，只有系统管理员才拥有此权限！")});
    loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
    messages.clear();
    answer = MsgResult::No;
    EXPECT_FALSE(d->suiButton1Click());
    EXPECT_EQ(messages, QStringList{QStringLiteral("重算成本后将更新为最新成本，旧成本将无法恢复！是否需要重算？")});
    EXPECT_EQ(changes(before, state()), QStringList());

    // (200 + 300 − 100) / 30
    answer = MsgResult::Yes;
    messages.clear();
    EXPECT_TRUE(d->suiButton1Click());
    EXPECT_EQ(messages.value(1), QStringLiteral("重算完成!"));
    EXPECT_EQ(storeRows(), QStringLiteral("S1:G1=13.33333333/1333.33 S2:G1=13.33333333/133.33"));
    EXPECT_EQ(cost("G1"), QStringLiteral("13.33333333"));
    EXPECT_EQ(changes(before, state()), (QStringList{QStringLiteral("G1.cost 10.00000000→13.33333333")}));
    EXPECT_EQ(sales(),
              QStringLiteral("Q1:G1=13.33333333/26.67 X1:G1=13.33333333/66.67 X1:G2=10.00000000/100.00 X1=166.67"));
    delete d;
}

// The recalculation applies the postings' rule: a result that would be
// negative keeps the cost price (and the values of the stock and the sales
// with it), whatever the receipts and returns sum to.
TEST_F(CostTest, TheRecalculationNeverStoresANegativeCostPrice)
{
    const struct {
        const char *what;
        int bought, boughtAt, returned, returnedAt;
        const char *rows; // G1's store rows afterwards
    } cases[] = {
        {"a negative average: 10 at 5, 9 back at 6", 10, 5, 9, 6, "S1:G1=10.00000000/1000.00 S2:G1=10.00000000/100.00"},
        {"more back than bought: 5 at 10, 8 back at 12", 5, 10, 8, 12, "S1:G1=10.00000000/1000.00 S2:G1=10.00000000/100.00"},
        {"a positive average: 10 at 20, 5 back at 20", 10, 20, 5, 20, "S1:G1=20.00000000/2000.00 S2:G1=20.00000000/200.00"},
        {"nothing left: 5 at 10, 5 back at 12 (0, as always)", 5, 10, 5, 12, "S1:G1=0.00000000/0.00 S2:G1=0.00000000/0.00"},
    };
    loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
    answer = MsgResult::Yes;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec("delete from CKJHCheckDetail; delete from CKJHCheck");
        exec("update JBGoods set CostPrice=10 where GoodsNo='G1'");
        exec("update CKCurrStore set CostPrice=10, Amount=Quantity*10 where GoodsNo='G1'");
        exec("update CKXSCheckDetail set CKPrice=10, CKAmount=Quantity*10");
        goodsBill("CKJHCheck", "R1", {{"OrderNo", "R1"}, {"SupplierNo", "P1"}, {"StoreNo", "S1"}, {"InOutTypeNo", 1}},
                  {{"G1", c.bought, c.boughtAt}});
        goodsBill("CKJHCheck", "R2", {{"OrderNo", "R2"}, {"SupplierNo", "P1"}, {"StoreNo", "S1"}, {"InOutTypeNo", 2}},
                  {{"G1", c.returned, c.returnedAt}});
        exec("update CKJHCheckDetail set BuyAmount=CKAmount");
        exec("update CKJHCheck set CheckFlag=1");
        TfrmAdjCostPrice d(host.get());
        messages.clear();
        EXPECT_TRUE(d.suiButton1Click());
        EXPECT_EQ(storeRows(), QString::fromUtf8(c.rows));
        EXPECT_EQ(cost("G1"), QString::fromUtf8(c.rows).section(QLatin1Char('='), 1, 1).section(QLatin1Char('/'), 0, 0));
        EXPECT_EQ(text("select min(CKPrice)::numeric(18,8)::text from CKXSCheckDetail where GoodsNo='G1'"), cost("G1"));
    }
}

} // namespace
