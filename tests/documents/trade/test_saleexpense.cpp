// The sales expense through its window: each type settled or not, audited,
// un-audited back to every row and reversed in red to nothing; what keeps it
// audited; a stale second window that cannot reverse it twice.
#include "documents/trade/SaleExpense.h"
#include "tests/documents/framework/Bills.h"
#include "tests/documents/trade/SalesFixture.h"

#include <QComboBox>

namespace {

class SaleExpenseTest : public SalesTest {
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        db().executeBatch(QStringLiteral("delete from XSExpenseDetail; delete from XSExpense"));
        exec("insert into JBExpense (ExpenseNo, ExpenseCode, ExpenseName) values ('E1', 'F01', '运费') "
             "on conflict do nothing");
    }
    // A saved expense of 200 for C1 of the type, settled at once or not.
    TfrmXSExpense *saved(const char *type, bool settled)
    {
        messages.clear();
        auto *f = open<TfrmXSExpense>();
        f->bAdd->trigger();
        EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("ExpenseType")).asString(), QStringLiteral("对方垫付"));
        type_(f, type);
        pickIn("frmSelectExpense", "ExpenseNo", {QStringLiteral("E1")});
        setCell(f, 0, "ExpenseName", QStringLiteral("运"));
        setCell(f, 0, "Amount", 200);
        if (settled) {
            child<QCheckBox>(f, "chkCollateMoney")->click();
            TradeTest::type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        }
        f->bSave->trigger();
        EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        return f;
    }
    static void type_(TfrmXSExpense *f, const char *type)
    {
        TradeTest::type(child(f, "suidbClient"), QStringLiteral("0001"));
        auto *box = child<QComboBox>(f, "suidbExpenseType");
        box->setCurrentText(QString::fromUtf8(type));
        f->dtsMain->edit();
        f->dtsMain->fieldByName(QStringLiteral("ExpenseType")).setValue(QString::fromUtf8(type));
    }
};

TEST_F(SaleExpenseTest, EachTypeSettledOrNotPostsUnauditsAndReverses)
{
    const struct {
        const char *type;
        bool settled;
        const char *books;      // receivable, advance, account after the audit
        const char *collection; // the generated collection's amount
        const char *memo;       // its memo after the number, also of the red collection
    } cases[] = {
        {"对方垫付", false, "0.00/50.00/0.00/30.00/1000.00", "", ""},
        {"我方垫付", false, "0.00/50.00/400.00/30.00/1000.00", "", ""},
        {"自营费用", false, "0.00/50.00/200.00/30.00/1000.00", "", ""},
        {"对方垫付", true, "0.00/50.00/200.00/30.00/800.00", "-200.00", "》对方垫付的<结款>方式生成"},
        {"我方垫付", true, "0.00/50.00/200.00/30.00/1200.00", "200.00", "》我方付垫付<结款>方式生成"},
        {"自营费用", true, "0.00/50.00/200.00/30.00/1000.00", "", ""},
    };
    // G1 out of the way: the books' first figures are the stock of S1
    exec("update CKCurrStore set Quantity=0 where StoreNo='S1' and GoodsNo='G1'");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.settled ? " settled" : ""));
        TfrmXSExpense *f = saved(c.type, c.settled);
        const QString no = f->dbOrderNo->text();
        const QString books0 = books();
        const QStringList rows0 = rows(QStringLiteral("XSExpense"), no);
        f->bCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        EXPECT_EQ(text("select ExpenseType || '/' || CollateType || '/' || CheckFlag from XSExpense where OrderNo=$1", {no}),
                  QString(QString::fromUtf8(c.type) + (c.settled ? QStringLiteral("/1/1") : QStringLiteral("/0/1"))));
        EXPECT_EQ(books(), QLatin1String(c.books));
        const QString pay = link("XSExpense", no, "XSReceiveOrderNo");
        EXPECT_EQ(pay.isEmpty() ? QString() : text("select Amount from XSReceive where OrderNo=$1", {pay}),
                  QLatin1String(c.collection));
        if (!pay.isEmpty()) {
            // settled by the collection's line, signed alike
            EXPECT_EQ(text("select PayAmount from XSExpense where OrderNo=$1", {no}), QLatin1String(c.collection));
            EXPECT_EQ(text("select PayOrderNo || '/' || TableType from XSReceiveDetail where OrderNo=$1", {pay}),
                      no + QStringLiteral("/2"));
            EXPECT_EQ(text("select Memo from XSReceive where OrderNo=$1", {pay}),
                      QStringLiteral("由销售费用单《") + no + QString::fromUtf8(c.memo));
        }
        f->bUnCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        EXPECT_EQ(rows(QStringLiteral("XSExpense"), no), rows0);
        f->bCheck->trigger();
        f->bRed->trigger();
        messages.clear();
        EXPECT_EQ(books(), books0);
        // the red collection names the red expense
        const QString red = f->dbOrderNo->text();
        if (!pay.isEmpty()) {
            EXPECT_EQ(text("select Memo from XSReceive where BillOrderNo=$1", {red}),
                      QStringLiteral("由冲红销售费用单《") + red + QString::fromUtf8(c.memo));
        }
        delete f;
    }
}

TEST_F(SaleExpenseTest, WhatKeepsItAudited)
{
    // unsettled, then settled by a client collection
    TfrmXSExpense *f = saved("我方垫付", false);
    const QString no = f->dbOrderNo->text();
    f->bCheck->trigger();
    exec("update XSExpense set PayAmount=50 where OrderNo=$1", {no});
    messages.clear();
    f->bUnCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已结款，不能反审核。")});
    delete f;

    // settled at once, its collection reversed on its own
    f = saved("对方垫付", true);
    const QString settled = f->dbOrderNo->text();
    f->bCheck->trigger();
    exec("update XSReceive set HasRed=1 where BillOrderNo=$1", {settled});
    messages.clear();
    f->bUnCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单生成的单据已冲红或已结款，不能反审核！")});
    EXPECT_EQ(text("select CheckFlag from XSExpense where OrderNo=$1", {settled}), QStringLiteral("1"));
}

// Two windows on one audited expense: the second, stale, cannot reverse it
// again, and the un-audit posts the stored amount, not the one on screen.
TEST_F(SaleExpenseTest, AStaleWindowCannotReverseTwiceNorUnauditTheScreensAmount)
{
    TfrmXSExpense *first = saved("我方垫付", false);
    const QString no = first->dbOrderNo->text();
    first->bCheck->trigger();
    auto *second = open<TfrmXSExpense>(no);
    first->bRed->trigger();
    const QString afterRed = books();
    messages.clear();
    QString err;
    second->RedOrder(*second->dtsMain, *second->dtsDetail, err);
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已冲红，不能再次冲红。")});
    EXPECT_EQ(books(), afterRed);

    TfrmXSExpense *f = saved("我方垫付", false);
    f->bCheck->trigger();
    f->dtsMain->edit();
    f->dtsMain->fieldByName(QStringLiteral("Amount")).setValue(999);
    messages.clear();
    f->bUnCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(text("select NeedRecive from JBClient where ClientNo='C1'"), QStringLiteral("200.00"));
}

} // namespace
