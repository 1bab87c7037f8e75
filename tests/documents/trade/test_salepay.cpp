// The client collection through its window: open bills chosen and the amount
// spread over them, the five pay types posted, un-audited back to every row
// and reversed in red to nothing; the set-off of the prepayment with its
// question; and what it refuses, the bills it would settle twice included.
#include "documents/trade/SalePay.h"
#include "tests/documents/framework/Bills.h"
#include "tests/documents/trade/SalesFixture.h"

#include <QComboBox>
#include <QToolButton>

namespace {

// Each test collects from the two bills that SetUp() stores. newPay() opens a window ready for
// entry, chooseBills() prepares the answer of the chooser that btBB opens, and paid() and books()
// show what an audit settled and posted.
class SalePayTest : public SalesTest {
protected:
    void SetUp() override
    {
        // The base has to run first, since the inserts below refer to its client C1 and store S1.
        SalesTest::SetUp();
        // two audited deliveries to C1, open for 300 and 500, made in the same
        // second and stored the later number first: the chooser lists them by
        // time, then number
        QDateTime at = QDateTime::currentDateTime();
        at = at.addMSecs(-at.time().msec());
        // The rows go straight into the table, so the client's receivable stays at 200 although
        // bills for 800 are open.
        for (const auto &[no, amount] : {std::pair{"D2", 500}, std::pair{"D1", 300}})
            insert("CKXSCheck", {{"OrderNo", QLatin1String(no)}, {"OrderDate", at},
                                 {"ClientNo", QStringLiteral("C1")}, {"StoreNo", QStringLiteral("S1")},
                                 {"InOutTypeNo", 1}, {"Amount", amount}, {"CheckFlag", 1}, {"PayAmount", 0},
                                 {"AdjustAmount", 0}, {"CollateType", 0}});
    }
    // Chooses the bills of those numbers in the open-bill chooser.
    void chooseBills(const QStringList &nos)
    {
        // This only registers the answer; it runs when btBB opens the chooser, so it must be
        // called before the click. The numbers are captured by value because the handler outlives
        // this call.
        handlers[QStringLiteral("frmSelectReciveDetail")] = [nos](TfrmRoot &form) {
            auto &c = dynamic_cast<TfrmSelectOpenBills &>(form);
            EXPECT_EQ(c.windowTitle(), QStringLiteral("收款选择销售单"));
            c.btQuery->click();
            // Any row selected after the query is dropped first, because the loop below adds to
            // the selection and a leftover row would be chosen too.
            c.dbgMain->selectionModel()->clearSelection();
            const int k = c.dtsMain->fieldIndex(QStringLiteral("PDOrderNo"));
            for (int r = 0; r < c.dtsMain->recordCount(); ++r)
                if (nos.contains(c.dtsMain->valueAt(r, k).toString()))
                    c.dbgMain->selectionModel()->select(c.dbgMain->model()->index(r, 0),
                                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
            c.btSelect->click();
        };
    }
    // Types count from 1 and the box from 0, so type 3 is index 2. setCurrentIndex() does not emit
    // activated(), which Qt keeps for a user's choice, so the signal is sent by hand.
    static void payType(TfrmXSPay *f, int type)
    {
        auto *box = child<QComboBox>(f, "suicmbPayType");
        box->setCurrentIndex(type - 1);
        emit box->activated(type - 1);
    }
    // The client is entered before the pay type, because choosing type 3 without a client only
    // brings up a message.
    TfrmXSPay *newPay(int type)
    {
        messages.clear();
        auto *f = open<TfrmXSPay>();
        f->bAdd->trigger();
        type_(f);
        payType(f, type);
        return f;
    }
    static void type_(TfrmXSPay *f) { type(child(f, "suidbClient"), QStringLiteral("0001")); }
    // Gives paid and adjusted for D1, then D2: "90.00:10.00 0.00:0.00" means D1 is settled with 90
    // and an adjustment of 10, and D2 is untouched.
    static QString paid()
    {
        return text("select string_agg(PayAmount || ':' || AdjustAmount, ' ' order by OrderNo) from CKXSCheck "
                    "where OrderNo in ('D1','D2')");
    }
};

TEST_F(SalePayTest, OpenBillsChosenAndTheAmountSpreadOverThem)
{
    TfrmXSPay *f = newPay(1);
    EXPECT_EQ(child<QComboBox>(f, "suicmbPayType")->currentText(), QStringLiteral("应收款"));
    chooseBills({QStringLiteral("D1"), QStringLiteral("D2")});
    f->btBB->click();
    // D1 comes first although D2 was stored first. The empty third entry shows that the chosen
    // bills fill the top of a grid of blank rows, 20 in all.
    EXPECT_EQ(lineValues(*f->dtsDetail, "PayOrderNo").mid(0, 3), (QStringList{"D1", "D2", ""}));
    // A chosen bill starts with its whole open amount, which the spreading below then changes.
    EXPECT_EQ(lineValues(*f->dtsDetail, "NowCollated").mid(0, 2), (QStringList{"300.00", "500.00"}));
    EXPECT_EQ(f->dtsDetail->recordCount(), 20);
    // a bill already a line
    chooseBills({QStringLiteral("D1")});
    f->btBB->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("单据《D1》已选过！")});
    messages.clear();

    // 600 over 300 and 500 open: the first in full, the rest on the second
    type(child(f, "suidbPayAmount"), QStringLiteral("600"));
    child<QPushButton>(f, "spbtAutoPay")->click();
    // D1 takes 300 of the 600 and D2 the remaining 300, leaving 200 of its 500 open.
    EXPECT_EQ(lineValues(*f->dtsDetail, "NowCollated").mid(0, 2), (QStringList{"300.00", "300.00"}));
    type(child(f, "suidbRePayType"), QStringLiteral("A1"));
    picture(f, "client-collection");
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString no = f->dbOrderNo->text();
    const QString books0 = books();
    const QStringList rows0 = rows(QStringLiteral("XSReceive"), no);
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(paid(), QStringLiteral("300.00:0.00 300.00:0.00"));
    // 600 leaves the receivable, 200 - 600 = -400, and enters the account, 1000 + 600 = 1600. The
    // advance of 30 is not involved.
    EXPECT_EQ(books(), QStringLiteral("100.00/50.00/-400.00/30.00/1600.00"));
    // a reloaded collection shows its bills' figures
    EXPECT_EQ(lineValues(*f->dtsDetail, "NeedPayAmount").mid(0, 2), (QStringList{"300.00", "500.00"}));
    f->bUnCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(rows(QStringLiteral("XSReceive"), no), rows0);
    f->bCheck->trigger();
    f->bRed->trigger();
    messages.clear();
    EXPECT_EQ(books(), books0);
    EXPECT_EQ(paid(), QStringLiteral("0.00:0.00 0.00:0.00"));
}

TEST_F(SalePayTest, TheFivePayTypesPostUnauditAndReverse)
{
    // Each type moves 100. Type 1 lowers the receivable by 90 paid and 10 adjusted, and only the
    // 90 reaches the account. Type 2 raises advance and account. Type 3 lowers receivable and
    // advance, 30 - 100 = -70. Type 4 raises both. Type 5 lowers the receivable and raises the
    // account without settling a bill.
    const struct {
        int type;
        const char *books; // stock, receivable, advance, account after the audit
        const char *paid;
    } cases[] = {
        {1, "100.00/50.00/100.00/30.00/1090.00", "90.00:10.00 0.00:0.00"},
        {2, "100.00/50.00/200.00/130.00/1100.00", "0.00:0.00 0.00:0.00"},
        {3, "100.00/50.00/100.00/-70.00/1000.00", "90.00:10.00 0.00:0.00"},
        {4, "100.00/50.00/300.00/130.00/1000.00", "0.00:0.00 0.00:0.00"},
        {5, "100.00/50.00/100.00/30.00/1100.00", "0.00:0.00 0.00:0.00"},
    };
    // Needed for type 3, whose 100 exceeds the prepayment of 30 and so brings up a question on
    // saving.
    answer = MsgResult::Yes;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        TfrmXSPay *f = newPay(c.type);
        if (c.type == 1 || c.type == 3) {
            chooseBills({QStringLiteral("D1")});
            f->btBB->click();
            setCell(f, 0, "NowCollated", 90);
            setCell(f, 0, "Adjust", 10);
        }
        type(child(f, "suidbPayAmount"), QStringLiteral("100"));
        // Types 3 and 4 leave the account figure at 1000, so they are saved without an account.
        if (c.type != 3 && c.type != 4)
            type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        f->bSave->trigger();
        // Takes out the question type 3 raises, so the next check still catches other messages;
        // for the other types it removes nothing.
        messages.removeAll(QStringLiteral("您输的收款金额大于客户的预收金额，是否需要保存？"));
        ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        const QString no = f->dbOrderNo->text();
        const QString books0 = books();
        const QStringList rows0 = rows(QStringLiteral("XSReceive"), no);
        f->bCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        EXPECT_EQ(books(), QLatin1String(c.books));
        EXPECT_EQ(paid(), QLatin1String(c.paid));
        f->bUnCheck->trigger();
        EXPECT_EQ(rows(QStringLiteral("XSReceive"), no), rows0);
        f->bCheck->trigger();
        f->bRed->trigger();
        messages.clear();
        // This also prepares the next pass: the expected figures of every case start from the same
        // books and an open D1.
        EXPECT_EQ(books(), books0);
        delete f;
    }
}

// "预收冲应收": the amount preset to the client's prepayment (a client
// first), and a save beyond it asked about.
TEST_F(SalePayTest, SettingOffThePrepaymentAsksBeyondIt)
{
    messages.clear();
    // newPay() is not used here, because it would enter the client before the message about the
    // missing one could appear.
    auto *f = open<TfrmXSPay>();
    f->bAdd->trigger();
    payType(f, 3);
    EXPECT_EQ(messages, QStringList{QStringLiteral("请选择客户！")});
    messages.clear();
    type_(f);
    payType(f, 3);
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("Amount")).asDecimal(), 30);
    EXPECT_FALSE(child<QWidget>(f, "suidbRePayType")->isEnabled());
    chooseBills({QStringLiteral("D1")});
    f->btBB->click();
    // The line matches the amount of 40, so the totals agree and only the excess over the
    // prepayment of 30 is left to ask about.
    setCell(f, 0, "NowCollated", 40);
    type(child(f, "suidbPayAmount"), QStringLiteral("40"));
    answer = MsgResult::No;
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("您输的收款金额大于客户的预收金额，是否需要保存？")});
    EXPECT_TRUE(f->bSave->isEnabled()) << "still editing";
    answer = MsgResult::Yes;
    messages.clear();
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("您输的收款金额大于客户的预收金额，是否需要保存？")});
    // coalesce is needed because one null would turn the whole concatenation into null. The empty
    // end shows that no account was stored.
    EXPECT_EQ(text("select PayType || '/' || Amount || '/' || coalesce(RePayType,'') from XSReceive where OrderNo=$1",
                   {f->dbOrderNo->text()}),
              QStringLiteral("3/40.00/"));
}

TEST_F(SalePayTest, WhatItRefuses)
{
    // choosing bills with a type that has none, spreading nothing
    TfrmXSPay *f = newPay(4);
    f->btBB->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("非应收款不能选单！")});
    messages.clear();
    payType(f, 1);
    child<QPushButton>(f, "spbtAutoPay")->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请输入收款金额")});
    // an amount and no bill chosen: the bills first
    messages.clear();
    type(child(f, "suidbPayAmount"), QStringLiteral("300"));
    child<QPushButton>(f, "spbtAutoPay")->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请先用“选单”选择要收款的单据！")});
    EXPECT_EQ(lineValues(*f->dtsDetail, "PayOrderNo").join(QString()), QString()) << "nothing spread";
    // an amount that is not the lines' total, to the fen
    chooseBills({QStringLiteral("D1")});
    f->btBB->click();
    // One fen below the line's 300.00 is enough for a refusal.
    type(child(f, "suidbPayAmount"), QStringLiteral("299.99"));
    type(child(f, "suidbRePayType"), QStringLiteral("A1"));
    messages.clear();
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("收款金额必须与收款明细的总金额相等！ ")});
    delete f;

    // two collections of one bill: the second finds it settled under the lock
    const auto saved = [&] {
        TfrmXSPay *p = newPay(1);
        chooseBills({QStringLiteral("D1")});
        p->btBB->click();
        type(child(p, "suidbPayAmount"), QStringLiteral("300"));
        type(child(p, "suidbRePayType"), QStringLiteral("A1"));
        p->bSave->trigger();
        EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        return p;
    };
    TfrmXSPay *first = saved();
    // Both collections are saved before either is audited. Saving does not settle D1, so each can
    // hold the full 300, and the conflict appears only at the second audit, where 300 + 300
    // exceeds the bill's 300.
    TfrmXSPay *second = saved();
    first->bCheck->trigger();
    const QString books0 = books();
    messages.clear();
    second->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("单据《D1》的结算金额不能大于单据金额！")});
    EXPECT_EQ(books(), books0);
    EXPECT_EQ(paid(), QStringLiteral("300.00:0.00 0.00:0.00"));

    // generated collections are undone with the bill that generated them
    const struct {
        const char *what;
        const char *source; // the collection's BillOrderNo
        const char *sql;
        const char *refusal;
    } generated[] = {
        {"by a delivery settled at once", "D1", "update CKXSCheck set CollateType=1, XSReceiveOrderNo=$1 where OrderNo='D1'",
         "该单为销售出库单自动生成，不允许反审核，请反审核对应单据！"},
        {"by an order", "XDG", "insert into XSOrder (OrderNo, ClientNo, CheckFlag, SettleTypeFlag, XSReceiveOrderNo) "
                        "values ('XDG', 'C1', 1, 2, $1)",
         "该单为订单自动生成，不允许反审核，请反审核对应单据！"},
    };
    const QString no = first->dbOrderNo->text();
    for (const auto &g : generated) {
        SCOPED_TRACE(g.what);
        // Turns the audited collection into a generated one by naming a source bill; the case's
        // own statement then makes that bill point back at it.
        exec("update XSReceive set BillOrderNo=$1 where OrderNo=$2", {QLatin1String(g.source), no});
        exec(g.sql, {no});
        messages.clear();
        // The refusal keeps the collection audited, so the next case can use it again.
        first->bUnCheck->trigger();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(g.refusal)});
        // Clears the delivery's link, so that the order case is not refused on account of D1.
        exec("update CKXSCheck set CollateType=0, XSReceiveOrderNo=null where OrderNo='D1'");
    }
}

} // namespace
