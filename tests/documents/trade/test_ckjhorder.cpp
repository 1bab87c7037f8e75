// The purchase receipt and the return to the supplier through their window:
// filled from an order through the source button, settled at once with a
// partial payment, a write-off and the order's prepayment, audited, un-audited
// back to every row, reversed in red to nothing; and what they refuse.
#include "documents/trade/BuyOrder.h"
#include "documents/trade/CKJHOrder.h"
#include "shell/framework/SqlHelpers.h"
#include "tests/documents/framework/Bills.h"
#include "tests/documents/framework/Workstation.h"
#include "tests/documents/trade/TradeFixture.h"

#include <QComboBox>

namespace {

class ReceiptTest : public TradeTest {
protected:
    // A new receipt of the type's index filled from a source bill through the button.
    TfrmCKJHOrder *filledFrom(const char *finder, const QString &source, int typeIndex = 0)
    {
        TfrmCKJHOrder *f = open<TfrmCKJHOrder>();
        f->bAdd->trigger();
        f->suiCmbInStoreType->setCurrentIndex(typeIndex);
        chooseIn(finder, source);
        child<QPushButton>(f, "bt")->click();
        return f;
    }
};

TEST_F(ReceiptTest, AReceiptFromAnOrderSettledAtOnceNetsToNothingInRed)
{
    const QString order = auditedOrder("80");
    // 4 of the 10 G1 came with an earlier receipt
    exec("update JHOrderDetail set InStoreQty=4 where OrderNo=$1 and SerialNo=1", {order});
    const QString books0 = books();

    TfrmCKJHOrder *f = filledFrom("frmSelectBOrder", order);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("采购入库单"));
    EXPECT_EQ(lineValues(*f->dtsDetail, "Quantity").mid(0, 2), (QStringList{"6.0000", "8.0000"}));
    EXPECT_EQ(lineValues(*f->dtsDetail, "BuyAmount").mid(0, 2), (QStringList{"72.00", "240.00"}));
    EXPECT_EQ(lineValues(*f->dtsDetail, "RelatedOrderNo").mid(0, 2), (QStringList{order, order}));
    EXPECT_EQ(lineValues(*f->dtsDetail, "OrderSerialNo").mid(0, 2), (QStringList{"1", "2"}));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("SupplierName")).asString(), QStringLiteral("东方五金"));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("OrderPreAmt")).asString(), QStringLiteral("80"));
    EXPECT_TRUE(child<QLabel>(f, "lblOrderPr")->isVisible());
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("Memo")).asString(),
              QString(QStringLiteral("由进货订单《") + order + QStringLiteral("》生成")));

    // settled at once: 200 paid now, 12 written off, the prepayment of 80 taken
    child<QCheckBox>(f, "chkCollateMoney")->click();
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("PatchAmount")).asString(), QStringLiteral("232"));
    type(child(f, "suidbRePayType"), QStringLiteral("A1"));
    type(child(f, "suiThisPatchAmount"), QStringLiteral("200"));
    type(child(f, "suiDBAdjAmt"), QStringLiteral("12"));
    EXPECT_EQ(child(f, "lblThisPayAmount")->text(), QStringLiteral("292"));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(text("select InOutTypeNo || '/' || CollateType || '/' || Amount || '/' || CKAmount || '/' || OrderPreAmt "
                   "|| '/' || BillOrderNo from CKJHCheck where OrderNo=$1",
                   {no}),
              QString(QStringLiteral("1/1/312.00/312.00/80.00/") + order));

    // the prepayment goes to the first receipt of the order only
    {
        TfrmCKJHOrder *second = filledFrom("frmSelectBOrder", order);
        EXPECT_EQ(second->dtsMain->fieldByName(QStringLiteral("OrderPreAmt")).asString(), QStringLiteral("0"));
        EXPECT_FALSE(child<QLabel>(second, "lblOrderPr")->isVisible());
        delete second;
    }

    const QStringList rows0 = rows(QStringLiteral("CKJHCheck"), no);
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // stock in, payable 312 - 200 - 12 - 80, prepayment -80, account -200
    EXPECT_EQ(books0, QStringLiteral("100.00/50.00/100.00/130.00/920.00"));
    EXPECT_EQ(books(), QStringLiteral("106.00/58.00/120.00/50.00/720.00"));
    EXPECT_EQ(text("select CheckFlag || '/' || PayAmount || '/' || AdjustAmount from CKJHCheck where OrderNo=$1", {no}),
              QStringLiteral("1/280.00/12.00"));
    EXPECT_EQ(text("select string_agg(InStoreQty::text, ' ' order by SerialNo) || '/' || (select FinishFlag from JHOrder "
                   "where OrderNo=$1) from JHOrderDetail where OrderNo=$1",
                   {order}),
              QStringLiteral("10.0000 8.0000/1"));
    EXPECT_EQ(text("select LastBuyPrice from JBGoods where GoodsNo='G2'"), QStringLiteral("30.00000000"));
    const QString pay = text("select JHPayOrderNo from CKJHCheck where OrderNo=$1", {no});
    EXPECT_EQ(text("select p.Amount || '/' || p.TAdjustAmount || '/' || d.NowCollated || '/' || d.Adjust from JHPay p "
                   "join JHPayDetail d on d.OrderNo=p.OrderNo where p.OrderNo=$1",
                   {pay}),
              QStringLiteral("212.00/12.00/200.00/12.00"));

    // un-audited: every row back (its own settlement is no payment line that refuses)
    f->bUnCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows(QStringLiteral("CKJHCheck"), no), rows0);

    // audited again and reversed in red: the red settlement carries the
    // stored figures, the balances take the rest
    exec("update JHOrder set FinishFlag=0 where OrderNo=$1", {order});
    f->bCheck->trigger();
    const QString pay2 = text("select JHPayOrderNo from CKJHCheck where OrderNo=$1", {no});
    f->bRed->trigger();
    messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString red = f->dbOrderNo->text();
    ASSERT_NE(red, no);
    EXPECT_EQ(books(), books0);
    EXPECT_EQ(text("select p.Amount || '/' || p.TAdjustAmount || '/' || d.PayOrderNo || '/' || d.NowCollated || '/' || "
                   "d.Adjust || '/' || p.Memo from JHPay p join JHPayDetail d on d.OrderNo=p.OrderNo where p.BillOrderNo=$1",
                   {red}),
              QString(QStringLiteral("-212.00/-12.00/") + red + QStringLiteral("/-200.00/-12.00/由冲红进货入库单《") + red +
                      QStringLiteral("》进货收货的<结款>方式生成")));
    EXPECT_EQ(text("select HasRed from JHPay where OrderNo=$1", {pay2}), QStringLiteral("1"));
    EXPECT_EQ(text("select string_agg(InStoreQty::text, ' ' order by SerialNo) from JHOrderDetail where OrderNo=$1",
                   {order}),
              QStringLiteral("4.0000 0.0000"));
    delete f;
}

// A settled receipt whose settlement was reversed on its own: the red receipt
// writes no second red payment, the balances alone net.
TEST_F(ReceiptTest, ARedReceiptWhoseSettlementWasReversedMovesOnlyTheBalances)
{
    TfrmCKJHOrder *f = open<TfrmCKJHOrder>();
    f->bAdd->trigger();
    type(child(f, "suidbSupplier"), QStringLiteral("0001"));
    type(child(f, "suidbStoreName"), QStringLiteral("001"));
    setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
    setCell(f, 0, "Quantity", 5);
    child<QCheckBox>(f, "chkCollateMoney")->click();
    type(child(f, "suidbRePayType"), QStringLiteral("A1"));
    type(child(f, "suiThisPatchAmount"), QStringLiteral("50"));
    f->bSave->trigger();
    const QString books0 = books();
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(books(), QStringLiteral("105.00/50.00/110.00/50.00/950.00"));
    // the settlement reversed on its own, as its red payment posts it
    const QString pay = text("select JHPayOrderNo from CKJHCheck where OrderNo=$1", {f->dbOrderNo->text()});
    exec("update JHPay set HasRed=1 where OrderNo=$1", {pay});
    exec("update JBSupplier set NeedPay=NeedPay+50 where SupplierNo='P1'");
    exec("update JBAccountDetail set Amount=Amount+50 where AccSubjectNo='A1'");
    f->bRed->trigger();
    EXPECT_EQ(books(), books0);
    EXPECT_EQ(text("select count(*) from JHPay where BillOrderNo=$1", {f->dbOrderNo->text()}), QStringLiteral("0"));
    delete f;
}

TEST_F(ReceiptTest, WhatTheReceiptRefuses)
{
    const QString order = auditedOrder();
    // the receipt audited as its audit leaves it: the order's lines received
    const auto audited = [&](const QString &r) {
        exec("update CKJHCheck set CheckFlag=1 where OrderNo=$1", {r});
        exec("update JHOrderDetail set InStoreQty=Quantity where OrderNo=$1", {order});
    };
    const struct {
        const char *what;
        std::function<void(const QString &receipt)> meanwhile;
        bool unaudit;
        const char *refusal;
    } cases[] = {
        {"source finished", [&](const QString &) { exec("update JHOrder set FinishFlag=1 where OrderNo=$1", {order}); },
         false, "该单引用的进货订单已完成!，不能再入库！"},
        {"source stopped", [&](const QString &) { exec("update JHOrder set StopFlag=1 where OrderNo=$1", {order}); },
         false, "该单引用的进货订单已终止!，不能再入库！"},
        {"no type", [](const QString &r) { exec("update CKJHCheck set InOutTypeNo=3 where OrderNo=$1", {r}); }, false,
         "请选择入库类型"},
        {"settled by a payment",
         [&](const QString &r) {
             audited(r);
             fixture::generatedPay(db(), "JHPay", "FKX", 1, 100, r.toUtf8().constData());
         },
         true, "该单已发生付款单结款，不能反审核。"},
        {"generated by a goods-mode order",
         [&](const QString &r) {
             audited(r);
             exec("update JHOrder set SettleTypeFlag=1, CKJHCheckOrderNO=$2 where OrderNo=$1", {order, r});
         },
         true, "该单为订单自动生成，不允许反审核，请反审核对应单据！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec("update JHOrder set FinishFlag=0, StopFlag=0, SettleTypeFlag=0, CKJHCheckOrderNO=null where OrderNo=$1",
             {order});
        exec("update JHOrderDetail set InStoreQty=0 where OrderNo=$1", {order});
        TfrmCKJHOrder *f = filledFrom("frmSelectBOrder", order);
        f->bSave->trigger();
        const QString no = f->dbOrderNo->text();
        c.meanwhile(no);
        f->ShowOrder(no);
        const QStringList before = rows(QStringLiteral("CKJHCheck"), QString());
        messages.clear();
        (c.unaudit ? f->bUnCheck : f->bCheck)->trigger();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(rows(QStringLiteral("CKJHCheck"), QString()), before);
        messages.clear();
        // the source is chosen for a new bill only
        f->bEdit->trigger();
        child<QPushButton>(f, "bt")->click();
        if (f->intEdit == 2) {
            EXPECT_EQ(messages, QStringList{QStringLiteral("单据不是新增单据，不能选单号")});
        }
        messages.clear();
        delete f;
    }
}

// A receipt filled from an order relies on the order at its audit: the order
// un-audited (its prepayment given back), deleted or reversed in red after the
// receipt was filled refuses the audit, naming the order, and nothing posts.
TEST_F(ReceiptTest, AReceiptWhoseOrderIsNoLongerAuditedIsRefused)
{
    const struct {
        const char *what;
        std::function<void(TfrmBuyOrder *order)> meanwhile;
        const char *state;
    } cases[] = {
        {"un-audited", [](TfrmBuyOrder *o) { o->bUnCheck->trigger(); }, "未审核"},
        {"un-audited and deleted",
         [](TfrmBuyOrder *o) {
             o->bUnCheck->trigger();
             o->bDeleteOrder->trigger();
         },
         "已被删除"},
        {"reversed in red", [](TfrmBuyOrder *o) { o->bRed->trigger(); }, "已冲红"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString order = auditedOrder("80");
        TfrmCKJHOrder *f = filledFrom("frmSelectBOrder", order);
        child<QCheckBox>(f, "chkCollateMoney")->click();
        type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        f->bSave->trigger();
        ASSERT_EQ(f->dtsMain->fieldByName(QStringLiteral("OrderPreAmt")).asString(), QStringLiteral("80"));
        TfrmBuyOrder *o = open<TfrmBuyOrder>(order);
        c.meanwhile(o);
        delete o;
        messages.clear();
        const QStringList before = rows(QStringLiteral("CKJHCheck"), QString());
        f->bCheck->trigger();
        EXPECT_EQ(messages, QStringList{QStringLiteral("该单引用的进货订单《") + order + QStringLiteral("》") +
                                        QString::fromUtf8(c.state) + QStringLiteral("，不能审核！")});
        EXPECT_EQ(rows(QStringLiteral("CKJHCheck"), QString()), before);
        messages.clear();
        delete f;
    }
}

// Two receipts filled from one order before either was saved: the second
// may take only what the first left open on each order line, read again under
// the order's lock.
TEST_F(ReceiptTest, TwoReceiptsOfOneOrderReceiveWhatIsOpenOnce)
{
    const QString order = auditedOrder();
    TfrmCKJHOrder *a = filledFrom("frmSelectBOrder", order), *b = filledFrom("frmSelectBOrder", order);
    setCell(a, 0, "Quantity", 6); // 6 of the 10 G1, all 8 G2
    a->bSave->trigger();
    b->bSave->trigger();
    a->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QStringList before = rows(QStringLiteral("CKJHCheck"), QString());
    b->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单第1行的数量超出进货订单《") + order +
                                    QStringLiteral("》未入库的数量（4），不能审核！")});
    EXPECT_EQ(rows(QStringLiteral("CKJHCheck"), QString()), before);
    delete a;
    delete b;
}

// Two receipts filled from one order before either was saved both carry its
// prepayment of 80; only the first audited takes it, the second is told and
// settles without it: the supplier's prepayment goes back to 50, not to -30.
TEST_F(ReceiptTest, TwoReceiptsOfOneOrderTakeItsPrepaymentOnce)
{
    const QString order = auditedOrder("80");
    EXPECT_EQ(books(), QStringLiteral("100.00/50.00/100.00/130.00/920.00"));
    std::vector<TfrmCKJHOrder *> receipts;
    for (int i = 0; i < 2; ++i) {
        TfrmCKJHOrder *f = filledFrom("frmSelectBOrder", order);
        EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("OrderPreAmt")).asString(), QStringLiteral("80"));
        setCell(f, 0, "Quantity", 1); // one G1 and 4 G2 each: 132, 52 paid now
        setCell(f, 1, "Quantity", 4);
        child<QCheckBox>(f, "chkCollateMoney")->click();
        type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        receipts.push_back(f);
    }
    for (TfrmCKJHOrder *f : receipts) {
        f->bSave->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    }
    receipts[0]->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    receipts[1]->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("订单《") + order +
                                    QStringLiteral("》的预付款已被其他单据冲抵或已不存在，本单不再冲抵。")});
    messages.clear();
    const auto settled = [](TfrmCKJHOrder *f) {
        return text("select CheckFlag || '/' || OrderPreAmt || '/' || PayAmount from CKJHCheck where OrderNo=$1",
                    {f->dbOrderNo->text()});
    };
    EXPECT_EQ(settled(receipts[0]), QStringLiteral("1/80.00/132.00"));
    EXPECT_EQ(settled(receipts[1]), QStringLiteral("1/0.00/52.00"));
    // stock 2 G1 and 8 G2 in; 264 owed, 104 paid from the account, the prepayment of 80 taken once
    EXPECT_EQ(books(), QStringLiteral("102.00/58.00/180.00/50.00/816.00"));

    // the second one's un-audit gives it back the prepayment it was filled
    // with: once the first is un-audited too, its audit takes it
    receipts[1]->bUnCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(settled(receipts[1]), QStringLiteral("0/80.00/0.00"));
    EXPECT_EQ(books(), QStringLiteral("101.00/54.00/100.00/50.00/868.00"));
    receipts[0]->bUnCheck->trigger();
    receipts[1]->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(settled(receipts[1]), QStringLiteral("1/80.00/132.00"));
    for (TfrmCKJHOrder *f : receipts)
        delete f;
}

// The last purchase price follows the latest receipt that stands: reversing
// an older receipt leaves the later one's price and date, reversing the
// latest gives back the one before it.
TEST_F(ReceiptTest, AReversedReceiptNoLongerSetsTheLastPurchasePrice)
{
    const auto receipt = [&](const char *price, const char *date) {
        TfrmCKJHOrder *f = open<TfrmCKJHOrder>();
        f->bAdd->trigger();
        type(child(f, "suidbSupplier"), QStringLiteral("0001"));
        type(child(f, "suidbStoreName"), QStringLiteral("001"));
        setCell(f, 0, "GoodsCode", QStringLiteral("G2"));
        setCell(f, 0, "Quantity", 1);
        setCell(f, 0, "Price", QLatin1String(price));
        f->bSave->trigger();
        exec("update CKJHCheck set OrderDate=$2::timestamp where OrderNo=$1", {f->dbOrderNo->text(), QLatin1String(date)});
        f->ShowOrder(f->dbOrderNo->text());
        f->bCheck->trigger();
        return f;
    };
    const auto last = [] {
        return text("select LastBuyPrice || ' ' || to_char(LastBuyDate, 'YYYY-MM-DD') from JBGoods where GoodsNo='G2'");
    };
    TfrmCKJHOrder *first = receipt("21", "2026-03-01"), *older = receipt("22", "2026-03-02"),
                  *latest = receipt("25", "2026-03-09");
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(last(), QStringLiteral("25.00000000 2026-03-09"));
    older->bRed->trigger();
    EXPECT_EQ(last(), QStringLiteral("25.00000000 2026-03-09"));
    latest->bRed->trigger();
    EXPECT_EQ(last(), QStringLiteral("21.00000000 2026-03-01"));
    messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    delete first;
    delete older;
    delete latest;
}

// A settlement's number drawn inside the audit, its numbering row missing:
// the audit rolls back first and then says why, once; no box opens while
// the audit holds its locks.
TEST_F(ReceiptTest, AMissingNumberingRowIsToldAfterTheRollback)
{
    exec("delete from JBBill where BillName='JHPay'");
    TfrmCKJHOrder *f = open<TfrmCKJHOrder>();
    f->bAdd->trigger();
    type(child(f, "suidbSupplier"), QStringLiteral("0001"));
    type(child(f, "suidbStoreName"), QStringLiteral("001"));
    setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
    setCell(f, 0, "Quantity", 2);
    child<QCheckBox>(f, "chkCollateMoney")->click();
    type(child(f, "suidbRePayType"), QStringLiteral("A1"));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    bool toldInTransaction = false;
    setMessageHandler([&](const MessageRequest &r) {
        messages << r.text;
        toldInTransaction = toldInTransaction || fw::sharedConn().inTransaction();
        return MsgResult::Ok;
    });
    const QString books0 = books();
    f->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("未找到该表相关单类型名")});
    EXPECT_FALSE(toldInTransaction);
    EXPECT_EQ(books(), books0);
    EXPECT_EQ(text("select CheckFlag from CKJHCheck where OrderNo=$1", {f->dbOrderNo->text()}), QStringLiteral("0"));
    delete f;
}

// Two workstations audit one receipt settled at once: the other one posts
// it, the window waits for its lock and refuses; a third window still showing
// the bill unaudited refuses too. Stock, the order's progress, the payable,
// the account and the settlement payment move once.
TEST_F(ReceiptTest, TwoWorkstationsAuditingOneReceiptPostItOnce)
{
    const QString order = auditedOrder();
    TfrmCKJHOrder *f = filledFrom("frmSelectBOrder", order);
    child<QCheckBox>(f, "chkCollateMoney")->click();
    type(child(f, "suidbRePayType"), QStringLiteral("A1"));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString no = f->dbOrderNo->text();
    TfrmCKJHOrder *stale = open<TfrmCKJHOrder>(no);
    EXPECT_EQ(books(), QStringLiteral("100.00/50.00/100.00/50.00/1000.00"));

    const QString error = fixture::auditedTwiceAtOnce(
        QStringLiteral("CKJHCheck"), no,
        [no](posting::Postings &p) {
            // what the receipt's audit posts (type 1, settled at once)
            p.UpdateCKStock(no, QStringLiteral("CKJHCheck"), posting::InOut::In, true, posting::JX::Purchase,
                            posting::Marks::Keep, QString());
            p.UpdateJHPay(no, {0, 1, 0, 1, 0}, QStringLiteral("李四"));
        },
        [f] { f->bCheck->trigger(); });
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    stale->bCheck->trigger();
    EXPECT_EQ(messages, QStringList(2, QStringLiteral("该单已审核，不能再次审核。")));
    // 10 G1 and 8 G2 in, 360 owed and paid from the account at once
    EXPECT_EQ(books(), QStringLiteral("110.00/58.00/100.00/50.00/640.00"));
    EXPECT_EQ(text("select string_agg(InStoreQty::text, ' ' order by SerialNo) from JHOrderDetail where OrderNo=$1",
                   {order}),
              QStringLiteral("10.0000 8.0000"));
    EXPECT_EQ(text("select count(*) || '/' || sum(Amount) from JHPay where BillOrderNo=$1", {no}),
              QStringLiteral("1/360.00"));
    EXPECT_EQ(text("select CheckFlag || '/' || PayAmount from CKJHCheck where OrderNo=$1", {no}),
              QStringLiteral("1/360.00"));
    // both windows show the bill as it now stands
    EXPECT_FALSE(f->bCheck->isEnabled());
    EXPECT_FALSE(stale->bCheck->isEnabled());
}

} // namespace
