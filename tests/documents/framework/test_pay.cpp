// Payables, receivables, prepayments, settlement accounts and paid amounts.
#include "tests/documents/framework/Bills.h"

#include <functional>
#include <string>

using namespace fixture;
using namespace posting;

namespace {
// Passed as the operator to the pay postings, and expected back as CheckMan on both the bill and
// the payment generated from it.
const QString op = QStringLiteral("张三");

// The balances, exactly.
struct Books {
    // The order matters: the expected books below are written as five bare values and books()
    // fills them by position, so swapping two members would silently change what each number
    // means.
    qdb::Decimal needPay, supplierAdvance, needRecive, clientAdvance, account;
    // Comparing all five at once makes a posting fail when it moves a balance it should have left
    // alone, not only when it misses the right one.
    bool operator==(const Books &o) const
    {
        return needPay == o.needPay && supplierAdvance == o.supplierAdvance && needRecive == o.needRecive
               && clientAdvance == o.clientAdvance && account == o.account;
    }
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside Books; without
// it a failed comparison would print raw bytes instead of named balances.
void PrintTo(const Books &b, std::ostream *os)
{
    *os << "NeedPay " << b.needPay.toString().toStdString() << ", supplier advance "
        << b.supplierAdvance.toString().toStdString() << ", NeedRecive " << b.needRecive.toString().toStdString()
        << ", client advance " << b.clientAdvance.toString().toStdString() << ", account "
        << b.account.toString().toStdString();
}

// Reads the current state of supplier P1, client C1 and account A1 from the database on each call,
// in the member order of Books.
Books books(qdb::Connection &c)
{
    return {value(c, QStringLiteral("select NeedPay from JBSupplier where SupplierNo='P1'")),
            value(c, QStringLiteral("select AdvanceAmount from JBSupplier where SupplierNo='P1'")),
            value(c, QStringLiteral("select NeedRecive from JBClient where ClientNo='C1'")),
            value(c, QStringLiteral("select AdvanceAmount from JBClient where ClientNo='C1'")),
            value(c, QStringLiteral("select Amount from JBAccountDetail where AccSubjectNo='A1'"))};
}
} // namespace

// The orders' settle modes 1 (goods), 2 (prepayment) and 3 (goods and money),
// purchase and sales, posted as the order documents post them. The opening
// books: NeedPay 100, supplier advance 50, NeedRecive 200, client advance 30,
// account 1000.
TEST_F(PostingTest, SettleModesOfTheOrdersMoveTheRightBalances)
{
    // The expected books are absolute, not differences. Purchase: mode 1 raises NeedPay by 120 to
    // 220; mode 2 moves 80 from the account (920) into the supplier advance (130); mode 3 takes
    // 120 from the account (880) and leaves NeedPay alone. Sales mirrors this with 90 for goods
    // and 60 for the prepayment, and the account rises instead.
    const struct {
        bool purchase;
        int mode;
        Books after;
    } cases[] = {
        {true, 1, {220, 50, 200, 30, 1000}}, {true, 2, {100, 130, 200, 30, 920}}, {true, 3, {100, 50, 200, 30, 880}},
        {false, 1, {100, 50, 290, 30, 1000}}, {false, 2, {100, 50, 200, 90, 1060}}, {false, 3, {100, 50, 200, 30, 1090}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(QStringLiteral("%1 mode %2").arg(k.purchase ? QStringLiteral("purchase") : QStringLiteral("sales")).arg(k.mode).toStdString());
        // Each case starts again from the opening books, because the values in the table count
        // from there and not from the case before.
        resetFirm(c);
        const Books before = books(c);
        auditOrder(c, post, k.purchase, k.mode);
        EXPECT_EQ(books(c), k.after);
        unauditOrder(c, post, k.purchase, k.mode);
        EXPECT_EQ(books(c), before);
    }
    // the sales order's un-audit (JXFlag 3 on a delivery of the order) took the
    // delivered quantity back from the sales order's lines
    EXPECT_EQ(value(c, QStringLiteral("select OutStoreQty from XSOrderDetail where OrderNo='SO1' and SerialNo=1")), 0);
    // These checks after the loop see what the last case, sales mode 3, left behind, as the firm
    // is reset only at the start of a case.
    EXPECT_EQ(value(c, QStringLiteral("select FinishFlag from XSOrder where OrderNo='SO1'")), 0);
}

// A receipt settled at once ("结款"): 150 paid, 10 written off, 40 of the
// order's prepayment taken over, on a bill of 220.
TEST_F(PostingTest, ReceiptSettledAtOnceGeneratesItsPayment)
{
    tradeBill(c, "CKJHCheck", "R2", 1, {{"G1", 10, 12, "O1", 1}, {"G2", 5, 20, "O1", 2}});
    c.execute(QStringLiteral("update CKJHCheck set CollateType=1, PatchAmount=150, ThisAdjAmount=10, OrderPreAmt=40 where OrderNo='R2'"));
    post.billNumber = [](const QString &bill) -> QString { return bill + QStringLiteral("-0007"); };
    post.UpdateCKStock(QStringLiteral("R2"), QStringLiteral("CKJHCheck"), InOut::In, true, JX::Purchase, Marks::Keep, {});
    // Audit and un-audit differ in the third and fourth values: {0, 1, 0, 1, 0} posts the receipt
    // and creates its payment, {0, 1, 1, 0, 0} further down takes both back.
    post.UpdateJHPay(QStringLiteral("R2"), {0, 1, 0, 1, 0}, op);

    // NeedPay rises by the bill's 220 and falls by 150 + 10 + 40 = 200, so 20 of the bill stay
    // open. The prepayment used lowers the advance from 50 to 10, and only the 150 really paid
    // leaves the account; the write-off does not touch it.
    EXPECT_EQ(books(c), (Books{100 + 220 - 200, 50 - 40, 200, 30, 1000 - 150}));
    // The CheckDate column of this query is a comparison, not a date: it is true only when the
    // stored value has no time of day.
    const qdb::Result p = c.query(QStringLiteral(
        "select OrderNo, PayType, Amount, TAdjustAmount, BillOrderNo, CheckFlag, CheckMan, CheckDate = CheckDate::date, RePayType "
        "from JHPay"));
    ASSERT_EQ(p.rowCount(), 1);
    EXPECT_EQ(p.value(0, 0).toString(), QStringLiteral("JHPay-0007"));
    EXPECT_EQ(p.value(0, 1).toInt(), 1);
    // The payment's Amount includes the write-off, 150 + 10, but not the 40 of prepayment, which
    // is no new money.
    EXPECT_EQ(p.value(0, 2).toString(), QStringLiteral("160.00"));
    EXPECT_EQ(p.value(0, 3).toString(), QStringLiteral("10.00"));
    EXPECT_EQ(p.value(0, 4).toString(), QStringLiteral("R2"));
    EXPECT_EQ(p.value(0, 5).toInt(), 1);
    EXPECT_EQ(p.value(0, 6).toString(), op);
    EXPECT_TRUE(p.value(0, 7).toBool()); // the date without time, as generated bills have it
    // The single payment line names the receipt it settles and keeps money and write-off apart,
    // 150 and 10, with their sum as its Amount.
    const qdb::Result l = c.query(QStringLiteral("select PayOrderNo, TableType, NowCollated, Adjust, Amount from JHPayDetail"));
    ASSERT_EQ(l.rowCount(), 1);
    EXPECT_EQ(l.value(0, 0).toString(), QStringLiteral("R2"));
    EXPECT_EQ(l.value(0, 1).toInt(), 1);
    EXPECT_EQ(l.value(0, 2).toString(), QStringLiteral("150.00"));
    EXPECT_EQ(l.value(0, 3).toString(), QStringLiteral("10.00"));
    EXPECT_EQ(l.value(0, 4).toString(), QStringLiteral("160.00"));
    const qdb::Result r = c.query(QStringLiteral("select JHPayOrderNo, PayAmount, AdjustAmount, CheckFlag, CheckMan from CKJHCheck where OrderNo='R2'"));
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("JHPay-0007"));
    // Here the prepayment does count: PayAmount is 150 + 40 = 190, and with AdjustAmount 10 the
    // receipt has 200 of its 220 settled.
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("190.00"));
    EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("10.00"));
    EXPECT_EQ(r.value(0, 3).toInt(), 1);
    EXPECT_EQ(r.value(0, 4).toString(), op);

    // a reversed settlement payment cannot be taken back by the receipt's un-audit
    c.execute(QStringLiteral("update JHPay set HasRed=1"));
    // The same call succeeds once HasRed is cleared. That the books then match the opening ones
    // exactly also shows that the refused attempt had moved no balance.
    EXPECT_THROW(post.UpdateJHPay(QStringLiteral("R2"), {0, 1, 1, 0, 0}, op), qdb::DbError);
    c.execute(QStringLiteral("update JHPay set HasRed=0"));
    post.UpdateJHPay(QStringLiteral("R2"), {0, 1, 1, 0, 0}, op);
    EXPECT_EQ(books(c), (Books{100, 50, 200, 30, 1000}));
    // Taking the receipt back removes the generated payment altogether instead of leaving it
    // unchecked.
    EXPECT_EQ(value(c, QStringLiteral("select count(*) from JHPay")), 0);

    // the sales twin, numbered on the server (no number drawn by the caller);
    // without PatchAmount the money paid is what the prepayment leaves
    tradeBill(c, "CKXSCheck", "D2", 1, {{"G1", 6, 15, "SO1", 1}, {"G2", 4, 25, "SO1", 2}});
    // The bill is 6 * 15 + 4 * 25 = 190; less the 40 of prepayment, 150 remain to be received.
    c.execute(QStringLiteral("update CKXSCheck set CollateType=1, OrderPreAmt=40 where OrderNo='D2'"));
    // The callback set for the receipt above would still be in force, so it is cleared to have the
    // number drawn on the server.
    post.billNumber = nullptr;
    post.UpdateXSPay(QStringLiteral("D2"), {0, 1, 0, 1, 0}, op);
    // NeedRecive ends where it began, since the bill's 190 are settled in full. The client advance
    // goes from 30 to -10: taking over more prepayment than the client has is not refused here.
    EXPECT_EQ(books(c), (Books{100, 50, 200, 30 - 40, 1000 + 150}));
    // The date comes from the database, so the expected number follows the server's day even if
    // the test machine's clock or time zone differs.
    const QString today = c.scalar(QStringLiteral("select to_char(current_date, 'YYYYMMDD')")).toString();
    EXPECT_EQ(c.scalar(QStringLiteral("select XSReceiveOrderNo from CKXSCheck where OrderNo='D2'")).toString(),
              QStringLiteral("SK") + today + QStringLiteral("-0001"));
    EXPECT_EQ(value(c, QStringLiteral("select Amount from XSReceive")), 150);
    // As on the purchase side, the bill counts the prepayment as paid, 150 + 40, while the receive
    // document above holds only the 150.
    EXPECT_EQ(value(c, QStringLiteral("select PayAmount from CKXSCheck where OrderNo='D2'")), 190);
}

TEST_F(PostingTest, BalanceUpdatesAddOrSubtractInOneStatement)
{
    const struct {
        const char *name;
        // For a client, Balance::Payable means what the client owes, so it moves NeedRecive; the
        // one enum serves both sides.
        std::function<void(Postings &)> call;
        // A query may pack two balances into one number: the supplier prepayment case expects 20 *
        // 1000 + 100, which proves that AdvanceAmount fell to 20 while NeedPay stayed at 100.
        const char *sql;
        qdb::Decimal want;
    } cases[] = {
        {"payable less 30", [](Postings &p) { p.UpdateSupplierBalance(QStringLiteral("P1"), Balance::Payable, 30, Sign::Subtract); },
         "select NeedPay from JBSupplier where SupplierNo='P1'", 70},
        {"prepayment less 30", [](Postings &p) { p.UpdateSupplierBalance(QStringLiteral("P1"), Balance::Prepay, 30, Sign::Subtract); },
         "select AdvanceAmount * 1000 + NeedPay from JBSupplier where SupplierNo='P1'", 20 * 1000 + 100},
        {"null payable plus 50", [](Postings &p) { p.UpdateSupplierBalance(QStringLiteral("P2"), Balance::Payable, 50, Sign::Add); },
         "select NeedPay from JBSupplier where SupplierNo='P2'", 50},
        {"receivable plus 15", [](Postings &p) { p.UpdateClientBalance(QStringLiteral("C1"), Balance::Payable, 15, Sign::Add); },
         "select NeedRecive from JBClient where ClientNo='C1'", 215},
        {"client prepayment less 5", [](Postings &p) { p.UpdateClientBalance(QStringLiteral("C1"), Balance::Prepay, 5, Sign::Subtract); },
         "select AdvanceAmount from JBClient where ClientNo='C1'", 25},
        {"account less 250", [](Postings &p) { p.UpdateAccountBalance(QStringLiteral("A1"), Sign::Subtract, 250); },
         "select Amount from JBAccountDetail where AccSubjectNo='A1'", 750},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        resetFirm(c);
        // In SQL null + 50 is null, so the P2 case passes only if the update counts a missing
        // balance as zero.
        c.execute(QStringLiteral("insert into JBSupplier (SupplierNo, NeedPay, AdvanceAmount) values ('P2', null, null)"));
        k.call(post);
        EXPECT_EQ(value(c, QString::fromUtf8(k.sql)), k.want);
    }
}

// Every settlement of a bill's paid amounts follows one sign rule: the paid
// amounts are signed as what the bill owes (a receipt +, a return -, an
// expense by who advanced it), a new settlement is of that sign, and the
// paid amounts stay between 0 and what the bill owes; a settlement taken back
// brings them down again. Payment lines settle receipts and expense bills.
TEST_F(PostingTest, SettlementsFollowOneSignRule)
{
    tradeBill(c, "CKJHCheck", "R1", 1, {{"G1", 10, 12}}, 1);  // owes +120
    tradeBill(c, "CKJHCheck", "R2", 2, {{"G1", 5, 12}}, 1);   // a return: owes -60
    tradeBill(c, "CKXSCheck", "D1", 1, {{"G1", 5, 15}}, 1);   // +75
    // The sign follows from ExpenseType and the side of the trade: on a purchase, an expense the
    // other party advanced owes +80, one we advanced owes -80, and our own expense owes nothing.
    // On sales the two advanced types swap signs.
    c.execute(QStringLiteral("insert into JHExpense (OrderNo, ExpenseType, Amount, PayAmount, AdjustAmount) values "
                             "('E1', '对方垫付', 80, 0, 0), ('E2', '我方垫付', 80, 0, 0), ('E3', '自营费用', 80, 0, 0)"));
    c.execute(QStringLiteral("insert into XSExpense (OrderNo, ExpenseType, Amount, PayAmount, AdjustAmount) values "
                             "('X1', '我方垫付', 40, 0, 0), ('X2', '对方垫付', 40, 0, 0)"));
    // Packs both paid amounts into one number, so 100 paid and 20 adjusted read as 100020, and -55
    // with -5 as -55005. The table name is put into the text because SQL cannot bind it as a
    // parameter; the order number is bound.
    const auto paid = [&](const QString &t, const QString &no) {
        return value(c, QStringLiteral("select PayAmount * 1000 + AdjustAmount from %1 where OrderNo=$1").arg(t), {no});
    };
    // The rows build on one another without a reset, so their order counts. R1 is filled by 100 +
    // 20 = 120, refuses 1 more, is brought back to 0 by -100 and -20, and then refuses a further
    // -1. Refused rows repeat the earlier paidAfter to show that nothing was written.
    const struct {
        const char *table, *no;
        int pay, adjust;
        Settling how;
        const char *refusal; // empty: settled
        int paidAfter;       // PayAmount * 1000 + AdjustAmount afterwards
    } cases[] = {
        {"CKJHCheck", "R1", 100, 20, Settling::New, "", 100020},
        {"CKJHCheck", "R1", 1, 0, Settling::New, "单据《R1》的结算金额不能大于单据金额！", 100020},
        {"CKJHCheck", "R1", -30, 0, Settling::New, "单据《R1》的结算金额与单据金额的正负相反，不能结算！", 100020},
        {"CKJHCheck", "R1", -100, -20, Settling::TakenBack, "", 0},
        {"CKJHCheck", "R1", -1, 0, Settling::TakenBack, "单据《R1》的结算金额与单据金额的正负相反，不能结算！", 0},
        {"CKJHCheck", "R2", 60, 0, Settling::New, "单据《R2》的结算金额与单据金额的正负相反，不能结算！", 0},
        {"CKJHCheck", "R2", -55, -5, Settling::New, "", -55005},
        {"CKXSCheck", "D1", 75, 0, Settling::New, "", 75000},
        {"JHExpense", "E1", 80, 0, Settling::New, "", 80000},
        {"JHExpense", "E2", 80, 0, Settling::New, "单据《E2》的结算金额与单据金额的正负相反，不能结算！", 0},
        {"JHExpense", "E2", -80, 0, Settling::New, "", -80000},
        {"JHExpense", "E3", 10, 0, Settling::New, "单据《E3》没有要结算的金额！", 0},
        {"XSExpense", "X1", 40, 0, Settling::New, "", 40000},
        {"XSExpense", "X2", -41, 0, Settling::New, "单据《X2》的结算金额不能大于单据金额！", 0},
        {"CKJHCheck", "R9", 1, 0, Settling::New, "单据《R9》不存在！", 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.no) + " " + std::to_string(k.pay));
        const QString t = QLatin1String(k.table), no = QLatin1String(k.no);
        // Stays empty when the bill is settled, so the one comparison below catches a refusal that
        // was not expected as well as one that failed to come.
        QString refused;
        try {
            post.SettleBill(t, no, k.pay, k.adjust, k.how);
        } catch (const qdb::DbError &e) {
            // A refusal and any other database failure arrive as the same exception type; this
            // check keeps a broken statement from passing as a business refusal.
            EXPECT_TRUE(IsRefusal(e)) << e.message().toStdString();
            refused = e.message();
        }
        EXPECT_EQ(refused, QString::fromUtf8(k.refusal));
        // R9 has no row to read paid amounts from. The std::string makes this a comparison of
        // text; two char pointers would compare addresses.
        if (k.no != std::string("R9")) {
            EXPECT_EQ(paid(t, no), k.paidAfter);
        }
    }
    // A table argument that is more than a table name must end in an error; the message is left
    // open here.
    EXPECT_THROW(post.SettleBill(QStringLiteral("JHExpense where 1=1; --"), QStringLiteral("E1"), 1, 0, Settling::New),
                 qdb::DbError);

    // payment lines settle their bills (TableType 1 receipt, 2 expense) and
    // take it back
    auto ls = lines({QStringLiteral("PayOrderNo"), QStringLiteral("TableType"), QStringLiteral("NowCollated"), QStringLiteral("Adjust")},
                    {{"R1", 1, 100, 20}, {"E2", 2, 0, 0}, {"", 0, 0, 0}});
    // R1 stands at 0 again after the cases above, so 120 fits. The E2 line with zero amounts and
    // the blank line must both pass without an error.
    post.WriteOffPayLines(*ls, Sign::Add, Settling::New);
    EXPECT_EQ(paid(QStringLiteral("CKJHCheck"), QStringLiteral("R1")), 100 * 1000 + 20);
    // The lines keep their positive amounts; Sign::Subtract turns 100 and 20 into the negative
    // amounts that a settlement taken back needs, so the two arguments belong together.
    post.WriteOffPayLines(*ls, Sign::Subtract, Settling::TakenBack);
    EXPECT_EQ(paid(QStringLiteral("CKJHCheck"), QStringLiteral("R1")), 0);
    auto bad = lines({QStringLiteral("PayOrderNo"), QStringLiteral("TableType"), QStringLiteral("NowCollated")}, {{"R1", 3, 5}});
    // TableType 3 names neither a receipt nor an expense bill, and a line with an order number
    // must then raise an error, not be skipped like the blank one.
    EXPECT_THROW(post.WriteOffPayLines(*bad, Sign::Add, Settling::New), qdb::DbError);
}

TEST_F(PostingTest, CheckManReachesThePaymentProcedureCutTo20Characters)
{
    tradeBill(c, "CKJHCheck", "R1", 1, {{"G1", 1, 12}});
    // The name has 21 characters, so exactly the last one is lost. The limit counts characters,
    // not bytes: in UTF-8 the 20 that remain take 60.
    const QString longName = QStringLiteral("一二三四五六七八九十一二三四五六七八九十廿");
    post.UpdateJHPay(QStringLiteral("R1"), {0, 0, 0, 1, 0}, longName);
    EXPECT_EQ(c.scalar(QStringLiteral("select CheckMan from CKJHCheck where OrderNo='R1'")).toString(), longName.left(20));
}

// Material issues and returns move the production order lines' issued quantity;
// the values are those the documents pass (1 raises, 0 lowers).
TEST_F(PostingTest, MaterialIssueAndReturnMoveTheIssuedQuantity)
{
    // The second line names no order; its quantity of 99 is large enough to stand out if it were
    // ever added to M1.
    auto ls = lines({QStringLiteral("RelatedOrderNo"), QStringLiteral("OrderSerialNo"), QStringLiteral("Quantity")},
                    {{"M1", 1, 5}, {"", 0, 99}});
    const auto taken = [&] {
        return value(c, QStringLiteral("select TakeQuantity from SCManuOrderDetail where OrderNo='M1' and SerialNo=1"));
    };
    // The steps run on from each other, starting at an issued quantity of 20: +5, -5, -5, +5. A
    // return is the mirror of an issue, so its audit lowers and its un-audit raises.
    const struct {
        const char *step;
        int addFlag;
        qdb::Decimal want;
    } steps[] = {
        {"issue audit", 1, 25}, {"issue un-audit", 0, 20}, {"return audit", 0, 15}, {"return un-audit", 1, 20},
    };
    for (const auto &s : steps) {
        post.UpdateManuFinish(*ls, s.addFlag);
        EXPECT_EQ(taken(), s.want) << s.step;
    }
}

TEST_F(PostingTest, ReturnedQuantitiesOfTheOrders)
{
    // return order lines naming the purchase order line they return
    auto ret = lines({QStringLiteral("RelateOrderNo"), QStringLiteral("OrderSerialNo"), QStringLiteral("Quantity")}, {{"O1", 2, 3}});
    const auto returned = [&] {
        return value(c, QStringLiteral("select ReturnQty from JHOrderDetail where OrderNo='O1' and SerialNo=2"));
    };
    // Kind 1 reaches the purchase order lines; true adds the quantity and false takes it off
    // again.
    post.UpdateOrderReturnQty(1, *ret, true);
    EXPECT_EQ(returned(), 3);
    post.UpdateOrderReturnQty(1, *ret, false);
    EXPECT_EQ(returned(), 0);
    post.UpdateOrderReturnQty(3, *ret, true); // no such kind: nothing
    EXPECT_EQ(returned(), 0);
    // a red receipt line reaches the order line through the return order line it came from
    c.execute(QStringLiteral("update JHReOrderDetail set RelateOrderNo='O1', OrderSerialNo=2 where OrderNo='JR1'"));
    auto red = lines({QStringLiteral("RelatedOrderNo"), QStringLiteral("OrderSerialNo"), QStringLiteral("Quantity")},
                     {{"JR1", 1, -4}});
    post.UpdateReturnQtyViaReturn(1, *red, true);
    EXPECT_EQ(returned(), -4);
    post.UpdateReturnQtyViaReturn(1, *red, false);
    EXPECT_EQ(returned(), 0);
    post.UpdateReturnQtyViaReturn(0, *red, true); // no such kind: nothing
    EXPECT_EQ(returned(), 0);
}
