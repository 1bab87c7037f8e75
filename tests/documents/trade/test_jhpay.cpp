// The supplier payment through its window: open bills chosen and the amount
// spread over them, the five pay types audited, un-audited back to every row
// and reversed in red to nothing; and what it refuses.
#include "documents/trade/BuyOrder.h"
#include "documents/trade/CKJHOrder.h"
#include "documents/trade/JHPay.h"
#include "tests/documents/trade/TradeFixture.h"

#include <QComboBox>
#include <QToolButton>

namespace {

// Sets up supplier debts through the receipt window and settles them through the payment window.
// receipt() leaves an audited bill in the tables and returns its number; chooseBills() registers
// the answer the bill chooser will give; newPay() returns an unsaved payment that the caller
// saves, audits and deletes. chooseBills() has to come before the click on btBB that opens the
// chooser. books() shows the totals and paid() what one bill has had settled, so a test can follow
// a payment from its lines to both.
class PayTest : public TradeTest {
protected:
    // An audited receipt of one G1 at the price into S1 for P1.
    QString receipt(int price, bool settled = false)
    {
        TfrmCKJHOrder *f = open<TfrmCKJHOrder>();
        f->bAdd->trigger();
        type(child(f, "suidbSupplier"), QStringLiteral("0001"));
        type(child(f, "suidbStoreName"), QStringLiteral("001"));
        setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
        setCell(f, 0, "Quantity", 1);
        setCell(f, 0, "Price", price);
        // Settling at once makes the audit generate a payment, whose number the last test reads
        // from JHPayOrderNo.
        if (settled) {
            child<QCheckBox>(f, "chkCollateMoney")->click();
            type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        }
        f->bSave->trigger();
        f->bCheck->trigger();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        // The number is read from the window, so this must come before the delete.
        const QString no = f->dbOrderNo->text();
        delete f;
        return no;
    }
    // The chooser picks these bills.
    void chooseBills(const QStringList &bills)
    {
        // The handler stays registered until another replaces it: WhatThePaymentRefuses sets it
        // once and lets two payments choose the same bill with it.
        handlers[QStringLiteral("frmSelectPayDetail")] = [bills](TfrmRoot &form) {
            auto &c = dynamic_cast<TfrmSelectOpenBills &>(form);
            EXPECT_EQ(c.windowTitle(), QStringLiteral("付款选择进货单"));
            c.btQuery->click();
            const int k = c.dtsMain->fieldIndex(QStringLiteral("PDOrderNo"));
            // Whatever the query left selected is dropped, so that just the wanted bills are
            // taken.
            c.dbgMain->selectionModel()->clearSelection();
            // Dataset row r is taken as grid row r. Select without a clear flag adds to the
            // selection, so several bills can be picked; a number that is not listed is passed
            // over silently.
            for (int r = 0; r < c.dtsMain->recordCount(); ++r)
                if (bills.contains(c.dtsMain->valueAt(r, k).toString()))
                    c.dbgMain->selectionModel()->select(c.dbgMain->model()->index(r, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
            c.btSelect->click();
        };
    }
    // A new payment of a type for P1 with the amount typed.
    TfrmJHPay *newPay(int payType, const char *amount)
    {
        TfrmJHPay *f = open<TfrmJHPay>();
        f->bAdd->trigger();
        type(child(f, "suidbSupplier"), QStringLiteral("0001"));
        // Types count from 1 and the combo from 0, so type 3 is index 2.
        child<QComboBox>(f, "suicmbPayType")->setCurrentIndex(payType - 1);
        // Types 3 and 4 are entered without an account; TheFivePayTypes expects their RePayType to
        // be stored as null.
        if (payType != 3 && payType != 4)
            type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        type(child(f, "suidbPayAmount"), QLatin1String(amount));
        return f;
    }
    static QString paid(const QString &bill)
    {
        return text("select PayAmount || '/' || AdjustAmount from CKJHCheck where OrderNo=$1", {bill});
    }
};

TEST_F(PayTest, BillsChosenAndPaidInOrder)
{
    const QString r1 = receipt(600), r2 = receipt(700), r3 = receipt(300);
    const QString books0 = books();
    // Three receipts of one piece take the first figure from 100 to 103, and 600 + 700 + 300 take
    // the third from 100 to 1700.
    EXPECT_EQ(books0, QStringLiteral("103.00/50.00/1700.00/50.00/1000.00"));
    TfrmJHPay *f = newPay(1, "1000");
    EXPECT_EQ(f->windowTitle(), QStringLiteral("进货付款单"));
    // made in one second and the first stored last: the chooser lists them by
    // time, then number, and the lines take that order
    const QString at = text("select date_trunc('second', now())::text");
    for (const QString &bill : {r3, r2, r1})
        exec("update CKJHCheck set OrderDate=$2::timestamp where OrderNo=$1", {bill, at});
    chooseBills({r1, r2, r3});
    f->btBB->click();
    // mid(0, 3) keeps the comparison to the three chosen lines, whatever lines the grid holds
    // after them.
    EXPECT_EQ(lineValues(*f->dtsDetail, "PayOrderNo").mid(0, 3), (QStringList{r1, r2, r3}));
    // A chosen bill starts with its whole open amount, here 1600 in all against the 1000 typed.
    EXPECT_EQ(lineValues(*f->dtsDetail, "NowCollated").mid(0, 3), (QStringList{"600.00", "700.00", "300.00"}));
    // a bill is on the lines once
    chooseBills({r2});
    f->btBB->click();
    EXPECT_EQ(messages, QStringList{QString(QStringLiteral("单据《") + r2 + QStringLiteral("》已选过！"))});
    messages.clear();
    // The 1000 is used up in line order: 600 covers the first bill, the remaining 400 goes to the
    // second bill of 700, and nothing is left for the third.
    child<QPushButton>(f, "spbtAutoPay")->click();
    EXPECT_EQ(lineValues(*f->dtsDetail, "NowCollated").mid(0, 3), (QStringList{"600.00", "400.00", "0.00"}));
    EXPECT_EQ(lineValues(*f->dtsDetail, "Amount").mid(0, 3), (QStringList{"600.00", "400.00", "0.00"}));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString no = f->dbOrderNo->text();
    const QStringList rows0 = rows(QStringLiteral("JHPay"), no);
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The payment takes 1000 off the third figure, 1700 to 700, and off the fifth, 1000 to 0.
    EXPECT_EQ(books(), QStringLiteral("103.00/50.00/700.00/50.00/0.00"));
    EXPECT_EQ(QStringList({paid(r1), paid(r2), paid(r3)}), (QStringList{"600.00/0.00", "400.00/0.00", "0.00/0.00"}));
    f->bUnCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows(QStringLiteral("JHPay"), no), rows0);
    f->bCheck->trigger();
    f->bRed->trigger();
    // Just the confirmation prompt is removed, so any other message from the reversal still fails
    // the test.
    messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(books(), books0);
    EXPECT_EQ(QStringList({paid(r1), paid(r2)}), (QStringList{"0.00/0.00", "0.00/0.00"}));
    // The window now shows the red payment, so its number is the one looked up.
    EXPECT_EQ(text("select Amount || '/' || RedFlag from JHPay where OrderNo=$1", {f->dbOrderNo->text()}),
              QStringLiteral("-1000.00/1"));
    delete f;
}

TEST_F(PayTest, TheFivePayTypes)
{
    const QString bill = receipt(1000);
    const QString books0 = books();
    EXPECT_EQ(books0, QStringLiteral("101.00/50.00/1100.00/50.00/1000.00"));
    // From 101/50/1100/50/1000, type 1 lowers the third figure by 1000 but the fifth by 950, as 50
    // is adjusted. Type 2 moves 1000 from the fifth to the fourth, type 3 lowers the third and
    // fourth, type 4 raises both, and type 5 lowers the third and fifth without marking the
    // receipt.
    const struct {
        int type;
        const char *books; // after the audit
        const char *bill;  // the receipt's PayAmount/AdjustAmount
    } cases[] = {
        {1, "101.00/50.00/100.00/50.00/50.00", "950.00/50.00"},
        {2, "101.00/50.00/1100.00/1050.00/0.00", "0.00/0.00"},
        {3, "101.00/50.00/100.00/-950.00/1000.00", "950.00/50.00"},
        {4, "101.00/50.00/2100.00/1050.00/1000.00", "0.00/0.00"},
        {5, "101.00/50.00/100.00/50.00/0.00", "0.00/0.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        TfrmJHPay *f = newPay(c.type, "1000");
        if (c.type == 1 || c.type == 3) {
            chooseBills({bill});
            f->btBB->click();
            // 950 paid and 50 adjusted make up the 1000 typed, which the save compares with the
            // total of the lines.
            setCell(f, 0, "NowCollated", 950);
            setCell(f, 0, "Adjust", 50);
        }
        f->bSave->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        const QString no = f->dbOrderNo->text();
        // The line count shows that types 2, 4 and 5 store no detail rows.
        EXPECT_EQ(text("select PayType || '/' || coalesce(RePayType,'-') || '/' || (select count(*) from JHPayDetail "
                       "where OrderNo=$1) from JHPay where OrderNo=$1",
                       {no}),
                  QStringLiteral("%1/%2/%3")
                      .arg(c.type)
                      .arg(c.type == 3 || c.type == 4 ? QStringLiteral("-") : QStringLiteral("A1"))
                      .arg(c.type == 1 || c.type == 3 ? 1 : 0));
        const QStringList rows0 = rows(QStringLiteral("JHPay"), no);
        f->bCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(books(), QLatin1String(c.books));
        EXPECT_EQ(paid(bill), QLatin1String(c.bill));
        f->bUnCheck->trigger();
        EXPECT_EQ(rows(QStringLiteral("JHPay"), no), rows0);
        f->bCheck->trigger();
        f->bRed->trigger();
        messages.clear();
        EXPECT_EQ(books(), books0);
        // The receipt has to be fully open again, or the next type that chooses it would find
        // nothing left to settle.
        EXPECT_EQ(paid(bill), QStringLiteral("0.00/0.00"));
        delete f;
    }
}

TEST_F(PayTest, WhatThePaymentRefuses)
{
    const QString bill = receipt(300);
    // the amount is spread over the bills chosen first
    TfrmJHPay *f = newPay(1, "250");
    child<QPushButton>(f, "spbtAutoPay")->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请先用“选单”选择要付款的单据！")});
    EXPECT_EQ(lineValues(*f->dtsDetail, "PayOrderNo").join(QString()), QString()) << "nothing spread";
    messages.clear();
    // the amount must be the lines' total
    chooseBills({bill});
    // The bill comes in at 300 while 250 is typed, so the save is refused until the amount is
    // raised to 300.
    f->btBB->click();
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("付款金额必须与付款明细的总金额相等！ ")});
    messages.clear();
    type(child(f, "suidbPayAmount"), QStringLiteral("300"));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // a second payment of the same bill, saved while the first was not audited
    TfrmJHPay *g = newPay(1, "300");
    // The first payment is saved but not audited, so the bill still counts as open and can be
    // chosen again.
    g->btBB->click();
    g->bSave->trigger();
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // Taken after the first payment's audit, so a difference later can come only from the refused
    // one.
    const QStringList before = rows(QStringLiteral("JHPay"), QString());
    // The bill of 300 is already settled in full, and another 300 would make 600.
    g->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QString(QStringLiteral("单据《") + bill + QStringLiteral("》的结算金额不能大于单据金额！"))});
    EXPECT_EQ(rows(QStringLiteral("JHPay"), QString()), before);
    messages.clear();
    // bills are chosen while the payment is entered only
    g->btBB->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("单据不是在编辑状态，不能选择单！")});
    messages.clear();
    delete g;
    delete f;

    // payments other bills generated are undone with those bills only
    const QString settled = receipt(200, true);
    const QString order = auditedOrder("80");
    const struct {
        QString pay;
        const char *refusal;
    } generated[] = {
        {text("select JHPayOrderNo from CKJHCheck where OrderNo=$1", {settled}),
         "该单为采购入库单自动生成，不允许反审核，请反审核对应单据！"},
        {text("select JHPayOrderNO from JHOrder where OrderNo=$1", {order}),
         "该单为订单自动生成，不允许反审核，请反审核对应单据！"},
    };
    for (const auto &c : generated) {
        SCOPED_TRACE(c.refusal);
        // Without a number there would be no generated payment to open, and the refusal below
        // would prove nothing.
        ASSERT_FALSE(c.pay.isEmpty());
        TfrmJHPay *p = open<TfrmJHPay>(c.pay);
        messages.clear();
        p->bUnCheck->trigger();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(text("select CheckFlag from JHPay where OrderNo=$1", {c.pay}), QStringLiteral("1"));
        delete p;
    }
}

} // namespace
