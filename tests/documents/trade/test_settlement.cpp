// Settlements through the windows, on both sides: every bill that generates a
// settling payment (collection), its payment reversed in red on its own, gives
// the settled bill back what it showed before; a payment line of the wrong
// sign and a bill settled at once beyond its amount are refused, naming the
// bill, with nothing changed.
#include "documents/trade/BuyOrder.h"
#include "documents/trade/BuyReturnOrder.h"
#include "documents/trade/CKJHOrder.h"
#include "documents/trade/JHExpense.h"
#include "documents/trade/JHPay.h"
#include "documents/trade/SaleDelivery.h"
#include "documents/trade/SaleExpense.h"
#include "documents/trade/SaleOrder.h"
#include "documents/trade/SalePay.h"
#include "documents/trade/SaleReturnOrder.h"
#include "tests/documents/trade/SalesFixture.h"

#include <QComboBox>
#include <QToolButton>

namespace {

// A settled bill and the payment (collection) that settles it.
struct Settled {
    // The table names are put into SQL text and the numbers are bound as parameters. An empty pay
    // means that no payment was generated.
    QString table, bill, payTable, pay;
};

// Each helper drives a window to a given state and returns either the numbers needed to find the
// result or the window itself. The generators end in a Settled, which names a bill and its
// payment, and settledOf reads that bill's paid and written-off amounts back. The tests then
// reverse the payment or offer an amount that must be refused. A purchase flag picks the window,
// table and link names, so both sides run through the same steps. Messages are shared by all
// steps, and the loops clear them at the start of a case.
class SettlementTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // expenses numbered from 1 again
        db().executeBatch(QStringLiteral("delete from JHExpenseDetail; delete from JHExpense; "
                                         "delete from XSExpenseDetail; delete from XSExpense"));
        // The one expense that settledExpense picks. The conflict clause lets the insert run
        // before each test.
        exec("insert into JBExpense (ExpenseNo, ExpenseCode, ExpenseName) values ('E1', 'F01', '运费') "
             "on conflict do nothing");
        // Entries for the two payment tables, left as they are when already there.
        exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('JHPay','FK',0,0,0),"
             " ('XSReceive','SK',0,0,0) on conflict do nothing");
        // audited orders with goods received (delivered) to return against
        for (const auto &[order, party, progress] :
             {std::tuple{"JD9", "SupplierNo", "InStoreQty"}, std::tuple{"XD9", "ClientNo", "OutStoreQty"}}) {
            // The order number alone decides the side, and the table, party and progress column
            // follow from it.
            const bool purchase = QLatin1String(order) == QLatin1String("JD9");
            const char *table = purchase ? "JHOrder" : "XSOrder";
            insert(table, {{"OrderNo", QLatin1String(order)}, {"OrderDate", QDateTime::currentDateTime()},
                           {party, purchase ? QStringLiteral("P1") : QStringLiteral("C1")},
                           {"StoreNo", QStringLiteral("S1")}, {"CheckFlag", 1}});
            // All 10 were received or delivered and none returned, so a return order filled from
            // here is for 10 at 20, the 200.00 seen in the cases.
            insert(QByteArray(QByteArray(table) + "Detail").constData(),
                   {{"OrderNo", QLatin1String(order)}, {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G1")},
                    {"Unit", QStringLiteral("个")}, {"UnitRate", 1}, {"Quantity", 10}, {"OrigPrice", 20},
                    {"Price", 20}, {"DisCount", 100}, {"TaxRate", 0}, {progress, 10}, {"ReturnQty", 0}});
        }
    }
    // The box differs by side but the code typed into it is "0001" on both.
    static QString partyBox(bool purchase) { return purchase ? QStringLiteral("suidbSupplier") : QStringLiteral("suidbClient"); }
    // Both amounts in one string, so that a write-off left behind fails the comparison just as a
    // payment would.
    static QString settledOf(const Settled &s)
    {
        return text(QStringLiteral("select PayAmount || '/' || AdjustAmount from %1 where OrderNo=$1").arg(s.table), {s.bill});
    }
    // Returns the same window, which the caller still has to delete. It expects silence, so a test
    // that wants a refusal has to press the buttons itself.
    template <class F> F *audited(F *f)
    {
        f->bSave->trigger();
        f->bCheck->trigger();
        EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        return f;
    }

    // A receipt or delivery of type 1 or 2 of 2 G1 at 30, settled at once
    // (paid now and written off as given), saved and audited.
    Settled settledAtOnce(bool purchase, int type, const char *paidNow = nullptr, const char *writtenOff = nullptr)
    {
        // The bill comes to 2 at 30, that is 60. With neither amount given, the tick settles all
        // of it. No message is checked here, because one test calls this to be refused and reads
        // the messages afterwards.
        TfrmTradeBill *f = purchase ? static_cast<TfrmTradeBill *>(open<TfrmCKJHOrder>())
                                    : static_cast<TfrmTradeBill *>(open<TfrmCKXSOrder>());
        f->bAdd->trigger();
        f->suiCmbInStoreType->setCurrentIndex(type - 1);
        // Qt emits activated for a user's choice and not for setCurrentIndex, so the signal is
        // raised by hand for the window to react to the type. Types count from 1 and the box from
        // 0.
        emit f->suiCmbInStoreType->activated(type - 1);
        // Qualified because the int parameter called type hides the inherited function of that
        // name.
        TradeTest::type(child(f, partyBox(purchase).toLatin1().constData()), QStringLiteral("0001"));
        TradeTest::type(child(f, "suidbStoreName"), QStringLiteral("001"));
        setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
        setCell(f, 0, "Quantity", 2);
        setCell(f, 0, "Price", 30);
        // Ticked after the line is complete, when there is an amount to settle; the amounts below
        // are then typed over what the tick proposes.
        child<QCheckBox>(f, "chkCollateMoney")->click();
        TradeTest::type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        if (paidNow)
            TradeTest::type(child(f, "suiThisPatchAmount"), QLatin1String(paidNow));
        if (writtenOff)
            TradeTest::type(child(f, "suiDBAdjAmt"), QLatin1String(writtenOff));
        f->bSave->trigger();
        f->bCheck->trigger();
        const QString table = purchase ? QStringLiteral("CKJHCheck") : QStringLiteral("CKXSCheck");
        // Read before the window is deleted, as the number is needed for the query and the result.
        const QString no = f->dbOrderNo->text();
        delete f;
        // The link column is null when the audit was refused, and coalesce turns that into the
        // empty pay the refusal test looks for.
        return {table, no, purchase ? QStringLiteral("JHPay") : QStringLiteral("XSReceive"),
                text(QStringLiteral("select coalesce(%1,'') from %2 where OrderNo=$1")
                         .arg(purchase ? QLatin1String("JHPayOrderNo") : QLatin1String("XSReceiveOrderNo"), table),
                     {no})};
    }

    // An order (from, a return order against JD9 / XD9) in the goods-and-money
    // mode, saved and audited: its generated goods bill and payment.
    Settled goodsAndMoneyOrder(bool purchase, bool returnOrder)
    {
        // Both branches end in the same base type, so the tick, account and audit below are
        // written once for four windows.
        TfrmTradeOrder *f;
        if (returnOrder) {
            f = purchase ? static_cast<TfrmTradeOrder *>(open<TfrmBuyReturnOrder>())
                         : static_cast<TfrmTradeOrder *>(open<TfrmSaleReturnOrder>());
            f->bAdd->trigger();
            TradeTest::type(child(f, partyBox(purchase).toLatin1().constData()), QStringLiteral("0001"));
            // The order chosen is the one seeded in SetUp, and the click on "bt" copies its
            // returnable line. No quantity is typed, so the whole 10 go back.
            chooseIn(purchase ? "frmSelectBOrder" : "frmSelectSOrder", purchase ? QStringLiteral("JD9") : QStringLiteral("XD9"));
            child<QPushButton>(f, "bt")->click();
        } else {
            f = purchase ? static_cast<TfrmTradeOrder *>(open<TfrmBuyOrder>())
                         : static_cast<TfrmTradeOrder *>(open<TfrmSaleOrder>());
            f->bAdd->trigger();
            TradeTest::type(child(f, partyBox(purchase).toLatin1().constData()), QStringLiteral("0001"));
            TradeTest::type(child(f, "suidbStoreName"), QStringLiteral("001"));
            setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
            // No price is typed, so the goods' own price applies: 3 at 12 makes 36 on the purchase
            // side and 3 at 15 makes 45 on the sales side.
            setCell(f, 0, "Quantity", 3);
        }
        child<QCheckBox>(f, "chkSelectPayNStore")->click();
        TradeTest::type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        audited(f);
        // Supplies the names of the goods bill, the payment and the two link columns for the side,
        // for orders and return orders alike.
        const doc::SideDef &s = doc::sideOf(purchase ? doc::Side::Purchase : doc::Side::Sale);
        // Copied out while the window exists, since the lookups below run after it is gone.
        const QString no = f->dbOrderNo->text(), table = f->strMTableName;
        delete f;
        const auto link = [&](const QString &column) {
            return text(QStringLiteral("select coalesce(%1,'') from %2 where OrderNo=$1").arg(column, table), {no});
        };
        // The settled bill is the generated goods bill and not the order, because that is where
        // the payment's amount is recorded.
        return {s.goodsBill, link(s.goodsLink), s.payBill, link(s.payLink)};
    }

    // An expense of 200 of the type, settled at once, saved and audited.
    Settled settledExpense(bool purchase, const char *kind)
    {
        // The kind decides the sign. On the purchase side 对方垫付 settles at 200 and 我方垫付 at -200; on
        // the sales side the two are the other way round.
        TfrmRootOrderBill *f = purchase ? static_cast<TfrmRootOrderBill *>(open<TfrmJHExpense>())
                                        : static_cast<TfrmRootOrderBill *>(open<TfrmXSExpense>());
        f->bAdd->trigger();
        TradeTest::type(child(f, partyBox(purchase).toLatin1().constData()), QStringLiteral("0001"));
        child<QComboBox>(f, "suidbExpenseType")->setCurrentText(QString::fromUtf8(kind));
        // The field is written as well as the box, since a choice made from code does not raise
        // activated. The record must be in edit state before setValue.
        f->dtsMain->edit();
        f->dtsMain->fieldByName(QStringLiteral("ExpenseType")).setValue(QString::fromUtf8(kind));
        // The answer is arranged before the cell is typed, because the short text 运 is just the
        // start of the name 运费 and leaves the choice to the chooser.
        pickIn("frmSelectExpense", "ExpenseNo", {QStringLiteral("E1")});
        setCell(f, 0, "ExpenseName", QStringLiteral("运"));
        setCell(f, 0, "Amount", 200);
        child<QCheckBox>(f, "chkCollateMoney")->click();
        TradeTest::type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        audited(f);
        const QString table = f->strMTableName, no = f->dbOrderNo->text();
        delete f;
        const doc::SideDef &s = doc::sideOf(purchase ? doc::Side::Purchase : doc::Side::Sale);
        // Here the expense itself is the settled bill, so its own table and number go first.
        return {table, no, s.payBill,
                text(QStringLiteral("select coalesce(%1,'') from %2 where OrderNo=$1").arg(s.payLink, table), {no})};
    }

    // A new payment (collection) of type 1 for the party whose line settles
    // the bill by amount (0: its open amount as the chooser offers it).
    TfrmTradePay *payment(bool purchase, const QString &bill, const char *amount = nullptr)
    {
        // The window comes back filled but not saved, so the caller decides whether the audit
        // should pass or be refused, and deletes it. A null amount keeps what the chooser brought
        // in.
        TfrmTradePay *f = purchase ? static_cast<TfrmTradePay *>(open<TfrmJHPay>())
                                   : static_cast<TfrmTradePay *>(open<TfrmXSPay>());
        f->bAdd->trigger();
        TradeTest::type(child(f, partyBox(purchase).toLatin1().constData()), QStringLiteral("0001"));
        // The handler must be in place before btBB opens the chooser. It runs later than this
        // line, so it holds its own copy of the bill number.
        handlers[purchase ? QStringLiteral("frmSelectPayDetail") : QStringLiteral("frmSelectReciveDetail")] =
            [bill](TfrmRoot &form) {
                // A cast to a reference throws if another form turns up, where a pointer would be
                // null.
                auto &c = dynamic_cast<TfrmSelectOpenBills &>(form);
                c.btQuery->click();
                // The bill has to be on offer as an open one. On failure the assertion leaves the
                // handler before anything is selected.
                ASSERT_TRUE(c.dtsMain->locate(QStringLiteral("PDOrderNo"), bill)) << bill.toStdString();
                // Clears the selection first, so that the payment gets one line even if the query
                // left a row selected.
                c.dbgMain->selectionModel()->clearSelection();
                c.dbgMain->selectRow(c.dtsMain->recNo());
                c.btSelect->click();
            };
        f->btBB->click();
        // Replaces the open amount, for instance 70 against an open 100, or 101 to go one beyond
        // it.
        if (amount)
            setCell(f, 0, "NowCollated", QString::fromLatin1(amount));
        TradeTest::type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        // Read back from the line and typed as the payment's total, so the two agree and an audit
        // is refused for the line and not for a difference between them.
        const qdb::Decimal lines = f->dtsDetail->fieldByName(QStringLiteral("Amount")).asDecimal();
        TradeTest::type(child(f, "suidbPayAmount"), lines.toPlainString());
        return f;
    }
    // A receipt (delivery) of type 1 of 100 (G1 4 at 25), not settled, audited.
    QString openBill(bool purchase)
    {
        // chkCollateMoney stays clear, so the bill is audited with its whole 100 still open for a
        // payment to settle.
        TfrmTradeBill *f = purchase ? static_cast<TfrmTradeBill *>(open<TfrmCKJHOrder>())
                                    : static_cast<TfrmTradeBill *>(open<TfrmCKXSOrder>());
        f->bAdd->trigger();
        TradeTest::type(child(f, partyBox(purchase).toLatin1().constData()), QStringLiteral("0001"));
        TradeTest::type(child(f, "suidbStoreName"), QStringLiteral("001"));
        setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
        setCell(f, 0, "Quantity", 4);
        setCell(f, 0, "Price", 25);
        audited(f);
        const QString no = f->dbOrderNo->text();
        delete f;
        return no;
    }
};

// Every generator of a settlement, its payment (collection) then reversed in
// red on its own: the bill shows what it showed before the payment.
TEST_F(SettlementTest, APaymentReversedOnItsOwnGivesTheBillBackWhatItShowedBefore)
{
    // Each generator is stored as a function and runs inside the loop, after the messages are
    // cleared and under its own trace. Returns and the expenses in the opposite direction settle
    // below zero, so the reversal is tried from both signs.
    const struct {
        const char *what;
        std::function<Settled()> generate;
        const char *settled; // the bill's PayAmount/AdjustAmount the payment left
    } cases[] = {
        {"receipt settled at once", [this] { return settledAtOnce(true, 1); }, "60.00/0.00"},
        {"return to the supplier settled at once", [this] { return settledAtOnce(true, 2); }, "-60.00/0.00"},
        {"delivery settled at once", [this] { return settledAtOnce(false, 1); }, "60.00/0.00"},
        {"return from the client settled at once", [this] { return settledAtOnce(false, 2); }, "-60.00/0.00"},
        {"purchase order, goods and money", [this] { return goodsAndMoneyOrder(true, false); }, "36.00/0.00"},
        {"purchase return order, goods and money", [this] { return goodsAndMoneyOrder(true, true); }, "-200.00/0.00"},
        {"sales order, goods and money", [this] { return goodsAndMoneyOrder(false, false); }, "45.00/0.00"},
        {"sales return order, goods and money", [this] { return goodsAndMoneyOrder(false, true); }, "-200.00/0.00"},
        {"purchase expense the supplier advanced", [this] { return settledExpense(true, "对方垫付"); }, "200.00/0.00"},
        {"purchase expense the firm advanced", [this] { return settledExpense(true, "我方垫付"); }, "-200.00/0.00"},
        {"sales expense the firm advanced", [this] { return settledExpense(false, "我方垫付"); }, "200.00/0.00"},
        {"sales expense the client advanced", [this] { return settledExpense(false, "对方垫付"); }, "-200.00/0.00"},
        {"payment", [this] {
             // Pays 70 of an open 100, so a part payment has to be taken back exactly as well as a
             // full one.
             const QString bill = openBill(true);
             TfrmTradePay *p = payment(true, bill, "70");
             audited(p);
             const Settled s{QStringLiteral("CKJHCheck"), bill, QStringLiteral("JHPay"), p->dbOrderNo->text()};
             delete p;
             return s;
         }, "70.00/0.00"},
        {"collection", [this] {
             const QString bill = openBill(false);
             TfrmTradePay *p = payment(false, bill, "70");
             audited(p);
             const Settled s{QStringLiteral("CKXSCheck"), bill, QStringLiteral("XSReceive"), p->dbOrderNo->text()};
             delete p;
             return s;
         }, "70.00/0.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before generate, whose helpers expect an empty list.
        messages.clear();
        const Settled s = c.generate();
        ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        // Without a number there would be no payment to open and reverse below.
        ASSERT_FALSE(s.pay.isEmpty());
        EXPECT_EQ(settledOf(s), QLatin1String(c.settled));
        // Opened by its number in its own window, so the reversal starts from the payment and not
        // from the bill that generated it.
        TfrmTradePay *p = s.payTable == QLatin1String("JHPay") ? static_cast<TfrmTradePay *>(open<TfrmJHPay>(s.pay))
                                                               : static_cast<TfrmTradePay *>(open<TfrmXSPay>(s.pay));
        p->bRed->trigger();
        // Takes out the one question the reversal is expected to ask; anything else that was shown
        // still fails the next check.
        messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
        EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        EXPECT_NE(p->dbOrderNo->text(), s.pay); // the red payment is shown
        // Read from the settled bill, which was not itself touched: 60.00, -200.00 or 70.00 must
        // all come back to nothing.
        EXPECT_EQ(settledOf(s), QStringLiteral("0.00/0.00"));
        delete p;
    }
}

// A payment line against a bill in the other direction, or beyond what is
// open, is refused naming the bill; nothing changes. Both sides.
TEST_F(SettlementTest, APaymentLineOfTheWrongSignOrBeyondTheBillIsRefused)
{
    for (const bool purchase : {true, false}) {
        // Against an open 100: the full amount with the sign turned, a part of it with the sign
        // turned, and one more than is open.
        for (const char *amount : {"-100", "-30", "101"}) {
            SCOPED_TRACE(std::string(purchase ? "purchase " : "sales ") + amount);
            messages.clear();
            // A new bill for each amount, so no round depends on what an earlier one left open.
            const QString bill = openBill(purchase);
            TfrmTradePay *f = payment(purchase, bill, amount);
            f->bSave->trigger();
            // The save accepts the amount without a word; it is the audit that refuses it.
            ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
            const QStringList before = rows(f->strMTableName, QString());
            f->bCheck->trigger();
            // The sign is judged before the size: -100 is as large as the bill but gets the
            // message about opposite signs.
            const QString why = QString::fromLatin1(amount).startsWith(QLatin1Char('-'))
                                    ? QStringLiteral("的结算金额与单据金额的正负相反，不能结算！")
                                    : QStringLiteral("的结算金额不能大于单据金额！");
            EXPECT_EQ(messages, QStringList{QStringLiteral("单据《") + bill + QStringLiteral("》") + why});
            EXPECT_EQ(rows(f->strMTableName, QString()), before);
            // One string covers both ends: the payment is still unaudited (0) and the bill has
            // nothing paid (0.00). The payment's number is $1 and the bill's is $2.
            EXPECT_EQ(text(QStringLiteral("select CheckFlag || '/' || (select PayAmount from %1 where OrderNo=$2) from %2 "
                                          "where OrderNo=$1")
                               .arg(purchase ? QLatin1String("CKJHCheck") : QLatin1String("CKXSCheck"),
                                    f->strMTableName),
                           {f->dbOrderNo->text(), bill}),
                      QStringLiteral("0/0.00"));
            delete f;
        }
    }
}

// A receipt or delivery settled at once beyond its amount (paid, written off
// and the order's prepayment taken together) is refused; nothing posts.
TEST_F(SettlementTest, ABillSettledAtOnceBeyondItsAmountIsRefused)
{
    // Amounts are typed as positive for a return too, though its PayAmount is kept negative, so 61
    // on a return of 60 counts as too much and not as the wrong sign. In the third case 60 is
    // allowed by itself, and the 5 written off takes the total to 65.
    const struct {
        const char *what;
        bool purchase;
        int type;
        const char *paid, *writtenOff;
    } cases[] = {
        {"receipt of 60 paid 90", true, 1, "90", nullptr},
        {"return to the supplier of 60 paid 61", true, 2, "61", nullptr},
        {"delivery of 60 collected in full and 5 written off", false, 1, "60", "5"},
        {"receipt paid a negative amount", true, 1, "-10", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // Purchase and sales books are joined, so a posting that strays to the other side is
        // noticed too.
        const QString books0 = TradeTest::books() + QLatin1Char('|') + SalesTest::books();
        // The helper saves and tries to audit. The refusal leaves a saved bill, whose number the
        // message has to name.
        const Settled s = settledAtOnce(c.purchase, c.type, c.paid, c.writtenOff);
        // Of these cases the paid amount of -10 is the one that leads to the message about signs.
        const QString why = QString::fromLatin1(c.paid).startsWith(QLatin1Char('-'))
                                ? QStringLiteral("的结算金额与单据金额的正负相反，不能结算！")
                                : QStringLiteral("的结算金额不能大于单据金额！");
        EXPECT_EQ(messages, QStringList{QStringLiteral("单据《") + s.bill + QStringLiteral("》") + why});
        EXPECT_EQ(TradeTest::books() + QLatin1Char('|') + SalesTest::books(), books0);
        // The bill is there but unaudited, and the settlement typed into it was not recorded as
        // paid.
        EXPECT_EQ(text(QStringLiteral("select CheckFlag || '/' || PayAmount from %1 where OrderNo=$1").arg(s.table), {s.bill}),
                  QStringLiteral("0/0.00"));
        EXPECT_TRUE(s.pay.isEmpty());
    }
}

} // namespace
