// The sales return order through its window: filled from a sales order with
// what was delivered and not yet returned, settled by each of its three
// boxes, audited, un-audited back to every row and reversed in red to
// nothing; and what it refuses.
#include "documents/trade/SaleReturnOrder.h"
#include "tests/documents/trade/SalesFixture.h"

namespace {

// Drives the return order window and compares what it leaves in the database with fixed strings.
// SetUp seeds one sales order, savedReturn turns it into a saved return and hands back the open
// window, and the tests press audit, un-audit and red on that window and read the tables again.
// The recorded message list is shared by the steps, so it has to be cleared after a step that
// raises a box before the next check of it means anything.
class SaleReturnOrderTest : public SalesTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the rows below name its client, store and goods.
        SalesTest::SetUp();
        // an audited order of 10 G1 at 15 (7 delivered) and 8 G2 at 30 (8
        // delivered, all returned already)
        insert("XSOrder", {{"OrderNo", QStringLiteral("XD1")}, {"OrderDate", QDateTime::currentDateTime()}, {"ClientNo", QStringLiteral("C1")},
                           {"StoreNo", QStringLiteral("S1")}, {"CheckFlag", 1}});
        // Leaves 7 - 0 = 7 to return, and 7 at 15 gives the 105.00 the tests expect.
        insert("XSOrderDetail", {{"OrderNo", QStringLiteral("XD1")}, {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G1")},
                                 {"Unit", QStringLiteral("个")}, {"UnitRate", 1}, {"Quantity", 10}, {"OrigPrice", 15},
                                 {"Price", 15}, {"DisCount", 100}, {"TaxRate", 0}, {"OutStoreQty", 7}, {"ReturnQty", 0}});
        // Leaves 8 - 8 = 0, so a fill that offered this line, even at zero, would show up as a
        // second detail row.
        insert("XSOrderDetail", {{"OrderNo", QStringLiteral("XD1")}, {"SerialNo", 2}, {"GoodsNo", QStringLiteral("G2")},
                                 {"Unit", QStringLiteral("个")}, {"UnitRate", 1}, {"Quantity", 8}, {"OrigPrice", 30},
                                 {"Price", 30}, {"DisCount", 100}, {"TaxRate", 0}, {"OutStoreQty", 8}, {"ReturnQty", 8}});
    }
    // A new return order filled from XD1 through "订单号", in a settle mode
    // ticked through its box, saved.
    TfrmSaleReturnOrder *savedReturn(int mode, const char *pre = nullptr)
    {
        // The client is typed and the chooser's answer arranged before "bt" is clicked, since that
        // click runs the fill. The boxes follow the fill, when the order already has its lines and
        // amount.
        auto *f = open<TfrmSaleReturnOrder>();
        f->bAdd->trigger();
        type(child(f, "suidbClient"), QStringLiteral("0001"));
        chooseIn("frmSelectSOrder", QStringLiteral("XD1"));
        child<QPushButton>(f, "bt")->click();
        // Indexed by mode. Entry 0 is null and is never looked up, because mode 0 means no box and
        // skips the block below.
        static const char *const boxes[] = {nullptr, "chkSelectStore", "chkSelectPay", "chkSelectPayNStore"};
        if (mode) {
            EXPECT_TRUE(child<QCheckBox>(f, boxes[mode])->isVisible());
            child<QCheckBox>(f, boxes[mode])->click();
        }
        // An advance to give back; the mode 2 case passes 50 and the others leave the field alone.
        if (pre)
            type(child(f, "suidbPreAmount"), QLatin1String(pre));
        // Modes 2 and 3 move money and so name an account; modes 0 and 1 leave the account unset.
        if (mode >= 2)
            type(child(f, "suidbRePayType"), QStringLiteral("A1"));
        f->bSave->trigger();
        // A refused save would otherwise surface later as a confusing mismatch in the caller.
        EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        return f;
    }
};

// The fill offers what was delivered less what came back, line by line.
TEST_F(SaleReturnOrderTest, TheFillOffersWhatWasDeliveredAndNotYetReturned)
{
    TfrmSaleReturnOrder *f = savedReturn(0);
    const QString no = f->dbOrderNo->text();
    // Amount is 7 at the sale price of 15, while CKAmount is the same 7 at a cost of 10, which
    // gives 70.00.
    EXPECT_EQ(text("select ClientNo || '/' || StoreNo || '/' || ReturnOrderNo || '/' || Memo || '/' || Amount || '/' || "
                   "CKAmount from XSReOrder where OrderNo=$1", {no}),
              QStringLiteral("C1/S1/XD1/由销售订单《XD1》生成/105.00/70.00"));
    EXPECT_EQ(text("select string_agg(GoodsNo || ':' || Quantity || ':' || SaleAmount || ':' || RelateOrderNo || ':' || "
                   "OrderSerialNo || ':' || SerialNo, ' ') from XSReOrderDetail where OrderNo=$1", {no}),
              QStringLiteral("G1:7.0000:105.00:XD1:1:1"));
    delete f;

    // an order with nothing left to return
    exec("update XSOrderDetail set ReturnQty=OutStoreQty where OrderNo='XD1'");
    // The first return was saved but not audited, so it took nothing off XD1; the update above is
    // what uses up the 7. No client is typed this time, and the one message expected is the fill's
    // refusal.
    f = open<TfrmSaleReturnOrder>();
    f->bAdd->trigger();
    chooseIn("frmSelectSOrder", QStringLiteral("XD1"));
    child<QPushButton>(f, "bt")->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该销售订单商品未出库！")});
    EXPECT_EQ(f->dtsDetail->recordCount(), 20);
}

TEST_F(SaleReturnOrderTest, EachModeAuditsUnauditsAndReversesEndToEnd)
{
    // Without a return the books read 100.00/50.00/200.00/30.00/1000.00. Mode 1 adds 7 to stock
    // and takes 105 off the receivable (95.00). Mode 2 takes 50 off both the advance (-20.00) and
    // the account (950.00). Mode 3 adds the 7 and pays 105 out of the account (895.00), leaving
    // the receivable as it was.
    const struct {
        int mode;
        const char *pre;
        const char *books; // after the audit: stock G1, G2, receivable, advance, account
        const char *returned;
        bool delivery, collection;
    } cases[] = {{1, nullptr, "107.00/50.00/95.00/30.00/1000.00", "7.0000", true, false},
                 {2, "50", "100.00/50.00/200.00/-20.00/950.00", "0.0000", false, true},
                 {3, nullptr, "107.00/50.00/200.00/30.00/895.00", "7.0000", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        TfrmSaleReturnOrder *f = savedReturn(c.mode, c.pre);
        const QString no = f->dbOrderNo->text();
        // Both snapshots are taken after the save and before the audit: the rows are compared
        // after un-auditing, the books after the reversal.
        const QString books0 = books();
        const QStringList rows0 = rows(QStringLiteral("XSReOrder"), no);
        f->bCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        EXPECT_EQ(books(), QLatin1String(c.books));
        // ReturnQty follows the goods and not the money, so it stays at 0 in mode 2.
        EXPECT_EQ(text("select ReturnQty from XSOrderDetail where OrderNo='XD1' and SerialNo=1"), QLatin1String(c.returned));
        const QString delivery = link("XSReOrder", no, "CKXSCheckOrderNo");
        const QString pay = link("XSReOrder", no, "XSReceiveOrderNo");
        EXPECT_EQ(!delivery.isEmpty(), c.delivery);
        EXPECT_EQ(!pay.isEmpty(), c.collection);
        // a return is settled negatively, as it lowers what the client owes
        if (c.delivery) {
            // Mode 1 leaves the delivery unpaid at 0.00, while mode 3 settles it in full at
            // -105.00. The memo carries the mode's own wording, and mode 2 does not get here as it
            // makes no delivery.
            EXPECT_EQ(text("select InOutTypeNo || '/' || Amount || '/' || PayAmount || '/' || Memo from CKXSCheck "
                           "where OrderNo=$1", {delivery}),
                      QString(QStringLiteral("2/105.00/") + (c.collection ? QStringLiteral("-105.00") : QStringLiteral("0.00")) +
                              QStringLiteral("/由销售退回单《") + no + QStringLiteral("》的<") +
                              (c.mode == 1 ? QStringLiteral("清货") : QStringLiteral("货款结清")) +
                              QStringLiteral(">方式生成")));
        }
        if (c.collection) {
            // The advance given back is PayType 2, and the settlement of goods is PayType 1.
            EXPECT_EQ(text("select PayType || '/' || Amount from XSReceive where OrderNo=$1", {pay}),
                      c.mode == 2 ? QStringLiteral("2/-50.00") : QStringLiteral("1/-105.00"));
        }
        f->bUnCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        EXPECT_EQ(rows(QStringLiteral("XSReOrder"), no), rows0);
        // Audited a second time because the reversal needs an audited order, which also shows that
        // un-auditing left it fit to audit again.
        f->bCheck->trigger();
        f->bRed->trigger();
        // Drops whatever boxes the reversal raised; its outcome is judged from the books and rows
        // below.
        messages.clear();
        EXPECT_EQ(books(), books0);
        // The window now shows the red order, so this is a new number, and the generated red bills
        // are looked up under it.
        const QString red = f->dbOrderNo->text();
        EXPECT_EQ(text("select count(*) from CKXSCheck where BillOrderNo=$1 and RedFlag=1", {red}),
                  c.delivery ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(text("select count(*) from XSReceive where BillOrderNo=$1", {red}),
                  c.collection ? QStringLiteral("1") : QStringLiteral("0"));
        // The next case depends on this as well: its fill offers 7 again because the reversal put
        // ReturnQty back to 0.
        EXPECT_EQ(text("select ReturnQty from XSOrderDetail where OrderNo='XD1' and SerialNo=1"), QStringLiteral("0.0000"));
        delete f;
    }
}

// Goods a return delivery has taken back keep the return order audited.
TEST_F(SaleReturnOrderTest, AReturnWhoseGoodsCameBackIsNotUnaudited)
{
    // Mode 0 generates no delivery, so the progress written below is the one thing standing in the
    // way of un-auditing.
    TfrmSaleReturnOrder *f = savedReturn(0);
    const QString no = f->dbOrderNo->text();
    f->bCheck->trigger();
    // Any part taken back is enough to block: 3 of the 7 here.
    exec("update XSReOrderDetail set OutStoreQty=3 where OrderNo=$1", {no});
    messages.clear();
    f->bUnCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已出库，不能反审核！")});
    EXPECT_EQ(text("select CheckFlag from XSReOrder where OrderNo=$1", {no}), QStringLiteral("1"));
}

} // namespace
