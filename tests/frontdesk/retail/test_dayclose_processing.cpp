// Data processing of a POS set closes the new set's days with the close the
// program installs; the old set's receipts stay open.
#include "tests/shell/accounts/AccountsFixture.h"

#include "shell/accounts/YearEnd.h"
#include "shell/forms/FormServices.h"
#include "ui_TfrmSelectDateNDisc.h"

using namespace attest;

// Runs the data processing on a POS account set with one open receipt and checks both sets
// afterwards. The receipt goes into the old books, the modal runner answers the date dialog for
// the year 2024, and ProcessAccountData makes the new set under the database name kept in db. A
// second connection then reads the close's results there, while the fixture's connection shows the
// old set unchanged.
TEST_F(AccountsTest, DataProcessingOfAPosSetClosesTheNewSetsReceipts)
{
    ASSERT_TRUE(admin::RetailDayClose) << "the program installs the retail day close";
    addBooks(conn());
    conn().execute(QStringLiteral(
        "insert into QTSaleORder (OrderNo, OrderDate, StoreNo, TotalFlag, AdjustAmount, Memo) values"
        " ('R1','2024-06-02 10:00','S2',0,0.5,'收银');"
        "insert into QTSaleORderDetail (OrderNo, SerialNo, GoodsNo, Quantity, Price, Discount, Amount) values"
        " ('R1',1,'G1',2,5,100,10)"));
    const QString db = willMake(QStringLiteral("pos"));
    FormServices::SetModalRunner([](TfrmRoot &form) {
        if (auto *d = qobject_cast<TfrmSelectDateNDisc *>(&form)) {
            d->ui()->DateTimePicker1->setDate(QDate(2024, 1, 1));
            d->ui()->DateTimePicker2->setDate(QDate(2024, 12, 31));
            d->Button1Click();
        }
        // Whatever form is shown modally gets 1 as its result, so a dialog other than the date one
        // is answered without being touched.
        return 1;
    });
    {
        Boxes boxes;
        EXPECT_TRUE(admin::ProcessAccountData(nullptr, set, true, [db](QWidget *) {
            // the names, as the creation dialog takes them
            return admin::NewSet{QStringLiteral("新年度pos"), db};
        })) << boxes.texts().join('|').toStdString();
        // unattended: the close says nothing when it succeeds
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("数据处理完成！")});
    }
    qdb::Connection p;
    open(p, db);
    // In SQL a null operand makes the whole || null, so the trailing colon also shows that Memo
    // was emptied to '' and not set to null.
    EXPECT_EQ(rowsOf(p, QStringLiteral("select OrderNo||':'||TotalFlag||':'||Memo from QTSaleORder")),
              QStringList{QStringLiteral("R1:1:")});
    // 2 at 5 make the amount 10; less the 0.5 adjustment, 9.5 is paid.
    EXPECT_EQ(rowsOf(p, QStringLiteral("select StoreNo||':'||ClientNo||':'||trim_scale(Amount)||':'||trim_scale(PayAmount)"
                                       " from CKXSCheck where Operator='零售收银员'")),
              QStringList{QStringLiteral("S2:0:10:9.5")});
    EXPECT_EQ(rowsOf(p, QStringLiteral("select trim_scale(Quantity) from CKCurrStore where StoreNo='S2' and GoodsNo='G1'")),
              QStringList{QStringLiteral("38")});
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("select OrderNo||':'||TotalFlag||':'||Memo from QTSaleORder")),
              QStringList{QStringLiteral("R1:0:收银")});
    EXPECT_EQ(conn().scalar(QStringLiteral("select count(*) from CKXSCheck where Operator='零售收银员'")).toInt(), 0);
}
