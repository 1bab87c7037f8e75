// Goods that went back against an order, on both sides through the windows: a
// receipt (delivery) made from the order is not taken back (un-audited or
// reversed in red) below what came back against it, and a return made from a
// return order takes no more than the order received and has not had back,
// whatever that leaves (an order line of a set of an earlier build may hold
// more returned than received). Both read the order line under its lock.
#include "documents/trade/BuyOrder.h"
#include "documents/trade/BuyReturnOrder.h"
#include "documents/trade/CKJHOrder.h"
#include "documents/trade/SaleDelivery.h"
#include "documents/trade/SaleOrder.h"
#include "documents/trade/SaleReturnOrder.h"
#include "tests/documents/framework/Workstation.h"
#include "tests/documents/trade/SalesFixture.h"

namespace {

// The windows and words of one side.
struct Side {
    bool purchase;
    const char *party, *orderFinder, *returnFinder;
    QString orderLines, progress, orderWord, returnWord, kept;
};

const Side kPurchase{true,
                     "suidbSupplier",
                     "frmSelectBOrder",
                     "frmSelectReBOrder",
                     QStringLiteral("JHOrderDetail"),
                     QStringLiteral("InStoreQty"),
                     QStringLiteral("进货订单"),
                     QStringLiteral("进货退回单"),
                     QStringLiteral("已入库未退货")};
const Side kSales{false,
                  "suidbClient",
                  "frmSelectSOrder",
                  "frmSelectReSOrder",
                  QStringLiteral("XSOrderDetail"),
                  QStringLiteral("OutStoreQty"),
                  QStringLiteral("销售订单"),
                  QStringLiteral("销售退回单"),
                  QStringLiteral("已出库未退货")};

class ReturnedAgainstTest : public SalesTest {
protected:
    // What both sides hold: stock, balances, the account.
    static QString allBooks() { return TradeTest::books() + QLatin1Char('|') + SalesTest::books(); }
    static QStringList everyRow() { return fixture::snapshot(db(), fixture::postedTables()); }
    void expectNoMessages()
    {
        messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
        EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        messages.clear();
    }
    QString lineOf(const Side &s, const QString &order)
    {
        return text(QStringLiteral("select %1 || '/' || ReturnQty from %2 where OrderNo=$1")
                        .arg(s.progress, s.orderLines),
                    {order});
    }

    // Saves and audits the bill in the window, closes it: its number.
    QString audited(TfrmRootOrder *f)
    {
        f->bSave->trigger();
        f->bCheck->trigger();
        expectNoMessages();
        const QString no = f->dbOrderNo->text();
        delete f;
        return no;
    }
    template <class Buy, class Sale> TfrmTradeOrder *orderWindow(const Side &s, const QString &no = QString())
    {
        return s.purchase ? static_cast<TfrmTradeOrder *>(open<Buy>(no)) : static_cast<TfrmTradeOrder *>(open<Sale>(no));
    }
    // An audited order of 5 G1 into store 001, in no settle mode or settled by goods (mode 1).
    QString order(const Side &s, bool byGoods = false)
    {
        TfrmTradeOrder *f = orderWindow<TfrmBuyOrder, TfrmSaleOrder>(s);
        f->bAdd->trigger();
        type(child(f, s.party), QStringLiteral("0001"));
        type(child(f, "suidbStoreName"), QStringLiteral("001"));
        setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
        setCell(f, 0, "Quantity", 5);
        if (byGoods)
            child<QCheckBox>(f, "chkSelectStore")->click();
        return audited(f);
    }
    // A new receipt (delivery) of type 1 or 2 filled from the source through "订单号".
    TfrmTradeBill *bill(const Side &s, int type, const QString &source)
    {
        TfrmTradeBill *f = s.purchase ? static_cast<TfrmTradeBill *>(open<TfrmCKJHOrder>())
                                      : static_cast<TfrmTradeBill *>(open<TfrmCKXSOrder>());
        f->bAdd->trigger();
        f->suiCmbInStoreType->setCurrentIndex(type - 1);
        TradeTest::type(child(f, s.party), QStringLiteral("0001"));
        chooseIn(type == 1 ? s.orderFinder : s.returnFinder, source);
        child<QPushButton>(f, "bt")->click();
        return f;
    }
    // An audited return order of what the order has to return, in no settle
    // mode or settled by goods and money (mode 3).
    QString returnOrder(const Side &s, const QString &order, bool goodsAndMoney)
    {
        TfrmTradeOrder *f = orderWindow<TfrmBuyReturnOrder, TfrmSaleReturnOrder>(s);
        f->bAdd->trigger();
        type(child(f, s.party), QStringLiteral("0001"));
        chooseIn(s.orderFinder, order);
        child<QPushButton>(f, "bt")->click();
        if (goodsAndMoney) {
            child<QCheckBox>(f, "chkSelectPayNStore")->click();
            type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        }
        return audited(f);
    }
    // Un-audits the return order.
    void unAuditReturnOrder(const Side &s, const QString &no)
    {
        TfrmTradeOrder *r = orderWindow<TfrmBuyReturnOrder, TfrmSaleReturnOrder>(s, no);
        r->bUnCheck->trigger();
        expectNoMessages();
        delete r;
    }
    static void takeBack(TfrmRootOrder *f, bool red) { (red ? f->bRed : f->bUnCheck)->trigger(); }
};

// Order of 5, received (delivered) by a bill made from it; a return order of
// no settle mode for the 5, audited; a goods-and-money return order brings
// the 5 back. Taking the bill back is refused then; so is a return of 1 made
// from the first return order (nothing open), and again once the order line
// shows less received than returned, as a set of an earlier build may. With
// the goods-and-money return order un-audited the bill is taken back, and the
// books are as before it.
TEST_F(ReturnedAgainstTest, NothingGoesBackBeyondWhatTheOrderReceived)
{
    const struct {
        const Side &side;
        bool red;
    } cases[] = {{kPurchase, true}, {kPurchase, false}, {kSales, true}, {kSales, false}};
    for (const auto &c : cases) {
        const Side &s = c.side;
        SCOPED_TRACE(std::string(s.purchase ? "purchase, " : "sales, ") + (c.red ? "red reversal" : "un-audit"));
        const QString order = this->order(s);
        const QString books0 = allBooks();
        TfrmTradeBill *goods = bill(s, 1, order);
        goods->bSave->trigger();
        goods->bCheck->trigger();
        expectNoMessages();
        const QString plain = returnOrder(s, order, false);
        const QString settled = returnOrder(s, order, true);
        EXPECT_EQ(lineOf(s, order), QStringLiteral("5.0000/5.0000"));

        QStringList before = everyRow();
        takeBack(goods, c.red);
        messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
        EXPECT_EQ(messages, QStringList{QStringLiteral("该单第1行的数量超出") + s.orderWord + QStringLiteral("《") + order +
                                        QStringLiteral("》") + s.kept + QStringLiteral("的数量（0），不能") +
                                        (c.red ? QStringLiteral("冲红") : QStringLiteral("反审核")) + QStringLiteral("！")});
        messages.clear();
        EXPECT_EQ(everyRow(), before);

        TfrmTradeBill *back = bill(s, 2, plain);
        setCell(back, 0, "Quantity", 1);
        back->bSave->trigger();
        expectNoMessages();
        for (const char *open : {"0", "-5"}) {
            SCOPED_TRACE(open);
            if (QLatin1String(open) == QLatin1String("-5"))
                exec(QStringLiteral("update %1 set %2=0 where OrderNo=$1").arg(s.orderLines, s.progress), {order});
            before = everyRow();
            back->bCheck->trigger();
            EXPECT_EQ(messages, QStringList{QStringLiteral("该单第1行的数量超出") + s.returnWord + QStringLiteral("《") +
                                            plain + QStringLiteral("》未退货的数量（") + QLatin1String(open) +
                                            QStringLiteral("），不能审核！")});
            messages.clear();
            EXPECT_EQ(everyRow(), before);
        }
        exec(QStringLiteral("update %1 set %2=5 where OrderNo=$1").arg(s.orderLines, s.progress), {order});
        back->bDeleteOrder->trigger();
        messages.clear();
        delete back;

        // nothing back against the order once the goods-and-money return order is taken back
        unAuditReturnOrder(s, settled);
        takeBack(goods, c.red);
        expectNoMessages();
        EXPECT_EQ(lineOf(s, order), QStringLiteral("0.0000/0.0000"));
        EXPECT_EQ(allBooks(), books0);
        delete goods;
    }
}

// Another workstation brings goods back against the order (the returned
// quantity raised under the order's lock) while a window takes the receipt
// (delivery) back: the window waits for the lock, then finds the goods back
// and refuses.
TEST_F(ReturnedAgainstTest, ATakeBackWaitsForAReturnPostedElsewhere)
{
    for (const Side *s : {&kPurchase, &kSales}) {
        SCOPED_TRACE(s->purchase ? "purchase" : "sales");
        const QString order = this->order(*s);
        TfrmTradeBill *goods = bill(*s, 1, order);
        goods->bSave->trigger();
        goods->bCheck->trigger();
        expectNoMessages();
        const QString orders = s->purchase ? QStringLiteral("JHOrder") : QStringLiteral("XSOrder");
        std::atomic<bool> holds{false};
        fixture::Workstation other([&](qdb::Connection &db) {
            qdb::inTransaction(db, [&] {
                posting::Postings p(db, false, QStringLiteral("李四"));
                p.LockBill(orders, order);
                holds = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                db.execute(QStringLiteral("update %1 set ReturnQty=2 where OrderNo=$1").arg(s->orderLines), {order});
            });
        });
        while (!holds && !other.done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        goods->bUnCheck->trigger();
        other.join();
        EXPECT_TRUE(other.error.isEmpty()) << other.error.toStdString();
        EXPECT_EQ(messages, QStringList{QStringLiteral("该单第1行的数量超出") + s->orderWord + QStringLiteral("《") + order +
                                        QStringLiteral("》") + s->kept + QStringLiteral("的数量（3），不能反审核！")});
        messages.clear();
        EXPECT_EQ(lineOf(*s, order), QStringLiteral("5.0000/2.0000"));
        delete goods;
    }
}

// An order settled by goods (mode 1) with a return order standing against
// it: its red reversal, which takes back the goods bill it generated while the
// order keeps what it received, is refused as its un-audit is; with the
// return order un-audited it goes through.
TEST_F(ReturnedAgainstTest, AnOrderThatBroughtItsGoodsIsNotReversedWhileAReturnStandsAgainstIt)
{
    for (const Side *s : {&kPurchase, &kSales}) {
        SCOPED_TRACE(s->purchase ? "purchase" : "sales");
        const QString order = this->order(*s, true);
        const QString plain = returnOrder(*s, order, false);
        const QStringList before = everyRow();
        TfrmTradeOrder *f = orderWindow<TfrmBuyOrder, TfrmSaleOrder>(*s, order);
        f->bRed->trigger();
        messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
        EXPECT_EQ(messages, QStringList{QStringLiteral("该单已被退货单引用，不能冲红！")});
        messages.clear();
        EXPECT_EQ(everyRow(), before);

        unAuditReturnOrder(*s, plain);
        f->bRed->trigger();
        expectNoMessages();
        delete f;
    }
}

// A receipt (delivery) an order settled by goods generated, with goods gone
// back against that order: its un-audit is refused for what it is, a bill
// only its order takes back, not for what the order line still holds.
TEST_F(ReturnedAgainstTest, AGeneratedBillIsToldToGoBackWithItsOrderFirst)
{
    for (const Side *s : {&kPurchase, &kSales}) {
        SCOPED_TRACE(s->purchase ? "purchase" : "sales");
        const QString order = this->order(*s, true);
        const QString generated =
            s->purchase ? link("JHOrder", order, "CKJHCheckOrderNO") : link("XSOrder", order, "CKXSCheckOrderNo");
        ASSERT_FALSE(generated.isEmpty());
        returnOrder(*s, order, true);
        EXPECT_EQ(lineOf(*s, order), QStringLiteral("5.0000/5.0000"));
        const QStringList before = everyRow();
        TfrmTradeBill *f = s->purchase ? static_cast<TfrmTradeBill *>(open<TfrmCKJHOrder>(generated))
                                       : static_cast<TfrmTradeBill *>(open<TfrmCKXSOrder>(generated));
        f->bUnCheck->trigger();
        EXPECT_EQ(messages, QStringList{QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！")});
        messages.clear();
        EXPECT_EQ(everyRow(), before);
        delete f;
    }
}

} // namespace
