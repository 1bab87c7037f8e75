// The purchase expense through its window: each type settled or not, audited,
// un-audited back to every row and reversed in red to nothing; an unsettled
// expense a supplier payment has settled stays audited.
#include "documents/trade/JHExpense.h"
#include "documents/trade/JHPay.h"
#include "tests/documents/trade/TradeFixture.h"

#include <QComboBox>
#include <QToolButton>

namespace {

// Drives the expense window by its buttons and checks what reaches the tables. saved() enters and
// saves one expense of 200 and returns its open window, which the caller deletes. The tests then
// audit, un-audit or reverse on that window and compare books() and row snapshots around those
// steps. The snapshots are taken after saving and before the audit, so they hold the state an
// un-audit has to restore. Prompts and refusals gather in the shared messages list, which must be
// emptied before a later step is judged by it.
class ExpenseTest : public TradeTest {
protected:
    void SetUp() override
    {
        TradeTest::SetUp();
        // Detail rows go before their headers. E1 is inserted with "on conflict do nothing", so a
        // row left by an earlier test does no harm.
        db().executeBatch(QStringLiteral("delete from JHExpenseDetail; delete from JHExpense"));
        exec("insert into JBExpense (ExpenseNo, ExpenseCode, ExpenseName) values ('E1', 'F01', '运费') "
             "on conflict do nothing");
    }
    // A saved expense of 200 for P1 of the type, settled at once or not.
    TfrmJHExpense *saved(const char *kind, bool settled)
    {
        messages.clear();
        auto *f = open<TfrmJHExpense>();
        f->bAdd->trigger();
        EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("ExpenseType")).asString(), QStringLiteral("对方垫付"));
        type(child(f, "suidbSupplier"), QStringLiteral("0001"));
        child<QComboBox>(f, "suidbExpenseType")->setCurrentText(QString::fromUtf8(kind));
        f->dtsMain->edit();
        // The field is written as well as the combo, so the stored type does not depend on the
        // combo passing on a change made by code.
        f->dtsMain->fieldByName(QStringLiteral("ExpenseType")).setValue(QString::fromUtf8(kind));
        pickIn("frmSelectExpense", "ExpenseNo", {QStringLiteral("E1")});
        setCell(f, 0, "ExpenseName", QStringLiteral("运"));
        setCell(f, 0, "Amount", 200);
        if (settled) {
            // click() toggles, so the box has to start clear on a new expense.
            child<QCheckBox>(f, "chkCollateMoney")->click();
            type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        }
        f->bSave->trigger();
        // EXPECT, because ASSERT returns without a value and cannot be used in a method that
        // returns one.
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        return f;
    }
};

TEST_F(ExpenseTest, EachTypeSettledOrNotPostsUnauditsAndReverses)
{
    // The start is 100/50/100/50/1000. Unsettled, 对方垫付 lifts the third figure by 200 to 300 and
    // 我方垫付 lowers it to -100. Settled, a generated payment of 200 or -200 moves the fifth to 800
    // or 1200 instead. 自营费用 moves nothing and generates no payment.
    const struct {
        const char *kind;
        bool settled;
        const char *books;   // after the audit
        const char *payment; // the generated payment's amount
        const char *memo;    // its memo after the number, also of the red payment
    } cases[] = {
        {"对方垫付", false, "100.00/50.00/300.00/50.00/1000.00", "", ""},
        {"我方垫付", false, "100.00/50.00/-100.00/50.00/1000.00", "", ""},
        {"自营费用", false, "100.00/50.00/100.00/50.00/1000.00", "", ""},
        {"对方垫付", true, "100.00/50.00/100.00/50.00/800.00", "200.00", "》对方垫付的<结款>方式生成"},
        {"我方垫付", true, "100.00/50.00/100.00/50.00/1200.00", "-200.00", "》我方垫付的<结款>方式生成"},
        {"自营费用", true, "100.00/50.00/100.00/50.00/1000.00", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.settled ? " settled" : ""));
        TfrmJHExpense *f = saved(c.kind, c.settled);
        // Read now, because after the reversal the window shows the red expense's number.
        const QString no = f->dbOrderNo->text();
        const QString books0 = books();
        const QStringList rows0 = rows(QStringLiteral("JHExpense"), no);
        f->bCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(books(), QLatin1String(c.books));
        const QString pay = text("select coalesce(JHPayOrderNo,'') from JHExpense where OrderNo=$1", {no});
        EXPECT_EQ(pay.isEmpty() ? QString() : text("select Amount from JHPay where OrderNo=$1", {pay}),
                  QLatin1String(c.payment));
        if (!pay.isEmpty()) {
            EXPECT_EQ(text("select PayOrderNo || '/' || TableType from JHPayDetail where OrderNo=$1", {pay}),
                      no + QStringLiteral("/2"));
            EXPECT_EQ(text("select Memo from JHPay where OrderNo=$1", {pay}),
                      QStringLiteral("由进货费用单《") + no + QString::fromUtf8(c.memo));
        }
        f->bUnCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(rows(QStringLiteral("JHExpense"), no), rows0);
        f->bCheck->trigger();
        f->bRed->trigger();
        messages.clear();
        // Coming back to books0 also gives the next case the starting figures the table counts on.
        EXPECT_EQ(books(), books0);
        // the red payment names the reversed expense
        if (!pay.isEmpty()) {
            EXPECT_EQ(text("select Memo from JHPay where BillOrderNo=$1", {f->dbOrderNo->text()}),
                      QStringLiteral("由冲红进货费用单《") + no + QString::fromUtf8(c.memo));
        }
        delete f;
    }
}

// An expense the supplier advanced, settled by a supplier payment through
// the payment's chooser: the expense's un-audit is refused while it stands.
TEST_F(ExpenseTest, AnExpenseSettledByAPaymentStaysAudited)
{
    TfrmJHExpense *f = saved("对方垫付", false);
    const QString no = f->dbOrderNo->text();
    f->bCheck->trigger();
    // Runs when btBB opens the chooser, so the number is captured by value.
    handlers[QStringLiteral("frmSelectPayDetail")] = [no](TfrmRoot &form) {
        auto &c = dynamic_cast<TfrmSelectOpenBills &>(form);
        c.btQuery->click();
        ASSERT_TRUE(c.dtsMain->locate(QStringLiteral("PDOrderNo"), no));
        c.dbgMain->selectionModel()->clearSelection();
        c.dbgMain->selectRow(c.dtsMain->recNo());
        c.btSelect->click();
    };
    auto *p = open<TfrmJHPay>();
    p->bAdd->trigger();
    type(child(p, "suidbSupplier"), QStringLiteral("0001"));
    type(child(p, "suidbRePayType"), QStringLiteral("A1"));
    type(child(p, "suidbPayAmount"), QStringLiteral("200"));
    p->btBB->click();
    p->bSave->trigger();
    p->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(text("select PayAmount from JHExpense where OrderNo=$1", {no}), QStringLiteral("200.00"));
    // This window was open before the payment was made and nothing here reloads it, yet the
    // un-audit has to notice the settlement.
    f->bUnCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已结款，不能反审核。")});
    EXPECT_EQ(text("select CheckFlag from JHExpense where OrderNo=$1", {no}), QStringLiteral("1"));
    delete p;
    delete f;
}

} // namespace
