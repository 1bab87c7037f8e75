// The sales delivery through its window: filled from a sales order (open
// remainder, the order's prepayment once), audited with its stock, progress
// and receivable, settled at once with part paid, part written off and the
// prepayment, un-audited back to every row and reversed in red to nothing;
// the return from a client filled from a return order; what it refuses; an
// audit racing a second workstation's.
#include "documents/trade/SaleDelivery.h"
#include "documents/framework/Postings.h"
#include "tests/documents/framework/Bills.h"
#include "tests/documents/framework/StockValues.h"
#include "tests/documents/framework/Workstation.h"
#include "tests/documents/trade/SalesFixture.h"

#include <QComboBox>

namespace {

class SaleDeliveryTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // an audited order of 10 G1 at 15 (4 delivered) and 5 G2 at 30 (all
        // delivered), with a prepayment of 50
        order("XSOrder", "XD1", {{"G1", 10, 15, 4}, {"G2", 5, 30, 5}});
        exec("update XSOrder set PreAmount=50, SettleTypeFlag=2 where OrderNo='XD1'");
    }
    struct Line {
        const char *goods;
        int qty, price, progress;
    };
    static void order(const char *table, const char *no, std::initializer_list<Line> lines)
    {
        insert(table, {{"OrderNo", QLatin1String(no)}, {"OrderDate", QDateTime::currentDateTime()},
                       {"ClientNo", QStringLiteral("C1")}, {"StoreNo", QStringLiteral("S1")}, {"CheckFlag", 1},
                       {"FinishFlag", 0}});
        int serial = 0;
        for (const Line &l : lines)
            insert(QByteArray(QByteArray(table) + "Detail").constData(),
                   {{"OrderNo", QLatin1String(no)}, {"SerialNo", ++serial}, {"GoodsNo", QLatin1String(l.goods)},
                    {"Unit", QStringLiteral("个")}, {"UnitRate", 1}, {"Quantity", l.qty}, {"OrigPrice", l.price},
                    {"Price", l.price}, {"DisCount", 100}, {"TaxRate", 0}, {"OutStoreQty", l.progress}});
    }
    // A new delivery of the type, filled from that source through "订单号".
    TfrmCKXSOrder *filled(int type, const char *finder, const char *source)
    {
        auto *f = open<TfrmCKXSOrder>();
        f->bAdd->trigger();
        auto *box = child<QComboBox>(f, "suiCmbInStoreType");
        box->setCurrentIndex(type - 1);
        emit box->activated(type - 1);
        type_(f);
        chooseIn(finder, QLatin1String(source));
        child<QPushButton>(f, "bt")->click();
        return f;
    }
    static void type_(TfrmCKXSOrder *f) { type(child(f, "suidbClient"), QStringLiteral("0001")); }
    TfrmCKXSOrder *savedDelivery(const std::function<void(TfrmCKXSOrder *)> &settle = nullptr)
    {
        TfrmCKXSOrder *f = filled(1, "frmSelectSOrder", "XD1");
        if (settle)
            settle(f);
        f->bSave->trigger();
        EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        return f;
    }
    static QString delivered()
    {
        return text("select string_agg(OutStoreQty::text, ' ' order by SerialNo) || '/' || "
                    "(select FinishFlag from XSOrder where OrderNo='XD1') from XSOrderDetail where OrderNo='XD1'");
    }
};

TEST_F(SaleDeliveryTest, ADeliveryFromItsOrderToRedReversal)
{
    TfrmCKXSOrder *f = filled(1, "frmSelectSOrder", "XD1");
    EXPECT_EQ(child<QLabel>(f, "lblNeedRecive")->text(), QStringLiteral("170"));
    // one line of the open remainder, the prepayment offered
    EXPECT_EQ(lineValues(*f->dtsDetail, "GoodsNo").mid(0, 2), (QStringList{QStringLiteral("G1"), QString()}));
    EXPECT_EQ(f->dtsDetail->recordCount(), 20);
    EXPECT_TRUE(child<QWidget>(f, "lblOrderPr")->isVisibleTo(f));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString no = f->dbOrderNo->text();
    // not settled at once: the prepayment stays with the order
    EXPECT_EQ(text("select InOutTypeNo || '/' || BillOrderNo || '/' || Memo || '/' || Amount || '/' || CKAmount || '/' "
                   "|| OrderPreAmt from CKXSCheck where OrderNo=$1", {no}),
              QStringLiteral("1/XD1/由销售订单《XD1》生成/90.00/60.00/0.00"));
    EXPECT_EQ(text("select GoodsNo || ':' || Quantity || ':' || CKPrice || ':' || RelatedOrderNo || ':' || OrderSerialNo "
                   "from CKXSCheckDetail where OrderNo=$1", {no}),
              QStringLiteral("G1:6.0000:10.00000000:XD1:1"));

    const QString books0 = books();
    const QStringList rows0 = rows(QStringLiteral("CKXSCheck"), no);
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(books(), QStringLiteral("94.00/50.00/290.00/30.00/1000.00"));
    EXPECT_EQ(delivered(), QStringLiteral("10.0000 5.0000/1"));
    EXPECT_EQ(text("select CheckFlag || CheckMan from CKXSCheck where OrderNo=$1", {no}), QStringLiteral("1系统管理员"));
    EXPECT_EQ(child<QLabel>(f, "lblNeedRecive")->text(), QStringLiteral("260"));
    EXPECT_FALSE(child<QComboBox>(f, "suiCmbInStoreType")->isEnabled());

    f->bUnCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(rows(QStringLiteral("CKXSCheck"), no), rows0);

    f->bCheck->trigger();
    f->bRed->trigger();
    messages.clear();
    EXPECT_EQ(books(), books0);
    EXPECT_EQ(delivered(), QStringLiteral("4.0000 5.0000/0"));
    const QString red = f->dbOrderNo->text();
    EXPECT_EQ(text("select Amount || '/' || CKAmount || '/' || RedFlag from CKXSCheck where OrderNo=$1", {red}),
              QStringLiteral("-90.00/-60.00/1"));
}

// A line filled from an order line in boxes whose goods have lost their
// packing quantity since: it keeps the order's rate and counts the open
// remainder in boxes. A unit typed on a filled line (recalculated without the
// dialog) that the goods cannot be counted in is refused; the base unit is not.
TEST_F(SaleDeliveryTest, AFilledLineKeepsAUnitItsGoodsNoLongerConvert)
{
    exec("update XSOrderDetail set Unit='盒', UnitRate=5, UnitQuantity=2, UnitPrice=75, MixUnit='2盒' "
         "where OrderNo='XD1' and SerialNo=1");
    exec("update JBGoods set SmallUnit='盒', SmallUnitQty=0 where GoodsNo='G1'");
    TfrmCKXSOrder *f = filled(1, "frmSelectSOrder", "XD1");
    const auto unitLine = [&] {
        QStringList l;
        for (const char *c : {"Unit", "UnitRate", "UnitQuantity", "UnitPrice", "Quantity", "SaleAmount", "MixUnit"})
            l << f->dtsDetail->valueAt(0, f->dtsDetail->fieldIndex(QLatin1String(c))).toString();
        return l.join(QLatin1Char('/')).toStdString();
    };
    EXPECT_EQ(unitLine(), "盒/5.000000/1.2000/75.00000000/6.0000/90.00/1.2盒");
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    setCell(f, 0, "Unit", QStringLiteral("个"));
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    for (const char *unit : {"盒", "吨"}) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(unitLine(), "个/1.000000/6.0000/15.00000000/6.0000/90.00/6个");
        setCell(f, 0, "Unit", QString::fromUtf8(unit));
        EXPECT_EQ(messages.size(), 1) << joined(messages).toStdString();
        messages.clear();
    }
    EXPECT_EQ(unitLine(), "个/1.000000/6.0000/15.00000000/6.0000/90.00/6个");
}

// "结款" with part paid now, part written off and the order's prepayment:
// the collection the audit writes, un-audited away, and a red reversal that
// mirrors it so that nothing is left owed or counted twice.
TEST_F(SaleDeliveryTest, SettledAtOnceWithPartPaidWrittenOffAndThePrepayment)
{
    TfrmCKXSOrder *f = savedDelivery([](TfrmCKXSOrder *f) {
        child<QCheckBox>(f, "chkCollateMoney")->click();
        EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("PatchAmount")).asDecimal(), 40); // 90 less 50 prepaid
        type(child(f, "suiThisPatchAmount"), QStringLiteral("30"));
        type(child(f, "suiDBAdjAmt"), QStringLiteral("5"));
        type(child(f, "suidbRePayType"), QStringLiteral("A1"));
    });
    picture(f, "sales-delivery");
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(text("select CollateType || '/' || PatchAmount || '/' || ThisAdjAmount || '/' || OrderPreAmt || '/' || "
                   "ThisPayAmount from CKXSCheck where OrderNo=$1", {no}),
              QStringLiteral("1/30.00/5.00/50.00/85.00"));
    const QString books0 = books();
    const QStringList rows0 = rows(QStringLiteral("CKXSCheck"), no);
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    // receivable 200 + 90 - 30 - 5 - 50, the advance less 50, the account 30 more
    EXPECT_EQ(books(), QStringLiteral("94.00/50.00/205.00/-20.00/1030.00"));
    const QString pay = link("CKXSCheck", no, "XSReceiveOrderNo");
    EXPECT_EQ(text("select Amount || '/' || TAdjustAmount || '/' || PayType from XSReceive where OrderNo=$1", {pay}),
              QStringLiteral("35.00/5.00/1"));
    EXPECT_EQ(text("select PayAmount || '/' || AdjustAmount from CKXSCheck where OrderNo=$1", {no}),
              QStringLiteral("80.00/5.00"));

    // a second delivery of the order finds the prepayment taken
    auto *second = open<TfrmCKXSOrder>();
    second->bAdd->trigger();
    second->CopyFromOrder(QStringLiteral("XD1"));
    EXPECT_FALSE(child<QWidget>(second, "lblOrderPr")->isVisibleTo(second));
    EXPECT_TRUE(second->dtsMain->fieldByName(QStringLiteral("OrderPreAmt")).asDecimal().isZero());
    delete second;

    // its own settlement does not keep it audited
    f->bUnCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(rows(QStringLiteral("CKXSCheck"), no), rows0);

    f->bCheck->trigger();
    const QString settled = link("CKXSCheck", no, "XSReceiveOrderNo");
    f->bRed->trigger();
    messages.clear();
    EXPECT_EQ(books(), books0);
    const QString red = f->dbOrderNo->text();
    const QString redPay = text("select OrderNo from XSReceive where BillOrderNo=$1", {red});
    EXPECT_EQ(text("select Amount || '/' || TAdjustAmount || '/' || RedFlag || '/' || BillOrderNo || '/' || Memo "
                   "from XSReceive where OrderNo=$1", {redPay}),
              QString(QStringLiteral("-35.00/-5.00/1/") + red + QStringLiteral("/由冲红销售出库单《") + red +
                      QStringLiteral("》销售出货的<结款>方式生成")));
    EXPECT_EQ(text("select PayOrderNo || '/' || NowCollated || '/' || Adjust from XSReceiveDetail where OrderNo=$1",
                   {redPay}),
              red + QStringLiteral("/-30.00/-5.00"));
    EXPECT_EQ(text("select HasRed from XSReceive where OrderNo=$1", {settled}), QStringLiteral("1"));
}

// A settlement reversed on its own leaves the rest to the delivery's
// reversal, which then moves the receivable and the prepayment only.
TEST_F(SaleDeliveryTest, ASettlementReversedOnItsOwnLeavesTheRestToTheReceivable)
{
    TfrmCKXSOrder *f = savedDelivery([](TfrmCKXSOrder *f) {
        child<QCheckBox>(f, "chkCollateMoney")->click();
        type(child(f, "suidbRePayType"), QStringLiteral("A1"));
    });
    const QString books0 = books();
    f->bCheck->trigger();
    const QString no = f->dbOrderNo->text();
    // the collection's own reversal, as its window posts it: the line's
    // bill paid back, the receivable up and the account down by what it took
    const QString pay = link("CKXSCheck", no, "XSReceiveOrderNo");
    exec("update XSReceive set HasRed=1 where OrderNo=$1", {pay});
    exec("update CKXSCheck set PayAmount=PayAmount-40 where OrderNo=$1", {no});
    exec("update JBClient set NeedRecive=NeedRecive+40 where ClientNo='C1'");
    exec("update JBAccountDetail set Amount=Amount-40 where AccSubjectNo='A1'");
    f->bRed->trigger();
    messages.clear();
    EXPECT_EQ(books(), books0);
    EXPECT_EQ(text("select count(*) from XSReceive where BillOrderNo=$1", {f->dbOrderNo->text()}), QStringLiteral("0"));
}

// A shortfall with negative stock forbidden: refused naming the goods,
// nothing posted.
TEST_F(SaleDeliveryTest, AShortfallIsRefusedNamingTheGoods)
{
    exec("update XSOrderDetail set Quantity=200, OutStoreQty=0 where OrderNo='XD1' and SerialNo=1");
    TfrmCKXSOrder *f = savedDelivery();
    const QString no = f->dbOrderNo->text();
    const QStringList before = rows(QStringLiteral("CKXSCheck"), QString());
    const QString receivable = text("select NeedRecive from JBClient where ClientNo='C1'");
    f->bCheck->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("螺丝刀"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("变为负数"))) << messages[0].toStdString();
    EXPECT_EQ(rows(QStringLiteral("CKXSCheck"), QString()), before);
    // (the receivable, posted after the stock, is not posted either)
    EXPECT_EQ(text("select NeedRecive from JBClient where ClientNo='C1'"), receivable);
    EXPECT_EQ(text("select CheckFlag from CKXSCheck where OrderNo=$1", {no}), QStringLiteral("0"));
}

// The return from a client, filled from an audited sales return order.
TEST_F(SaleDeliveryTest, AReturnFromAClientFilledFromItsReturnOrder)
{
    order("XSReOrder", "XT1", {{"G1", 3, 15, 0}});
    exec("update XSReOrder set ReturnOrderNo='XD1' where OrderNo='XT1'");
    exec("update XSReOrderDetail set RelateOrderNo='XD1', OrderSerialNo=1 where OrderNo='XT1'");
    TfrmCKXSOrder *f = filled(2, "frmSelectReSOrder", "XT1");
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(text("select InOutTypeNo || '/' || Memo || '/' || Amount from CKXSCheck where OrderNo=$1", {no}),
              QStringLiteral("2/由销售退回单《XT1》生成/45.00"));
    const QString books0 = books();
    const QStringList rows0 = rows(QStringLiteral("CKXSCheck"), no);
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(books(), QStringLiteral("103.00/50.00/155.00/30.00/1000.00"));
    EXPECT_EQ(text("select OutStoreQty from XSReOrderDetail where OrderNo='XT1'"), QStringLiteral("3.0000"));
    f->bUnCheck->trigger();
    EXPECT_EQ(rows(QStringLiteral("CKXSCheck"), no), rows0);
    f->bCheck->trigger();
    f->bRed->trigger();
    messages.clear();
    EXPECT_EQ(books(), books0);
    EXPECT_EQ(text("select OutStoreQty from XSReOrderDetail where OrderNo='XT1'"), QStringLiteral("0.0000"));
}

TEST_F(SaleDeliveryTest, WhatTheAuditAndUnauditRefuse)
{
    const struct {
        const char *what;
        doc::Action action;
        std::function<void(const QString &no)> meanwhile;
        const char *refusal;
    } cases[] = {
        {"no type", doc::Action::Audit,
         [](const QString &no) { exec("update CKXSCheck set InOutTypeNo=7 where OrderNo=$1", {no}); }, "请选择出库类型"},
        {"source finished", doc::Action::Audit,
         [](const QString &) { exec("update XSOrder set FinishFlag=1 where OrderNo='XD1'"); },
         "该单引用的销售订单已完成!，不能再出库！"},
        {"source stopped", doc::Action::Audit,
         [](const QString &) { exec("update XSOrder set StopFlag=1 where OrderNo='XD1'"); },
         "该单引用的销售订单已终止!，不能再出库！"},
        // an order no longer audited since the delivery was filled
        {"source un-audited", doc::Action::Audit,
         [](const QString &) { exec("update XSOrder set CheckFlag=0 where OrderNo='XD1'"); },
         "该单引用的销售订单《XD1》未审核，不能审核！"},
        {"source reversed", doc::Action::Audit,
         [](const QString &) { exec("update XSOrder set HasRed=1 where OrderNo='XD1'"); },
         "该单引用的销售订单《XD1》已冲红，不能审核！"},
        {"source deleted", doc::Action::Audit,
         [](const QString &) { exec("update XSOrder set OrderNo='XD1x' where OrderNo='XD1'"); },
         "该单引用的销售订单《XD1》已被删除，不能审核！"},
        {"settled by a collection", doc::Action::UnAudit,
         [](const QString &no) { fixture::generatedPay(db(), "XSReceive", "SKX", 1, 30, no.toUtf8().constData()); },
         "该单已发生收款单结款，不能反审核。"},
        {"generated by an order", doc::Action::UnAudit,
         [](const QString &no) {
             exec("update XSOrder set SettleTypeFlag=1, CKXSCheckOrderNo=$1 where OrderNo='XD1'", {no});
         },
         "该单为订单自动生成，不允许反审核，请反审核对应单据！"},
        {"generated by a return order", doc::Action::UnAudit,
         [](const QString &no) {
             order("XSReOrder", "XT9", {{"G1", 1, 15, 0}});
             exec("update XSReOrder set SettleTypeFlag=3, CKXSCheckOrderNo=$1 where OrderNo='XT9'", {no});
             exec("update CKXSCheck set BillOrderNo='XT9' where OrderNo=$1", {no});
         },
         "该单为订单自动生成，不允许反审核，请反审核对应单据！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // each case on the order as it was, with no delivery yet
        db().executeBatch(QStringLiteral("delete from XSReceiveDetail; delete from XSReceive; delete from CKXSCheckDetail; delete from CKXSCheck; "
             "delete from XSReOrderDetail; delete from XSReOrder; "
             "update XSOrder set OrderNo='XD1' where OrderNo='XD1x'; "
             "update XSOrder set FinishFlag=0, StopFlag=0, CheckFlag=1, HasRed=0, SettleTypeFlag=2, CKXSCheckOrderNo=null "
             "where OrderNo='XD1'; "
             "update XSOrderDetail set OutStoreQty=case SerialNo when 1 then 4 else 5 end where OrderNo='XD1'"));
        TfrmCKXSOrder *f = savedDelivery();
        const QString no = f->dbOrderNo->text();
        if (c.action == doc::Action::UnAudit)
            f->bCheck->trigger();
        c.meanwhile(no);
        const QStringList before = rows(QStringLiteral("CKXSCheck"), QString());
        messages.clear();
        (c.action == doc::Action::Audit ? f->bCheck : f->bUnCheck)->trigger();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(rows(QStringLiteral("CKXSCheck"), QString()), before);
        messages.clear();
        delete f;
    }
}

// Two deliveries filled from one order before either was saved: the second
// may take only what the first left open (6 G1 were open), read again under
// the order's lock.
TEST_F(SaleDeliveryTest, TwoDeliveriesOfOneOrderDeliverWhatIsOpenOnce)
{
    TfrmCKXSOrder *a = savedDelivery([](TfrmCKXSOrder *f) { setCell(f, 0, "Quantity", 2); });
    TfrmCKXSOrder *b = savedDelivery();
    a->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QStringList before = rows(QStringLiteral("CKXSCheck"), QString());
    b->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单第1行的数量超出销售订单《XD1》未出库的数量（4），不能审核！")});
    EXPECT_EQ(rows(QStringLiteral("CKXSCheck"), QString()), before);
    EXPECT_EQ(delivered(), QStringLiteral("6.0000 5.0000/0"));
    delete a;
    delete b;
}

// Two workstations audit one delivery: the second waits for the first, then
// finds it audited; stock, progress and receivable move once.
TEST_F(SaleDeliveryTest, AnAuditRacingAnotherWorkstationPostsOnce)
{
    TfrmCKXSOrder *f = savedDelivery();
    const QString no = f->dbOrderNo->text();
    const QString error = fixture::auditedTwiceAtOnce(
        QStringLiteral("CKXSCheck"), no,
        [no](posting::Postings &p) {
            p.UpdateCKStock(no, QStringLiteral("CKXSCheck"), posting::InOut::Out, false, posting::JX::Sale,
                            posting::Marks::Keep, {});
            p.UpdateXSPay(no, {0, 0, 0, 1, 0}, QStringLiteral("张三"));
        },
        [f] { f->bCheck->trigger(); });
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已审核，不能再次审核。")});
    EXPECT_EQ(books(), QStringLiteral("94.00/50.00/290.00/30.00/1000.00"));
    EXPECT_EQ(delivered(), QStringLiteral("10.0000 5.0000/1"));
}

// A delivery saved at the cost of its day (6 G1 at 10) while another
// workstation audits a receipt of 110 G1 at 12 (making the cost 11), holding
// the goods as the delivery's audit starts here: the audit waits for the goods
// and takes the cost it finds then, which its line, the bill's cost total (and
// so its margin) and the stock reports' value keep; the stock left is worth
// what the reports say.
TEST_F(SaleDeliveryTest, ADeliveryGoesOutAtTheCostOfItsAudit)
{
    stockvalues::stockAsOpeningBills(db(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    TfrmCKXSOrder *f = savedDelivery();
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(text("select CKPrice || ':' || CKAmount from CKXSCheckDetail where OrderNo=$1", {no}),
              QStringLiteral("10.00000000:60.00"));
    fixture::tradeBill(db(), "CKJHCheck", "R9", 1, {{"G1", 110, 12}});
    std::atomic<bool> holds{false};
    fixture::Workstation other([&](qdb::Connection &c) {
        qdb::inTransaction(c, [&] {
            posting::Postings p(c, false, QStringLiteral("李四"));
            p.UpdateCKStock(QStringLiteral("R9"), QStringLiteral("CKJHCheck"), posting::InOut::In, true,
                            posting::JX::Purchase, posting::Marks::Keep, {});
            p.UpdateJHPay(QStringLiteral("R9"), {0, 0, 0, 1, 0}, QStringLiteral("李四"));
            holds = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
    });
    while (!holds && !other.done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f->bCheck->trigger();
    other.join();
    ASSERT_TRUE(other.error.isEmpty()) << other.error.toStdString();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(text("select d.CKPrice || ':' || d.CKAmount || '/' || h.CKAmount || '/' || (select CostPrice from JBGoods "
                   "where GoodsNo='G1') from CKXSCheckDetail d join CKXSCheck h on h.OrderNo=d.OrderNo where d.OrderNo=$1",
                   {no}),
              QStringLiteral("11.00000000:66.00/66.00/11.00000000"));
    for (const QString &store : {QString(), QStringLiteral("总仓"), QStringLiteral("分仓")})
        stockvalues::expectSummaryIsHeld(db(), QDate(2026, 1, 1), QDate(2099, 12, 31), store);
    delete f;
}

} // namespace
