// The purchase return order through its window: filled from a received order,
// audited in each settle mode through its boxes with what it generates and
// posts, un-audited back to every row, reversed in red to nothing; and the
// return to the supplier filled from a return order.
#include "documents/trade/BuyOrder.h"
#include "documents/trade/BuyReturnOrder.h"
#include "documents/trade/CKJHOrder.h"
#include "tests/documents/trade/TradeFixture.h"

#include <QComboBox>

namespace {

class ReturnOrderTest : public TradeTest {
protected:
    // An audited order of 10 G1 and 8 G2 received in full by an audited receipt.
    QString receivedOrder()
    {
        const QString order = auditedOrder();
        TfrmCKJHOrder *r = open<TfrmCKJHOrder>();
        r->bAdd->trigger();
        chooseIn("frmSelectBOrder", order);
        child<QPushButton>(r, "bt")->click();
        r->bSave->trigger();
        r->bCheck->trigger();
        delete r;
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        return order;
    }
    // A new return order filled from the order, 3 G1 and 8 G2 (276.00).
    TfrmBuyReturnOrder *returnOf(const QString &order)
    {
        TfrmBuyReturnOrder *f = open<TfrmBuyReturnOrder>();
        f->bAdd->trigger();
        type(child(f, "suidbSupplier"), QStringLiteral("0001"));
        chooseIn("frmSelectBOrder", order);
        child<QPushButton>(f, "bt")->click();
        setCell(f, 0, "Quantity", 3);
        return f;
    }
    static QString returned(const QString &order)
    {
        return text("select string_agg(ReturnQty::text, ' ' order by SerialNo) from JHOrderDetail where OrderNo=$1",
                    {order});
    }
};

TEST_F(ReturnOrderTest, EachSettleModeGeneratesUnauditsAndReverses)
{
    const QString order = receivedOrder();
    const QString books0 = books();
    EXPECT_EQ(books0, QStringLiteral("110.00/58.00/460.00/50.00/1000.00"));
    const struct {
        const char *box;
        const char *pre;
        const char *books;   // after the audit
        bool goods;          // a type-2 receipt is generated and the quantities returned
        const char *payment; // the generated payment: PayType/Amount
    } cases[] = {
        {"chkSelectStore", nullptr, "107.00/50.00/184.00/50.00/1000.00", true, ""},
        {"chkSelectPay", "50", "110.00/58.00/460.00/0.00/1050.00", false, "2/-50.00"},
        {"chkSelectPayNStore", nullptr, "107.00/50.00/460.00/50.00/1276.00", true, "1/-276.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        TfrmBuyReturnOrder *f = returnOf(order);
        EXPECT_EQ(lineValues(*f->dtsDetail, "Quantity").mid(0, 2), (QStringList{"3.0000", "8.0000"}));
        EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("ReturnOrderNo")).asString(), order);
        child<QCheckBox>(f, c.box)->click();
        if (c.pre)
            type(child(f, "suidbPreAmount"), QLatin1String(c.pre));
        if (child(f, "suidbRePayType")->isEnabled())
            type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        f->bSave->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        const QString no = f->dbOrderNo->text();
        const QStringList rows0 = rows(QStringLiteral("JHReOrder"), no);

        f->bCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(books(), QLatin1String(c.books));
        EXPECT_EQ(returned(order), c.goods ? QStringLiteral("3.0000 8.0000") : QStringLiteral("0.0000 0.0000"));
        const QString receipt = text("select coalesce(CKJHCheckOrderNO,'') from JHReOrder where OrderNo=$1", {no});
        EXPECT_EQ(!receipt.isEmpty(), c.goods);
        if (c.goods) {
            EXPECT_EQ(text("select InOutTypeNo || '/' || CheckFlag || '/' || Amount || '/' || Memo from CKJHCheck "
                           "where OrderNo=$1",
                           {receipt}),
                      QString(QStringLiteral("2/1/276.00/由进货退回单《") + no + QStringLiteral("》的<") +
                              child<QCheckBox>(f, c.box)->text() + QStringLiteral(">方式生成")));
        }
        EXPECT_EQ(text("select coalesce((select p.PayType || '/' || p.Amount from JHPay p join JHReOrder o on "
                       "o.JHPayOrderNO=p.OrderNo where o.OrderNo=$1),'')",
                       {no}),
                  QLatin1String(c.payment));

        f->bUnCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(rows(QStringLiteral("JHReOrder"), no), rows0);

        f->bCheck->trigger();
        f->bRed->trigger();
        messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(books(), books0);
        EXPECT_EQ(returned(order), QStringLiteral("0.0000 0.0000"));
        delete f;
    }
}

// What was returned is not offered again; a fully returned order offers nothing.
TEST_F(ReturnOrderTest, AReturnOffersWhatWasReceivedAndNotReturned)
{
    const QString order = receivedOrder();
    TfrmBuyReturnOrder *f = returnOf(order);
    child<QCheckBox>(f, "chkSelectStore")->click();
    f->bSave->trigger();
    f->bCheck->trigger();
    delete f;
    f = returnOf(order);
    EXPECT_EQ(lineValues(*f->dtsDetail, "Quantity").mid(0, 2), (QStringList{"3.0000", "0"}));
    EXPECT_EQ(lineValues(*f->dtsDetail, "GoodsNo").mid(0, 2), (QStringList{"G1", ""}));
    delete f;
    exec("update JHOrderDetail set ReturnQty=Quantity where OrderNo=$1", {order});
    messages.clear();
    f = returnOf(order);
    EXPECT_EQ(messages.value(0), QStringLiteral("该进货订单商品未入库！"));
    delete f;
}

// The return to the supplier filled from a mode-0 return order: out at cost,
// the payable down, the quantities returned; reversed in red to nothing.
TEST_F(ReturnOrderTest, AReturnToTheSupplierFromAReturnOrder)
{
    const QString order = receivedOrder();
    TfrmBuyReturnOrder *o = returnOf(order);
    o->bSave->trigger();
    o->bCheck->trigger();
    const QString ret = o->dbOrderNo->text();
    delete o;
    const QString books0 = books();
    const QString cost = text("select CostPrice from JBGoods where GoodsNo='G1'");

    TfrmCKJHOrder *f = open<TfrmCKJHOrder>();
    f->bAdd->trigger();
    f->suiCmbInStoreType->setCurrentIndex(1);
    chooseIn("frmSelectReBOrder", ret);
    child<QPushButton>(f, "bt")->click();
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("Memo")).asString(),
              QString(QStringLiteral("由进货退回单《") + ret + QStringLiteral("》生成")));
    EXPECT_EQ(lineValues(*f->dtsDetail, "Quantity").mid(0, 2), (QStringList{"3.0000", "8.0000"}));
    EXPECT_EQ(qdb::Decimal::fromString(lineValues(*f->dtsDetail, "CKPrice").value(0)),
              qdb::Decimal::fromString(cost));
    f->bSave->trigger();
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(text("select InOutTypeNo || '/' || Amount from CKJHCheck where OrderNo=$1", {no}), QStringLiteral("2/276.00"));
    const QStringList rows0 = rows(QStringLiteral("CKJHCheck"), no);
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(books(), QStringLiteral("107.00/50.00/184.00/50.00/1000.00"));
    EXPECT_EQ(returned(order), QStringLiteral("3.0000 8.0000"));
    EXPECT_EQ(text("select string_agg(InStoreQty::text, ' ' order by SerialNo) from JHReOrderDetail where OrderNo=$1",
                   {ret}),
              QStringLiteral("3.0000 8.0000"));
    f->bUnCheck->trigger();
    EXPECT_EQ(rows(QStringLiteral("CKJHCheck"), no), rows0);
    f->bCheck->trigger();
    f->bRed->trigger();
    messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(books(), books0);
    EXPECT_EQ(returned(order), QStringLiteral("0.0000 0.0000"));
    delete f;
}

// Two returns filled from one received order before either was audited each
// return all of G2: the second is refused at its audit, its quantities read
// again under the order's lock; so are two returns to the supplier made from
// two return orders (settled by none) that together send back more than came.
TEST_F(ReturnOrderTest, TwoReturnsOfOneOrderReturnWhatWasReceivedOnce)
{
    const QString order = receivedOrder();
    // two return orders settled by goods, both of 3 G1 and 8 G2
    TfrmBuyReturnOrder *a = returnOf(order), *b = returnOf(order);
    for (TfrmBuyReturnOrder *f : {a, b}) {
        child<QCheckBox>(f, "chkSelectStore")->click();
        f->bSave->trigger();
    }
    a->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QStringList before = rows(QStringLiteral("JHReOrder"), QString());
    b->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单第2行的数量超出进货订单《") + order +
                                    QStringLiteral("》可退货的数量（0），不能审核！")});
    EXPECT_EQ(rows(QStringLiteral("JHReOrder"), QString()), before);
    EXPECT_EQ(returned(order), QStringLiteral("3.0000 8.0000"));
    messages.clear();
    a->bUnCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    b->bDeleteOrder->trigger();
    a->bDeleteOrder->trigger();
    messages.clear();
    delete a;
    delete b;

    // two return orders of no settle mode, each of 3 G1 and 8 G2, and a
    // return to the supplier made from each
    QStringList returnOrders;
    for (int i = 0; i < 2; ++i) {
        TfrmBuyReturnOrder *o = returnOf(order);
        o->bSave->trigger();
        o->bCheck->trigger();
        returnOrders << o->dbOrderNo->text();
        delete o;
    }
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    std::vector<TfrmCKJHOrder *> back;
    for (const QString &ret : returnOrders) {
        TfrmCKJHOrder *f = open<TfrmCKJHOrder>();
        f->bAdd->trigger();
        f->suiCmbInStoreType->setCurrentIndex(1);
        chooseIn("frmSelectReBOrder", ret);
        child<QPushButton>(f, "bt")->click();
        f->bSave->trigger();
        back.push_back(f);
    }
    back[0]->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    back[1]->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单第2行的数量超出进货退回单《") + returnOrders[1] +
                                    QStringLiteral("》未退货的数量（0），不能审核！")});
    EXPECT_EQ(returned(order), QStringLiteral("3.0000 8.0000"));
    for (TfrmCKJHOrder *f : back)
        delete f;
}

} // namespace
