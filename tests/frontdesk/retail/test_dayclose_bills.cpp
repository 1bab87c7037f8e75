// The close's bills in the sales windows: the delivery's and the collection's
// un-audit refused with nothing changed, the delivery's red reversal bringing
// the stock, the retail account and the retail customer back.
#include "documents/trade/SaleDelivery.h"
#include "documents/trade/SalePay.h"
#include "frontdesk/retail/DayClose.h"
#include "tests/documents/trade/SalesFixture.h"

namespace {

class DayCloseBills : public SalesTest {
protected:
    void SetUp() override
    {
        // the receipts name goods and stores: they go before the firm is laid down again
        testdb::conn().executeBatch(QStringLiteral("delete from QTSaleORderDetail; delete from QTSaleORder"));
        SalesTest::SetUp();
        exec("delete from JBAccountDetail where AccSubjectNo='003'");
        exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('XSReceive','SK',0,0,0)"
             " on conflict (BillName) do nothing");
        // one day, store S1, no shop assistant: 3 G1 sold at 15 with 1 rounded off, 1 G2 taken back
        insert("QTSaleORder", {{"OrderNo", QStringLiteral("R1")}, {"OrderDate", QStringLiteral("2026-03-01 10:00")},
                               {"StoreNo", QStringLiteral("S1")}, {"TotalFlag", 0}, {"AdjustAmount", 1}});
        insert("QTSaleORderDetail", {{"OrderNo", QStringLiteral("R1")}, {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G1")},
                                     {"Quantity", 3}, {"Price", 15}, {"Discount", 100}, {"Amount", 45}});
        insert("QTSaleORderDetail", {{"OrderNo", QStringLiteral("R1")}, {"SerialNo", 2}, {"GoodsNo", QStringLiteral("G2")},
                                     {"Quantity", -1}, {"Price", 15}, {"Discount", 100}, {"Amount", -15}});
        retail::DayCloseRun run;
        run.userName = QStringLiteral("系统管理员");
        run.unattended = true;
        ASSERT_EQ(retail::RunDayClose(db(), run), retail::DayCloseOutcome::Closed);
        delivery = text("select OrderNo from CKXSCheck where InOutTypeNo=1");
        collection = text("select XSReceiveOrderNo from CKXSCheck where OrderNo=$1", {delivery});
    }
    static QString retailBooks()
    {
        return text("select (select trim_scale(Quantity) from CKCurrStore where StoreNo='S1' and GoodsNo='G1')"
                    " || '/' || (select trim_scale(Amount) from JBAccountDetail where AccSubjectNo='003')"
                    " || '/' || (select trim_scale(coalesce(NeedRecive,0)) from JBClient where ClientNo='0')");
    }
    static QStringList everything()
    {
        return fixture::snapshot(db(), fixture::postedTables() << QStringLiteral("JBBill"));
    }
    QString delivery, collection;
};

TEST_F(DayCloseBills, UnAuditRefusedForTheDeliveryAndItsCollection)
{
    const QStringList before = everything();
    auto *d = open<TfrmCKXSOrder>(delivery);
    d->bUnCheck->trigger();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(everything(), before);

    messages.clear();
    auto *p = open<TfrmXSPay>(collection);
    p->bUnCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单为销售出库单自动生成，不允许反审核，请反审核对应单据！")});
    EXPECT_EQ(everything(), before);
}

TEST_F(DayCloseBills, RedReversalOfADeliveryNetsItsGroupToNothing)
{
    EXPECT_EQ(retailBooks(), QStringLiteral("97/29/0")); // 100 - 3; 45 - 1 taken in, 15 paid back
    auto *d = open<TfrmCKXSOrder>(delivery);
    d->bRed->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")});
    EXPECT_EQ(retailBooks(), QStringLiteral("100/-15/0")); // the sale gone, the refund stays
    EXPECT_EQ(text("select HasRed from XSReceive where OrderNo=$1", {collection}), QStringLiteral("1"));
}

} // namespace
