// The cash documents through their windows: other expenses and incomes out of
// and into the header's account, bank transfers line by line between two
// accounts; money lines have no barcode entry.
#include "documents/stock/CWBank.h"
#include "documents/stock/CashBill.h"
#include "documents/trade/JHExpense.h"
#include "documents/trade/JHPay.h"
#include "documents/trade/SaleExpense.h"
#include "documents/trade/SalePay.h"
#include "tests/documents/stock/StockFixture.h"

namespace {

const QString kRedQuestion = QStringLiteral("冲红后红单将保存，确认要冲红该单吗？");

class CashTest : public StockTest {
protected:
    static QString accounts()
    {
        return text("select string_agg(AccSubjectNo || '=' || Amount, ' ' order by AccSubjectNo) from JBAccountDetail "
                    "where AccSubjectNo in ('A1','A2','A3')");
    }
    // The row of a picker whose key column holds the value, chosen.
    void pickRow(const char *picker, const char *key, const char *value)
    {
        handlers[QLatin1String(picker)] = [key, value](TfrmRoot &form) {
            auto &p = dynamic_cast<TfrmSelect &>(form);
            p.OpenSelect(QString());
            EXPECT_TRUE(p.dtsSelect->locate(QLatin1String(key), QLatin1String(value))) << value;
            p.suibtSelect->click();
        };
    }
    // An expense line of the item picked, typed by its name's first letter.
    void expenseLine(TfrmRootOrder *f, int row, const char *item, const char *typed, int amount)
    {
        pickRow("frmSelectExpense", "ExpenseNo", item);
        setCell(f, row, "ExpenseName", QString::fromUtf8(typed));
        setCell(f, row, "Amount", amount);
    }
    // A new bill of F on the account (its code) with one line of the item.
    template <class F> F *newBill(const char *account, const char *item, const char *typed, int amount)
    {
        auto *f = open<F>();
        f->bAdd->trigger();
        type(child(f, "suidbRePayType"), QLatin1String(account));
        expenseLine(f, 0, item, typed, amount);
        return f;
    }
    // A bank line from one account to another, each picked.
    void bankLine(TfrmRootOrder *f, int row, const char *from, const char *to, int amount)
    {
        if (from) {
            pickRow("frmSelectRePay", "AccSubjectNo", from);
            setCell(f, row, "OutRePayName", QStringLiteral("x"));
        }
        if (to) {
            pickRow("frmSelectRePay", "AccSubjectNo", to);
            setCell(f, row, "InRePayName", QStringLiteral("x"));
        }
        if (amount)
            setCell(f, row, "Amount", amount);
    }
};

TEST_F(CashTest, AnExpenseOfTwoLinesPaysOutOfItsAccount)
{
    auto *f = open<TfrmCWExpense>();
    EXPECT_FALSE(f->N18->isVisible());
    f->bAdd->trigger();
    expenseLine(f, 0, "EX1", "运", 200);
    expenseLine(f, 1, "EX2", "房", 100);
    EXPECT_EQ(lineValues(*f->dtsDetail, "ExpenseName").mid(0, 2), (QStringList{QStringLiteral("运费"), QStringLiteral("房租")}));
    // without its account it is refused
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("结算帐户不能为空！ ")});
    messages.clear();
    type(child(f, "suidbRePayType"), QStringLiteral("A1"));
    // a memo with a quote is stored as typed
    type(child(f, "suidbMemo"), QStringLiteral("张三's 运费"));
    f->bSave->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(text("select Amount || '/' || RePayType || '/' || Memo from CWExpense where OrderNo=$1", {no}),
              QStringLiteral("300.00/A1/张三's 运费"));
    delete f;

    f = open<TfrmCWExpense>(no);
    EXPECT_EQ(child(f, "suidbMemo")->text(), QStringLiteral("张三's 运费"));
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(accounts(), QStringLiteral("A1=700.00 A2=500.00 A3=300.00"));
    f->bUnCheck->trigger();
    EXPECT_EQ(accounts(), QStringLiteral("A1=1000.00 A2=500.00 A3=300.00"));
    delete f;
}

TEST_F(CashTest, AnIncomeAuditedAndReversed)
{
    auto *f = newBill<TfrmCWIncome>("A2", "IN1", "利", 200);
    f->bSave->trigger();
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(accounts(), QStringLiteral("A1=1000.00 A2=700.00 A3=300.00"));
    const QString no = f->dbOrderNo->text();
    f->bRed->trigger();
    EXPECT_EQ(messages, QStringList{kRedQuestion});
    EXPECT_EQ(accounts(), QStringLiteral("A1=1000.00 A2=500.00 A3=300.00"));
    EXPECT_EQ(text("select string_agg(h.OrderNo || ':' || h.Amount || '/' || d.Amount || '/' || h.CheckFlag, ' ' "
                   "order by h.OrderNo) from CWInCome h join CWInComeDetail d on d.OrderNo=h.OrderNo"),
              no + QStringLiteral(":200.00/200.00/1 ") + text("select OrderNo from CWInCome where OrderNo<>$1", {no}) +
                  QStringLiteral(":-200.00/-200.00/1"));
    delete f;
}

TEST_F(CashTest, BankLinesMoveBetweenTheirTwoAccounts)
{
    auto *f = open<TfrmCWBank>();
    EXPECT_FALSE(f->N18->isVisible());
    f->bAdd->trigger();
    EXPECT_TRUE(child(f, "suiDbAmount")->isReadOnly());
    bankLine(f, 0, "A1", "A2", 100);
    bankLine(f, 1, "A2", "A3", 50);
    // the same account on both sides is refused and the side emptied
    bankLine(f, 2, "A3", "A3", 0);
    EXPECT_EQ(messages, QStringList{QStringLiteral("转出帐户与转入帐户不能相同！")});
    messages.clear();
    setCell(f, 2, "Amount", 70);
    f->bSave->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString no = f->dbOrderNo->text();
    // the half-filled line is neither stored nor counted
    EXPECT_EQ(text("select string_agg(OutRePayType || '>' || InRePayType || '=' || Amount, ' ' order by SerialNo) "
                   "from CWBankDetail where OrderNo=$1",
                   {no}),
              QStringLiteral("A1>A2=100.00 A2>A3=50.00"));
    EXPECT_EQ(child(f, "suiDbAmount")->text(), QStringLiteral("150"));
    EXPECT_EQ(text("select Amount from CWBank where OrderNo=$1", {no}), QStringLiteral("150.00"));
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(accounts(), QStringLiteral("A1=900.00 A2=550.00 A3=350.00"));
    picture(f, "bank");
    f->bUnCheck->trigger();
    EXPECT_EQ(accounts(), QStringLiteral("A1=1000.00 A2=500.00 A3=300.00"));
    f->bCheck->trigger();
    f->bRed->trigger();
    EXPECT_EQ(messages, QStringList{kRedQuestion});
    EXPECT_EQ(accounts(), QStringLiteral("A1=1000.00 A2=500.00 A3=300.00"));
    delete f;

    // a half-filled line stored by another program is passed over by the
    // audit and the red reversal alike
    messages.clear();
    stockfix::db().execute(QStringLiteral("insert into CWBank (OrderNo, OrderDate, Amount, CheckFlag) values "
                                          "('Y9', now(), 100, 0)"));
    stockfix::db().execute(QStringLiteral("insert into CWBankDetail (OrderNo, SerialNo, OutRePayType, InRePayType, Amount) "
                                          "values ('Y9', 1, 'A1', 'A2', 100), ('Y9', 2, 'A1', null, 40)"));
    f = open<TfrmCWBank>(QStringLiteral("Y9"));
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(accounts(), QStringLiteral("A1=900.00 A2=600.00 A3=300.00"));
    messages.clear();
    f->bRed->trigger();
    EXPECT_EQ(messages, QStringList{kRedQuestion});
    EXPECT_EQ(accounts(), QStringLiteral("A1=1000.00 A2=500.00 A3=300.00"));
    delete f;
}

// The number is taken before the bill is written: a save the server refuses
// uses it up, and the next bill takes the one after.
TEST_F(CashTest, AFailedSaveUsesUpItsNumber)
{
    auto *f = newBill<TfrmCWExpense>("A1", "EX1", "运", 200);
    exec("create function t_refuse_expense() returns trigger language plpgsql as $$ begin raise exception '磁盘已满'; "
         "end $$");
    exec("create trigger t_refuse_expense before insert on CWExpenseDetail for each row execute function "
         "t_refuse_expense()");
    f->bSave->trigger();
    exec("drop trigger t_refuse_expense on CWExpenseDetail");
    exec("drop function t_refuse_expense()");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).contains(QStringLiteral("磁盘已满"))) << messages.value(0).toStdString();
    EXPECT_EQ(text("select count(*) from CWExpense"), QStringLiteral("0"));
    messages.clear();
    f->bSave->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(f->dbOrderNo->text(), QStringLiteral("1001FY0002"));
    delete f;
}

// Bills of money lines have no barcode entry; goods bills keep it.
TEST_F(CashTest, MoneyLinesHaveNoBarcodeEntry)
{
    for (TfrmRootOrderBill *f : std::initializer_list<TfrmRootOrderBill *>{open<TfrmJHExpense>(), open<TfrmJHPay>(),
                                                                   open<TfrmXSExpense>(), open<TfrmXSPay>(),
                                                                   open<TfrmCWIncome>()}) {
        EXPECT_FALSE(f->N18->isVisible()) << f->objectName().toStdString();
        delete f;
    }
    auto *goods = qobject_cast<TfrmRootOrderBill *>(openForm("frmCKMove"));
    ASSERT_NE(goods, nullptr);
    EXPECT_TRUE(goods->N18->isVisible());
    delete goods;
}

} // namespace
