// The purchase order through its window: entered as an operator does it,
// saved, audited in every settle mode with what each generates and posts,
// un-audited back to every row, reversed in red to nothing, found again and
// printed; and what it refuses.
#include "documents/trade/BuyOrder.h"
#include "platform/report/Engine.h"
#include "shell/forms/Root.h"
#include "tests/documents/framework/Bills.h"
#include "tests/documents/trade/TradeFixture.h"

#include <QDir>

namespace {

// Drives the purchase order window against the test database and compares what the tables hold
// before and after each action. Most tests start from savedOrder, which enters an order through
// the window and then sets its settle mode by SQL, and reopen it by number. From there they audit,
// un-audit or reverse it, following the links stored in JHOrder to the generated receipt and
// payment. Each box lands in the shared messages list, so a test has to clear it before it can
// expect an exact text. Cases in one loop share a database, so each has to cope with what the one
// before left.
class BuyOrderTest : public TradeTest {
protected:
    // A saved, unaudited order of 10 G1 at 12 and 8 G2 at 30 (360.00) for
    // P1 into S1, in a settle mode, as the window stores it.
    QString savedOrder(int mode = 0, const char *pre = nullptr)
    {
        TfrmBuyOrder *f = open<TfrmBuyOrder>();
        f->bAdd->trigger();
        enterTwoLines(f);
        f->bSave->trigger();
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a QString.
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        const QString no = f->dbOrderNo->text();
        // The window goes before the SQL below changes its row, so a caller has to open the order
        // again to see the mode.
        delete f;
        // savedOrder(2, "80") stores 2, 80 and A1; savedOrder(3) stores 3, a null prepayment and
        // A1; savedOrder(1) leaves both prepayment and account null.
        exec("update JHOrder set SettleTypeFlag=$1, PreAmount=$2, RePayType=$3 where OrderNo=$4",
             {mode, pre ? QVariant(QLatin1String(pre)) : QVariant(), mode >= 2 ? QVariant("A1") : QVariant(), no});
        return no;
    }
    // Gives the number of a generated bill from the column of the order that links to it, or an
    // empty text when the link is null. The column name is pasted into the statement because an
    // identifier cannot be a bound parameter, so pass fixed names only.
    static QString generated(const QString &no, const char *link)
    {
        return text(QStringLiteral("select coalesce(%1,'') from JHOrder where OrderNo=$1").arg(QLatin1String(link)), {no});
    }
};

// One order goes through its whole life in settle mode 0, where an audit generates no other bill.
// The steps build on each other: the red reversal needs the second audit, and the finder and the
// printer need the order with its three lines.
TEST_F(BuyOrderTest, AnOrderFromEntryToRedReversal)
{
    TfrmBuyOrder *f = open<TfrmBuyOrder>();
    f->bAdd->trigger();
    const QString no = f->dbOrderNo->text();
    // Department 1001, the prefix JD from JBBill and the counter raised from 0 to 1, padded to the
    // four digits of OrderNoLength.
    EXPECT_EQ(no, QStringLiteral("1001JD0001"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("进货订单"));

    // the supplier by its pinyin initials, the store by its code
    type(child(f, "suidbSupplier"), QStringLiteral("dfwj"));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("SupplierNo")).asString(), QStringLiteral("P1"));
    type(child(f, "suidbStoreName"), QStringLiteral("001"));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("StoreName")).asString(), QStringLiteral("总仓"));
    // lines by code, by pinyin initials and through the goods picker
    setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
    setCell(f, 0, "Quantity", 10);
    setCell(f, 1, "GoodsCode", QStringLiteral("bs"));
    setCell(f, 1, "Quantity", 8);
    setCell(f, 1, "Price", 30);
    // The handler has to be in place before the cell is set: the picker opens while setCell runs,
    // and a dialog without a handler fails the test.
    pickIn("frmSelectGoods", "GoodsNo", {QStringLiteral("93")});
    setCell(f, 2, "GoodsCode", QStringLiteral("钳"));
    setCell(f, 2, "Quantity", 5);
    // Only the first three names are compared, because the detail set also holds the blank lines
    // that wait for entry.
    EXPECT_EQ(lineValues(*f->dtsDetail, "GoodsName").mid(0, 3),
              (QStringList{QStringLiteral("螺丝刀"), QStringLiteral("扳手"), QStringLiteral("钳子")}));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // 10 at 12, 8 at 30 and 5 at 8 make 120 + 240 + 40 = 400.00. The prices 12 and 8 were not
    // typed; they come from BRefPrice.
    EXPECT_EQ(text("select Amount || '/' || BuyAmount || '/' || SettleTypeFlag from JHOrder where OrderNo=$1", {no}),
              QStringLiteral("400.00/400.00/0"));
    EXPECT_EQ(text("select string_agg(GoodsNo || ':' || Quantity, ' ' order by SerialNo) from JHOrderDetail where OrderNo=$1",
                   {no}),
              QStringLiteral("G1:10.0000 G2:8.0000 93:5.0000"));

    // mode 0: the audit writes its marks and nothing else
    const QStringList before = rows(QStringLiteral("JHOrder"), no);
    f->bCheck->trigger();
    EXPECT_EQ(text("select CheckFlag || CheckMan from JHOrder where OrderNo=$1", {no}), QStringLiteral("1系统管理员"));
    // rows leaves out the header of this order, so its audit marks do not count here and any other
    // changed row would show.
    EXPECT_EQ(rows(QStringLiteral("JHOrder"), no), before);
    EXPECT_FALSE(f->imgCheck->isHidden());
    f->bUnCheck->trigger();
    EXPECT_EQ(text("select CheckFlag from JHOrder where OrderNo=$1", {no}), QStringLiteral("0"));

    // reversed in red: the red order keeps date, mode and audit columns
    f->bCheck->trigger();
    f->bRed->trigger();
    // After the reversal the window shows the red order, so the number box now gives the new
    // number and the original is reached only through no.
    const QString red = f->dbOrderNo->text();
    ASSERT_NE(red, no);
    EXPECT_EQ(text("select a.OrderDate=b.OrderDate and a.SettleTypeFlag=b.SettleTypeFlag and a.CheckMan=b.CheckMan "
                   "from JHOrder a, JHOrder b where a.OrderNo=$1 and b.OrderNo=$2",
                   {red, no}),
              QStringLiteral("true"));
    EXPECT_EQ(text("select Memo || '/' || Amount || '/' || RedFlag from JHOrder where OrderNo=$1", {red}),
              QString(QStringLiteral("冲红单据[") + no + QStringLiteral("]/-400.00/1")));
    EXPECT_EQ(text("select string_agg(Quantity || ':' || InStoreQty, ' ' order by SerialNo) from JHOrderDetail "
                   "where OrderNo=$1", {red}),
              QStringLiteral("-10.0000:0.0000 -8.0000:0.0000 -5.0000:0.0000"));
    // the red lines' own progress nets with the order's received quantity
    EXPECT_EQ(text("select string_agg(InStoreQty::text, ' ' order by SerialNo) from JHOrderDetail where OrderNo=$1", {no}),
              QStringLiteral("0.0000 0.0000 0.0000"));
    // Drops the confirming question of the first reversal, so that the comparison below sees the
    // refusal alone.
    messages.clear();
    f->ShowOrder(no);
    QString err;
    // Called directly, so the refusal is tested in RedOrder itself and does not depend on the
    // state of the button.
    f->RedOrder(*f->dtsMain, *f->dtsDetail, err);
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已冲红，不能再次冲红。")});

    // found again through the finder, printed with its three lines
    chooseIn("frmSelectBOrder", no);
    // Shows the red order first; otherwise the window would already hold the order sought and the
    // finder would prove nothing.
    f->ShowOrder(red);
    f->bQuery->trigger();
    EXPECT_EQ(f->dbOrderNo->text(), no);
    QStringList printed;
    // Stands in for the real printing and collects the goods codes from the data set handed to the
    // report. A blank entry line reaching the report would add an empty code and fail the
    // comparison.
    TfrmRoot::setTemplatePrinter([&](TfrmRoot &form, int) {
        qdb::DataSet *lines = form.frDBDataSet1->dataSet();
        for (lines->first(); !lines->eof(); lines->next())
            printed << lines->fieldByName(QStringLiteral("GoodsCode")).asString();
    });
    auto *item = new QAction(f);
    item->setObjectName(QStringLiteral("Pm1"));
    f->PrintMenuClick(item);
    // The printer is static and its lambda refers to the local list, so it has to be taken out
    // before this test ends.
    TfrmRoot::setTemplatePrinter(nullptr);
    EXPECT_EQ(printed, (QStringList{"G1", "G2", "10003"}));
}

// Mode 2 through its box: the prepayment is paid on audit, back on un-audit,
// reversed in red.
TEST_F(BuyOrderTest, APrepaymentOrderPaysOnAuditAndReversesInRed)
{
    // Saved in mode 0, so that the change to mode 2 is made by the box in the window and not by
    // SQL.
    const QString no = savedOrder();
    TfrmBuyOrder *f = open<TfrmBuyOrder>(no);
    EXPECT_TRUE(child<QCheckBox>(f, "chkSelectPay")->isVisible());
    EXPECT_FALSE(child<QCheckBox>(f, "chkSelectStore")->isVisible());
    EXPECT_FALSE(child<QCheckBox>(f, "chkSelectPayNStore")->isVisible());
    f->bEdit->trigger();
    // Ticking the box selects mode 2 and enables the amount, so it comes before the typing.
    child<QCheckBox>(f, "chkSelectPay")->click();
    EXPECT_TRUE(child(f, "suidbPreAmount")->isEnabled());
    type(child(f, "suidbPreAmount"), QStringLiteral("80"));
    type(child(f, "suidbRePayType"), QStringLiteral("A1"));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(text("select SettleTypeFlag || '/' || PreAmount || '/' || RePayType from JHOrder where OrderNo=$1", {no}),
              QStringLiteral("2/80.00/A1"));

    // Both snapshots are taken after the save and before the audit, so the differences found later
    // come from the postings alone.
    const QString books0 = books();
    const QStringList rows0 = rows(QStringLiteral("JHOrder"), no);
    f->bCheck->trigger();
    const QString pay = generated(no, "JHPayOrderNO");
    ASSERT_FALSE(pay.isEmpty());
    // The 1 after the amount is CheckFlag: the generated payment is already audited, which is why
    // the books move at once.
    EXPECT_EQ(text("select PayType || '/' || Amount || '/' || CheckFlag || '/' || BillOrderNo || '/' || Memo from JHPay "
                   "where OrderNo=$1",
                   {pay}),
              QString(QStringLiteral("2/80.00/1/") + no + QStringLiteral("/由进货订单《") + no +
                      QStringLiteral("》的<预付>方式生成")));
    // The advance rises from 50 to 50 + 80 = 130 and the account falls from 1000 to 920. Stock and
    // payable stay, as no goods have come in.
    EXPECT_EQ(books(), QStringLiteral("100.00/50.00/100.00/130.00/920.00"));
    f->bUnCheck->trigger();
    EXPECT_EQ(rows(QStringLiteral("JHOrder"), no), rows0);
    // Checked on its own, because rows skips the order's header and would not notice a link left
    // behind.
    EXPECT_EQ(generated(no, "JHPayOrderNO"), QString());

    f->bCheck->trigger();
    f->bRed->trigger();
    EXPECT_EQ(books(), books0);
    const QString red = f->dbOrderNo->text();
    // The counter payment names the red order as its source, not the original, so it is looked up
    // by the red number.
    EXPECT_EQ(text("select Amount || '/' || PayType || '/' || RedFlag from JHPay where BillOrderNo=$1", {red}),
              QStringLiteral("-80.00/2/1"));
    // The link is read again instead of using pay: the un-audit emptied it and the second audit
    // wrote it anew.
    EXPECT_EQ(text("select HasRed from JHPay where OrderNo=$1", {generated(no, "JHPayOrderNO")}), QStringLiteral("1"));
}

// Modes 1 and 3 have no box; an order stored with them, as an earlier bill
// carries them, is audited, un-audited and reversed by their rules.
TEST_F(BuyOrderTest, StoredGoodsModesGenerateUnauditAndReverse)
{
    // Both modes bring the goods in, 100 + 10 and 50 + 8. Mode 1 leaves the 360 owing, so the
    // payable goes from 100 to 460; mode 3 pays at once, so the payable stays at 100 and the
    // account drops from 1000 to 640.
    const struct {
        int mode;
        const char *books;  // after the audit: stock G1, G2, payable, prepayment, account
        const char *paid;   // the receipt's PayAmount
        bool payment;
    } cases[] = {{1, "110.00/58.00/460.00/50.00/1000.00", "0.00", false},
                 {3, "110.00/58.00/100.00/50.00/640.00", "360.00", true}};
    // The expected books are absolute figures, so the second pass holds only if the red reversal
    // of the first has brought everything back.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        const QString no = savedOrder(c.mode);
        TfrmBuyOrder *f = open<TfrmBuyOrder>(no);
        const QString books0 = books();
        const QStringList rows0 = rows(QStringLiteral("JHOrder"), no);
        f->bCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(books(), QLatin1String(c.books));
        const QString receipt = generated(no, "CKJHCheckOrderNO");
        // CollateType is 1 only in mode 3, where PayAmount equals the full 360.00; in mode 1 the
        // receipt is still unpaid.
        EXPECT_EQ(text("select InOutTypeNo || '/' || CheckFlag || '/' || BillOrderNo || '/' || Amount || '/' || PayAmount "
                       "|| '/' || CollateType from CKJHCheck where OrderNo=$1",
                       {receipt}),
                  QString(QStringLiteral("1/1/") + no + QStringLiteral("/360.00/") + QLatin1String(c.paid) +
                          (c.mode == 3 ? QStringLiteral("/1") : QStringLiteral("/0"))));
        // The receipt covers the whole order, so each line counts as fully received as soon as the
        // order is audited.
        EXPECT_EQ(text("select string_agg(InStoreQty::text, ' ' order by SerialNo) from JHOrderDetail where OrderNo=$1",
                       {no}),
                  QStringLiteral("10.0000 8.0000"));
        EXPECT_EQ(text("select LastBuyPrice from JBGoods where GoodsNo='G2'"), QStringLiteral("30.00000000"));
        // 10.16666667 is the average of 110 pieces at 10 and 10 at 12, 1220 / 120. The 100 pieces
        // of S1 alone would give 10.18181818, so the cost is not averaged over that store only.
        EXPECT_EQ(text("select CostPrice from JBGoods where GoodsNo='G1'"), QStringLiteral("10.16666667"));
        const QString pay = generated(no, "JHPayOrderNO");
        EXPECT_EQ(!pay.isEmpty(), c.payment);
        if (c.payment) {
            EXPECT_EQ(text("select PayType || '/' || Amount from JHPay where OrderNo=$1", {pay}), QStringLiteral("1/360.00"));
            // Payment and receipt point at each other: the payment line names the receipt with the
            // amount settled, and the receipt carries the payment's number.
            EXPECT_EQ(text("select PayOrderNo || '/' || NowCollated from JHPayDetail where OrderNo=$1", {pay}),
                      receipt + QStringLiteral("/360.00"));
            EXPECT_EQ(text("select JHPayOrderNo from CKJHCheck where OrderNo=$1", {receipt}), pay);
        }
        // un-audit: every row as it was, the generated bills gone
        f->bUnCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(rows(QStringLiteral("JHOrder"), no), rows0);
        // red reversal after a new audit: the books net to nothing
        f->bCheck->trigger();
        f->bRed->trigger();
        // The exact list also shows that the second audit raised no box. It is cleared afterwards
        // because savedOrder expects an empty list in the next pass.
        ASSERT_EQ(messages, QStringList{QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")});
        messages.clear();
        EXPECT_EQ(books(), books0);
        const QString red = f->dbOrderNo->text();
        // The generated bills are reversed along with the order: the red receipt of -360 hangs on
        // the red order, while the original receipt is only marked with HasRed.
        EXPECT_EQ(text("select count(*) from CKJHCheck where BillOrderNo=$1 and RedFlag=1 and Amount=-360", {red}),
                  QStringLiteral("1"));
        EXPECT_EQ(text("select HasRed from CKJHCheck where OrderNo=$1", {generated(no, "CKJHCheckOrderNO")}),
                  QStringLiteral("1"));
        EXPECT_EQ(text("select count(*) from JHPay where BillOrderNo=$1 and Amount=-360", {red}),
                  c.payment ? QStringLiteral("1") : QStringLiteral("0"));
        // Only the sum over both orders is fixed: the 10 and 8 received on the original have to be
        // offset by the red lines.
        EXPECT_EQ(text("select sum(InStoreQty) from JHOrderDetail where OrderNo in ($1,$2)", {no, red}),
                  QStringLiteral("0.0000"));
        delete f;
    }
}

// An order is not un-audited while what it generated or what was made from
// it lives on: received lines (in modes 0 and 2, where a receipt took the
// prepayment), a generated bill reversed on its own or settled by a payment.
TEST_F(BuyOrderTest, UnauditIsRefusedWhileItsBillsLiveOn)
{
    // Each meanwhile runs between the audit and the un-audit and imitates one later event by
    // writing straight to the tables. The mode decides which bills exist by then: a receipt in
    // mode 1, a payment in mode 2, none in mode 0.
    const struct {
        const char *what;
        int mode;
        const char *pre;
        std::function<void(const QString &no)> meanwhile;
        const char *refusal;
    } cases[] = {
        {"received, mode 0", 0, nullptr,
         [](const QString &no) { exec("update JHOrderDetail set InStoreQty=2 where OrderNo=$1 and SerialNo=1", {no}); },
         "该单已入库，不能反审核！"},
        {"prepayment taken over, mode 2", 2, "80",
         [](const QString &no) { exec("update JHOrderDetail set InStoreQty=2 where OrderNo=$1 and SerialNo=1", {no}); },
         "该单已入库，不能反审核！"},
        {"receipt reversed on its own", 1, nullptr,
         [](const QString &no) {
             exec("update CKJHCheck set HasRed=1 where BillOrderNo=$1", {no});
         },
         "该单生成的单据已冲红或已结款，不能反审核！"},
        {"receipt settled by a payment", 1, nullptr,
         [](const QString &no) {
             // The receipt's number is known only after the audit, so it is looked up here and not
             // written into the table of cases.
             const QString r = text("select OrderNo from CKJHCheck where BillOrderNo=$1", {no});
             fixture::generatedPay(db(), "JHPay", "FKX", 1, 100, r.toUtf8().constData());
         },
         "该单生成的单据已冲红或已结款，不能反审核！"},
        {"prepayment reversed on its own", 2, "80",
         [](const QString &no) { exec("update JHPay set HasRed=1 where BillOrderNo=$1", {no}); },
         "该单生成的单据已冲红或已结款，不能反审核！"},
        {"receipt named by a saved payment", 1, nullptr,
         [](const QString &no) {
             const QString r = text("select OrderNo from CKJHCheck where BillOrderNo=$1", {no});
             // The number PX differs from the FKX used above because the cases are not cleaned up
             // between passes.
             fixture::generatedPay(db(), "JHPay", "PX", 1, 100, r.toUtf8().constData());
             // Takes the audit mark off, so the payment merely names the receipt. That leads to a
             // different refusal from the one for a settled receipt.
             exec("update JHPay set CheckFlag=0 where OrderNo='PX'");
         },
         "该单生成的单据已被付款单引用，不能反审核！"},
        {"returned against, mode 1", 1, nullptr,
         [](const QString &no) { exec("update JHOrderDetail set ReturnQty=1 where OrderNo=$1 and SerialNo=1", {no}); },
         "该单已被退货单引用，不能反审核！"},
        {"an audited return order names it", 0, nullptr,
         [](const QString &no) {
             // No quantity on the order's lines changes here, so the refusal has to come from
             // finding the return order by its ReturnOrderNo.
             exec("insert into JHReOrder (OrderNo, CheckFlag, ReturnOrderNo) values ('RX', 1, $1)", {no});
         },
         "该单已被退货单引用，不能反审核！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString no = savedOrder(c.mode, c.pre);
        TfrmBuyOrder *f = open<TfrmBuyOrder>(no);
        f->bCheck->trigger();
        c.meanwhile(no);
        // Taken after meanwhile, so its changes count as the starting state. With an empty number
        // rows does not filter out the order's header, so the audit marks are compared too and a
        // refused un-audit must leave them standing.
        const QStringList before = rows(QStringLiteral("JHOrder"), QString());
        messages.clear();
        f->bUnCheck->trigger();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(rows(QStringLiteral("JHOrder"), QString()), before);
        messages.clear();
        delete f;
    }
}

// A line cannot be ordered below what has already come in. The window corrects the quantity while
// the cell is being set, without waiting for a save.
TEST_F(BuyOrderTest, AQuantityBelowWhatWasReceivedGoesBack)
{
    const QString no = savedOrder();
    // Written before the window opens, so that the line is loaded with 4 of its 10 pieces
    // received.
    exec("update JHOrderDetail set InStoreQty=4 where OrderNo=$1 and SerialNo=1", {no});
    TfrmBuyOrder *f = open<TfrmBuyOrder>(no);
    f->bEdit->trigger();
    setCell(f, 0, "Quantity", 3);
    EXPECT_EQ(messages, QStringList{QStringLiteral("订货数量不能小于入库数量!")});
    // fieldByName reads the current record, so the data set is first put on the line that was
    // edited; records count from 0.
    f->dtsDetail->setRecNo(0);
    // The quantity goes to the 4 received, not back to the 10 ordered, and the amount follows: 4
    // at 12 is 48.
    EXPECT_EQ(f->dtsDetail->fieldByName(QStringLiteral("Quantity")).asDecimal(), 4);
    EXPECT_EQ(f->dtsDetail->fieldByName(QStringLiteral("BuyAmount")).asDecimal(), 48);
    messages.clear();
    // 6 is less than the 10 ordered but not less than the 4 received, so it is accepted.
    setCell(f, 0, "Quantity", 6);
    EXPECT_TRUE(messages.isEmpty());
}

// Each case fills a new order up to one fault and expects its message. Some carry a second fault
// on purpose, so the message also shows which check comes first; reordering the checks in the save
// breaks them.
TEST_F(BuyOrderTest, TheSaveChecksInTheOrderOfTheList)
{
    const struct {
        const char *what;
        std::function<void(TfrmBuyOrder *)> fill;
        const char *message;
        int numbering = 1; // GetBillType: 2 the operator types the number
    } cases[] = {
        {"no supplier", [](TfrmBuyOrder *f) { setCell(f, 0, "GoodsCode", QStringLiteral("G1")); }, "供应商不能为空！"},
        {"no lines", [](TfrmBuyOrder *f) { type(child(f, "suidbSupplier"), QStringLiteral("0001")); }, "单据明细不能为空！"},
        {"goods mode without store",
         [](TfrmBuyOrder *f) {
             // No goods are entered here either, so getting the store message shows that this
             // check runs before the one for empty lines.
             type(child(f, "suidbSupplier"), QStringLiteral("0001"));
             f->dtsMain->edit();
             f->dtsMain->fieldByName(QStringLiteral("SettleTypeFlag")).setValue(1);
         },
         "清货或货款结清时请选择仓库！"},
        {"prepayment not typed",
         [](TfrmBuyOrder *f) {
             // The account is missing as well, yet the amount is asked for first.
             type(child(f, "suidbSupplier"), QStringLiteral("0001"));
             setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
             child<QCheckBox>(f, "chkSelectPay")->click();
         },
         "预付时,请先输入预付金额！"},
        {"prepayment without account",
         [](TfrmBuyOrder *f) {
             type(child(f, "suidbSupplier"), QStringLiteral("0001"));
             setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
             child<QCheckBox>(f, "chkSelectPay")->click();
             // A typed 0 counts as an amount given, so the save gets as far as the missing
             // account.
             type(child(f, "suidbPreAmount"), QStringLiteral("0"));
         },
         "货款结清或预付时,请选择结算帐户！ "},
        {"a prepayment that is no number",
         [](TfrmBuyOrder *f) {
             type(child(f, "suidbSupplier"), QStringLiteral("0001"));
             setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
             child<QCheckBox>(f, "chkSelectPay")->click();
             // The account is filled in, which leaves the unreadable amount as the fault to
             // report.
             type(child(f, "suidbPreAmount"), QStringLiteral("80x"));
             type(child(f, "suidbRePayType"), QStringLiteral("A1"));
         },
         "“80x”不是字段“预付金额”的有效值"},
        {"quantity 0",
         [](TfrmBuyOrder *f) {
             type(child(f, "suidbSupplier"), QStringLiteral("0001"));
             setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
             // The message counts lines from 1, while setCell counts rows from 0.
             setCell(f, 0, "Quantity", 0);
         },
         "第1行：数量不可为0"},
        {"a typed number that exists",
         [](TfrmBuyOrder *f) {
             type(f->dbOrderNo, QStringLiteral("JD-TAKEN"));
             type(child(f, "suidbSupplier"), QStringLiteral("0001"));
             setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
         },
         "单据保存失败！失败原因：单号不允许重复，而您输入的单号已经存在。", 2},
    };
    // Has to exist before the loop, as the last case types this same number.
    exec("insert into JHOrder (OrderNo, OrderDate, SupplierNo, Amount, CheckFlag) values ('JD-TAKEN', now(), 'P1', 0, 0)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A global setting, so every pass sets it before its window opens; SetUp puts it back to 1
        // for the next test.
        ProAndFunc::GetBillType = c.numbering;
        TfrmBuyOrder *f = open<TfrmBuyOrder>();
        f->bAdd->trigger();
        c.fill(f);
        // Boxes raised while filling are dropped, so the message compared below has to come from
        // the save itself.
        messages.clear();
        f->bSave->trigger();
        // value gives an empty text for an index out of range, so a save without any message fails
        // the comparison instead of crashing.
        EXPECT_EQ(messages.value(messages.size() - 1), QString::fromUtf8(c.message));
        EXPECT_TRUE(f->bSave->isEnabled()) << "still editing";
        // A refused save must leave the blank entry lines in the grid, so that the operator can go
        // on typing.
        EXPECT_EQ(f->dtsDetail->recordCount(), 30);
        delete f;
    }
    EXPECT_EQ(text("select count(*) from JHOrder where OrderNo like '1001JD%'"), QStringLiteral("0"));
    // The left join keeps the header although it has no lines: 1 header and 0 lines show that the
    // refused order neither doubled it nor hung its goods on it.
    EXPECT_EQ(text("select count(*) || '/' || count(d.*) from JHOrder h left join JHOrderDetail d using (OrderNo) "
                   "where OrderNo='JD-TAKEN'"),
              QStringLiteral("1/0"));
}

// Two sessions edit the same order and the one that saves last is refused. It has to keep its
// unsaved input, and the other's work has to stay in the database.
TEST_F(BuyOrderTest, AnOrderSavedMeanwhileElsewhereIsNotOverwritten)
{
    TfrmBuyOrder *f = open<TfrmBuyOrder>();
    f->bAdd->trigger();
    enterTwoLines(f);
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString no = f->dbOrderNo->text();
    f->bEdit->trigger();
    setCell(f, 0, "Quantity", 99);
    {
        // another workstation saves the order meanwhile
        qdb::Connection other;
        // A connection of its own, so the change arrives as from another session while this window
        // still holds the order as it loaded it.
        other.open(testdb::params());
        // coalesce is needed because null + 1 stays null in SQL, which would leave an unset
        // SaveCount unchanged.
        other.execute(QStringLiteral("update JHOrder set SaveCount=coalesce(SaveCount,0)+1, Memo='别人的' where OrderNo=$1"),
                      {no});
    }
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已被其他用户修改，请关闭后重新打开！")});
    // The other's memo and the old quantity 10 together show that neither the header nor the lines
    // were written; the 99 exists only in the window.
    EXPECT_EQ(text("select h.Memo || '/' || d.Quantity from JHOrder h join JHOrderDetail d using (OrderNo) "
                   "where OrderNo=$1 and d.SerialNo=1",
                   {no}),
              QStringLiteral("别人的/10.0000"));
    EXPECT_TRUE(f->bSave->isEnabled()) << "still editing, nothing typed lost";
    delete f;
}

} // namespace
