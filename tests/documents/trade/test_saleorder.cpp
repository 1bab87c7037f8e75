// The sales order through its window: entered as an operator does it with the
// client's figures beside it, saved, audited in every settle mode with what
// each generates and posts, un-audited back to every row, reversed in red to
// nothing, found again and printed; and what it refuses.
#include "documents/trade/SaleOrder.h"
#include "platform/report/Engine.h"
#include "shell/forms/Root.h"
#include "tests/documents/framework/Bills.h"
#include "tests/documents/trade/SalesFixture.h"

namespace {

// The tests share one pattern: an order is stored by savedOrder() or typed in, a window is opened
// on it, and the toolbar actions are triggered as an operator would. books() and rows() are read
// before the audit and compared after un-audit or red reversal, so anything left behind shows as a
// difference. The messages the window raises collect in `messages`, which has to be empty or
// cleared before a step whose message is compared exactly.
class SaleOrderTest : public SalesTest {
protected:
    // A saved, unaudited order of 10 G1 at 15 and 8 G2 at 30 (390.00) for
    // C1 from S1, in a settle mode, as the window stores it.
    QString savedOrder(int mode = 0, const char *pre = nullptr)
    {
        // G1 is given no price and comes out at 15, while G2 is given 30: 10 × 15 + 8 × 30 = 390.
        // A `pre` of nullptr leaves the order without a prepayment; the mode 2 cases pass "80".
        return savedSalesOrder({{"G1", 10}, {"G2", 8, 30}}, mode, pre);
    }
    // Joins the three labels beside the client, so one comparison covers them all. The first is
    // the receivable less the advance: 200 - 30 gives the 170 most tests expect, and it is read
    // again after an audit to see whether the debt moved.
    static QString figures(TfrmSaleOrder *f)
    {
        return child<QLabel>(f, "lblNeedRecive")->text() + QLatin1Char('/') + child<QLabel>(f, "lblMaxDay")->text() +
               QLatin1Char('/') + child<QLabel>(f, "lblMaxAmount")->text();
    }
};

TEST_F(SaleOrderTest, AnOrderFromEntryToRedReversal)
{
    // the client's price level 1 counts as a discount on G1
    ProAndFunc::SGetPriceType = 4;
    // Level 1 and the 90 on G1 work together: the line comes out at 15 × 90% = 13.50 with a
    // discount of 90. Both are set before the window opens and the line is entered.
    exec("update JBClient set PriceLevel=1 where ClientNo='C1'");
    exec("update JBGoods set SPriceLevel1=90 where GoodsNo='G1'");
    TfrmSaleOrder *f = open<TfrmSaleOrder>();
    f->bAdd->trigger();
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(no, QStringLiteral("1001XD0001"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("销售订单"));
    // With no client chosen yet, the figures are zeros, so the later 170/30/5000 can only have
    // come with the client.
    EXPECT_EQ(figures(f), QStringLiteral("0/0/0"));

    // the client by its pinyin initials: its figures and contacts come with it
    type(child(f, "suidbClient"), QStringLiteral("hlsc"));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("ClientNo")).asString(), QStringLiteral("C1"));
    EXPECT_EQ(figures(f), QStringLiteral("170/30/5000"));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("Address")).asString(), QStringLiteral("中山路1号"));
    type(child(f, "suidbStoreName"), QStringLiteral("001"));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("StoreName")).asString(), QStringLiteral("总仓"));
    // lines by code, by pinyin initials and through the goods picker
    setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
    setCell(f, 0, "Quantity", 10);
    // The initials find G2 (扳手). Its price is then typed over with 30, which the saved line
    // records as a discount of 200, twice the base price of 15.
    setCell(f, 1, "GoodsCode", QStringLiteral("bs"));
    setCell(f, 1, "Quantity", 8);
    setCell(f, 1, "Price", 30);
    // The picker's choice is set up before the cell is filled, because entering 钳 in the next step
    // is what brings the picker up.
    pickIn("frmSelectGoods", "GoodsNo", {QStringLiteral("93")});
    setCell(f, 2, "GoodsCode", QStringLiteral("钳"));
    setCell(f, 2, "Quantity", 5);
    // Only the first three rows are compared, so blank rows further down the grid do not matter.
    EXPECT_EQ(lineValues(*f->dtsDetail, "GoodsName").mid(0, 3),
              (QStringList{QStringLiteral("螺丝刀"), QStringLiteral("扳手"), QStringLiteral("钳子")}));
    f->bSave->trigger();
    // An ASSERT rather than an EXPECT: everything below reads the stored order, so a refused save
    // has to end the test here.
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    picture(f, "sales-order");
    // 10 × 13.50 + 8 × 30 + 5 × 12 = 435, and the cost is 10 × 10 + 8 × 10 + 5 × 6 = 210. The
    // trailing 0 is the settle mode of an order for which no box was ticked.
    EXPECT_EQ(text("select Amount || '/' || SaleAmount || '/' || CKAmount || '/' || SettleTypeFlag from XSOrder "
                   "where OrderNo=$1", {no}),
              QStringLiteral("435.00/435.00/210.00/0"));
    EXPECT_EQ(text("select string_agg(GoodsNo || ':' || Quantity || '@' || Price || ':' || DisCount, ' ' order by SerialNo) "
                   "from XSOrderDetail where OrderNo=$1", {no}),
              QStringLiteral("G1:10.0000@13.50000000:90.000000 G2:8.0000@30.00000000:200.000000 93:5.0000@12.00000000:100.000000"));

    // mode 0: the audit writes its marks and nothing else
    const QStringList before = rows(QStringLiteral("XSOrder"), no);
    f->bCheck->trigger();
    EXPECT_EQ(text("select CheckFlag || CheckMan from XSOrder where OrderNo=$1", {no}), QStringLiteral("1系统管理员"));
    // The snapshot is equal although CheckFlag has just become 1, so rows() does not cover the
    // audit marks. That is why CheckFlag is queried separately here and after the un-audit.
    EXPECT_EQ(rows(QStringLiteral("XSOrder"), no), before);
    EXPECT_EQ(figures(f), QStringLiteral("170/30/5000"));
    f->bUnCheck->trigger();
    EXPECT_EQ(text("select CheckFlag from XSOrder where OrderNo=$1", {no}), QStringLiteral("0"));

    // reversed in red: amounts, cost and quantities negated, progress reset
    f->bCheck->trigger();
    // The order is audited again first, as the un-audit above left it open. Afterwards the window
    // shows the new red order, so its number is read from the same field that held the original's.
    f->bRed->trigger();
    const QString red = f->dbOrderNo->text();
    ASSERT_NE(red, no);
    EXPECT_EQ(text("select Memo || '/' || Amount || '/' || CKAmount || '/' || RedFlag from XSOrder where OrderNo=$1", {red}),
              QString(QStringLiteral("冲红单据[") + no + QStringLiteral("]/-435.00/-210.00/1")));
    // The line costs of -100, -80 and -30 add up to the -210 on the header. OutStoreQty starts at
    // zero on the red lines instead of being copied or negated.
    EXPECT_EQ(text("select string_agg(Quantity || ':' || CKAmount || ':' || OutStoreQty, ' ' order by SerialNo) "
                   "from XSOrderDetail where OrderNo=$1", {red}),
              QStringLiteral("-10.0000:-100.00:0.0000 -8.0000:-80.00:0.0000 -5.0000:-30.00:0.0000"));

    // found again through the finder, printed with its three lines
    chooseIn("frmSelectSOrder", no);
    f->bQuery->trigger();
    EXPECT_EQ(f->dbOrderNo->text(), no);
    QStringList printed;
    // The printer hook is static and the lambda holds `printed` by reference, so it must be taken
    // out again before this test's locals go out of scope. It walks the data set the report would
    // print from.
    TfrmRoot::setTemplatePrinter([&](TfrmRoot &form, int) {
        qdb::DataSet *lines = form.frDBDataSet1->dataSet();
        for (lines->first(); !lines->eof(); lines->next())
            printed << lines->fieldByName(QStringLiteral("GoodsCode")).asString();
    });
    auto *item = new QAction(f);
    item->setObjectName(QStringLiteral("Pm1"));
    f->PrintMenuClick(item);
    TfrmRoot::setTemplatePrinter(nullptr);
    // The third line prints as 10003, the goods code, although the detail row stores that article
    // under GoodsNo 93.
    EXPECT_EQ(printed, (QStringList{"G1", "G2", "10003"}));
}

// Mode 2 through its box: the prepayment is collected on audit, given back on
// un-audit, reversed in red under the order's own word.
TEST_F(SaleOrderTest, APrepaymentOrderCollectsOnAuditAndReversesInRed)
{
    // Stored in mode 0 on purpose: it is the box in the window that turns it into a prepayment
    // order.
    const QString no = savedOrder();
    TfrmSaleOrder *f = open<TfrmSaleOrder>(no);
    EXPECT_EQ(figures(f), QStringLiteral("170/30/5000"));
    EXPECT_TRUE(child<QCheckBox>(f, "chkSelectPay")->isVisible());
    EXPECT_EQ(child<QCheckBox>(f, "chkSelectPay")->text(), QStringLiteral("预收"));
    EXPECT_FALSE(child<QCheckBox>(f, "chkSelectStore")->isVisible());
    EXPECT_FALSE(child<QCheckBox>(f, "chkSelectPayNStore")->isVisible());
    f->bEdit->trigger();
    // click() emits clicked() as a mouse press does; setChecked() would change the box without
    // that signal. The window must already be in edit mode for this and the two entries that
    // follow.
    child<QCheckBox>(f, "chkSelectPay")->click();
    type(child(f, "suidbPreAmount"), QStringLiteral("80"));
    type(child(f, "suidbRePayType"), QStringLiteral("A1"));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();

    // Taken after the save and before the audit, so both snapshots describe the order with its
    // prepayment stored but not yet posted.
    const QString books0 = books();
    const QStringList rows0 = rows(QStringLiteral("XSOrder"), no);
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString pay = link("XSOrder", no, "XSReceiveOrderNo");
    ASSERT_FALSE(pay.isEmpty());
    // The generated collection is already audited, has pay type 2 and names the order in
    // BillOrderNo, the column used below to find the red one.
    EXPECT_EQ(text("select PayType || '/' || Amount || '/' || CheckFlag || '/' || BillOrderNo || '/' || Memo "
                   "from XSReceive where OrderNo=$1", {pay}),
              QString(QStringLiteral("2/80.00/1/") + no + QStringLiteral("/由销售订单《") + no +
                      QStringLiteral("》的<预收>方式生成")));
    // The 80 goes to the advance (30 + 80 = 110) and to the account (1000 + 80 = 1080). Stock and
    // receivable stay, since nothing has been delivered.
    EXPECT_EQ(books(), QStringLiteral("100.00/50.00/200.00/110.00/1080.00"));
    EXPECT_EQ(figures(f), QStringLiteral("90/30/5000")); // the advance lowers the debt
    f->bUnCheck->trigger();
    EXPECT_EQ(rows(QStringLiteral("XSOrder"), no), rows0);

    f->bCheck->trigger();
    f->bRed->trigger();
    EXPECT_EQ(books(), books0);
    const QString red = f->dbOrderNo->text();
    // The red order has a collection of its own for -80, found by the red number. Its text uses
    // the ordinary prepayment wording, without the 冲红 that red deliveries carry.
    EXPECT_EQ(text("select Amount || '/' || PayType || '/' || Memo from XSReceive where BillOrderNo=$1", {red}),
              QString(QStringLiteral("-80.00/2/由销售订单《") + red + QStringLiteral("》的<预收>方式生成")));
    // The link is read afresh because `pay` came from the first audit, which was undone; the
    // second audit generated the collection that was reversed.
    EXPECT_EQ(text("select HasRed from XSReceive where OrderNo=$1", {link("XSOrder", no, "XSReceiveOrderNo")}),
              QStringLiteral("1"));
}

// Modes 1 and 3 have no box; an order stored with them is audited,
// un-audited and reversed by their rules.
TEST_F(SaleOrderTest, StoredGoodsModesGenerateUnauditAndReverse)
{
    // Both modes deliver everything: stock falls to 100 - 10 = 90 and 50 - 8 = 42. Mode 1 leaves
    // the 390 owed, so the receivable is 200 + 390 = 590. Mode 3 collects it at once, so the
    // receivable stays 200 and the account becomes 1000 + 390 = 1390.
    const struct {
        int mode;
        const char *books; // after the audit: stock G1, G2, receivable, advance, account
        const char *paid;  // the delivery's PayAmount
        bool collection;
    } cases[] = {{1, "90.00/42.00/590.00/30.00/1000.00", "0.00", false},
                 {3, "90.00/42.00/200.00/30.00/1390.00", "390.00", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        const QString no = savedOrder(c.mode);
        TfrmSaleOrder *f = open<TfrmSaleOrder>(no);
        const QString books0 = books();
        const QStringList rows0 = rows(QStringLiteral("XSOrder"), no);
        f->bCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        EXPECT_EQ(books(), QLatin1String(c.books));
        const QString delivery = link("XSOrder", no, "CKXSCheckOrderNo");
        // The delivery is audited, names the order and carries cost 10 × 10 + 8 × 10 = 180. Only
        // mode 3 has it paid in full, with CollateType 1.
        EXPECT_EQ(text("select InOutTypeNo || '/' || CheckFlag || '/' || BillOrderNo || '/' || Amount || '/' || CKAmount "
                       "|| '/' || PayAmount || '/' || CollateType from CKXSCheck where OrderNo=$1",
                       {delivery}),
                  QString(QStringLiteral("1/1/") + no + QStringLiteral("/390.00/180.00/") + QLatin1String(c.paid) +
                          (c.mode == 3 ? QStringLiteral("/1") : QStringLiteral("/0"))));
        // The audit writes the whole line quantities back as delivered, which goes with the order
        // being marked finished below.
        EXPECT_EQ(text("select string_agg(OutStoreQty::text, ' ' order by SerialNo) from XSOrderDetail where OrderNo=$1",
                       {no}),
                  QStringLiteral("10.0000 8.0000"));
        EXPECT_EQ(text("select FinishFlag from XSOrder where OrderNo=$1", {no}), QStringLiteral("1"));
        // a sale changes no cost price
        EXPECT_EQ(text("select CostPrice from JBGoods where GoodsNo='G1'"), QStringLiteral("10.00000000"));
        const QString pay = link("XSOrder", no, "XSReceiveOrderNo");
        EXPECT_EQ(!pay.isEmpty(), c.collection);
        if (c.collection) {
            EXPECT_EQ(text("select PayType || '/' || Amount from XSReceive where OrderNo=$1", {pay}), QStringLiteral("1/390.00"));
            // Delivery and collection point at each other: the collection's line names the
            // delivery it settles, and the delivery holds the collection's number.
            EXPECT_EQ(text("select PayOrderNo || '/' || NowCollated from XSReceiveDetail where OrderNo=$1", {pay}),
                      delivery + QStringLiteral("/390.00"));
            EXPECT_EQ(link("CKXSCheck", delivery, "XSReceiveOrderNo"), pay);
        }
        f->bUnCheck->trigger();
        ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        EXPECT_EQ(rows(QStringLiteral("XSOrder"), no), rows0);
        f->bCheck->trigger();
        f->bRed->trigger();
        // Exactly one message is expected, the confirmation question. It is cleared afterwards so
        // that the next pass starts with an empty list.
        ASSERT_EQ(messages, QStringList{QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")});
        messages.clear();
        EXPECT_EQ(books(), books0);
        const QString red = f->dbOrderNo->text();
        // The red delivery is found by the red order's number, and its text names the mode: 清货 for
        // 1, 货款结清 for 3.
        EXPECT_EQ(text("select Memo from CKXSCheck where BillOrderNo=$1 and RedFlag=1 and Amount=-390", {red}),
                  QString(QStringLiteral("由冲红销售订单《") + red + QStringLiteral("》的<") +
                          (c.mode == 1 ? QStringLiteral("清货") : QStringLiteral("货款结清")) +
                          QStringLiteral(">方式生成")));
        EXPECT_EQ(text("select HasRed from CKXSCheck where OrderNo=$1", {link("XSOrder", no, "CKXSCheckOrderNo")}),
                  QStringLiteral("1"));
        EXPECT_EQ(text("select count(*) from XSReceive where BillOrderNo=$1 and Amount=-390", {red}),
                  c.collection ? QStringLiteral("1") : QStringLiteral("0"));
        // The delivered quantities of the order and its red twin cancel: 10 + 8 - 10 - 8 = 0.
        EXPECT_EQ(text("select sum(OutStoreQty) from XSOrderDetail where OrderNo in ($1,$2)", {no, red}),
                  QStringLiteral("0.0000"));
        delete f;
    }
}

// An order whose amount rounds to 0.00 (0.3333 G1 at 0.01) in mode 3 owes
// nothing and settles nothing: audited with its delivery and collection of
// 0.00, un-audited and reversed in red back to the books it found.
TEST_F(SaleOrderTest, AnOrderOfNothingSettlesNothing)
{
    // 0.3333 × 0.01 = 0.003333, which rounds to 0.00. Both figures are passed as text, because a
    // double cannot hold them exactly.
    const QString no = savedSalesOrder({{"G1", QStringLiteral("0.3333"), QStringLiteral("0.01")}}, 3);
    EXPECT_EQ(text("select Amount from XSOrder where OrderNo=$1", {no}), QStringLiteral("0.00"));
    TfrmSaleOrder *f = open<TfrmSaleOrder>(no);
    const QString books0 = books();
    const QStringList rows0 = rows(QStringLiteral("XSOrder"), no);
    f->bCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    // The goods still leave the stock, 100 - 0.3333 = 99.6667, shown as 99.67, while the three
    // money figures stay as they were.
    EXPECT_EQ(books(), QStringLiteral("99.67/50.00/200.00/30.00/1000.00"));
    const QString delivery = link("XSOrder", no, "CKXSCheckOrderNo");
    const QString pay = link("XSOrder", no, "XSReceiveOrderNo");
    EXPECT_EQ(text("select Amount || '/' || PayAmount || '/' || AdjustAmount from CKXSCheck where OrderNo=$1", {delivery}),
              QStringLiteral("0.00/0.00/0.00"));
    // The inner join returns a row only if the collection has a detail line, so this also proves
    // that a line naming the delivery exists for 0.00.
    EXPECT_EQ(text("select r.Amount || '/' || d.PayOrderNo || '/' || d.NowCollated from XSReceive r "
                   "join XSReceiveDetail d on d.OrderNo=r.OrderNo where r.OrderNo=$1", {pay}),
              QString(QStringLiteral("0.00/") + delivery + QStringLiteral("/0.00")));
    f->bUnCheck->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(rows(QStringLiteral("XSOrder"), no), rows0);
    f->bCheck->trigger();
    f->bRed->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")});
    EXPECT_EQ(books(), books0);
    delete f;
}

// An order is not un-audited while what it generated or what was made from
// it lives on: delivered lines (in modes 0 and 2, where a delivery took the
// prepayment), a generated bill reversed on its own or settled by a collection.
TEST_F(SaleOrderTest, UnauditIsRefusedWhileItsBillsLiveOn)
{
    const auto delivered = [](const QString &no) {
        exec("update XSOrderDetail set OutStoreQty=2 where OrderNo=$1 and SerialNo=1", {no});
    };
    // `meanwhile` runs between audit and un-audit, because the bills several cases change exist
    // only once the audit has generated them.
    const struct {
        const char *what;
        int mode;
        const char *pre;
        std::function<void(const QString &no)> meanwhile;
        const char *refusal;
    } cases[] = {
        {"delivered, mode 0", 0, nullptr, delivered, "该单已出库，不能反审核！"},
        {"prepayment taken over, mode 2", 2, "80", delivered, "该单已出库，不能反审核！"},
        {"delivery reversed on its own", 1, nullptr,
         [](const QString &no) { exec("update CKXSCheck set HasRed=1 where BillOrderNo=$1", {no}); },
         "该单生成的单据已冲红或已结款，不能反审核！"},
        {"delivery settled by a collection", 1, nullptr,
         [](const QString &no) {
             // The delivery gets its number during the audit, so it is looked up through the order
             // that generated it.
             const QString d = text("select OrderNo from CKXSCheck where BillOrderNo=$1", {no});
             fixture::generatedPay(db(), "XSReceive", "SKX", 1, 100, d.toUtf8().constData());
         },
         "该单生成的单据已冲红或已结款，不能反审核！"},
        {"prepayment reversed on its own", 2, "80",
         [](const QString &no) { exec("update XSReceive set HasRed=1 where BillOrderNo=$1", {no}); },
         "该单生成的单据已冲红或已结款，不能反审核！"},
        {"delivery named by a saved collection", 1, nullptr,
         [](const QString &no) {
             const QString r = text("select OrderNo from CKXSCheck where BillOrderNo=$1", {no});
             fixture::generatedPay(db(), "XSReceive", "PX", 1, 100, r.toUtf8().constData());
             // Unlike SKX above, PX is put back to unaudited: it names the delivery without having
             // settled it, and the refusal is then the one about being referenced.
             exec("update XSReceive set CheckFlag=0 where OrderNo='PX'");
         },
         "该单生成的单据已被收款单引用，不能反审核！"},
        {"returned against, mode 1", 1, nullptr,
         [](const QString &no) { exec("update XSOrderDetail set ReturnQty=1 where OrderNo=$1 and SerialNo=1", {no}); },
         "该单已被退货单引用，不能反审核！"},
        {"an audited return order names it", 0, nullptr,
         [](const QString &no) {
             exec("insert into XSReOrder (OrderNo, CheckFlag, ReturnOrderNo) values ('RX', 1, $1)", {no});
         },
         "该单已被退货单引用，不能反审核！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString no = savedOrder(c.mode, c.pre);
        TfrmSaleOrder *f = open<TfrmSaleOrder>(no);
        f->bCheck->trigger();
        c.meanwhile(no);
        // Taken after `meanwhile`, so the change it made belongs to the state that the refused
        // un-audit must leave alone.
        const QStringList before = rows(QStringLiteral("XSOrder"), QString());
        messages.clear();
        f->bUnCheck->trigger();
        // The table holds Chinese text in plain char literals, so it is read as UTF-8;
        // QLatin1String would garble it.
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(rows(QStringLiteral("XSOrder"), QString()), before);
        messages.clear();
        delete f;
    }
}

// With UnderCostSale the audit names the first line sold below its cost and
// posts nothing; without it the same order passes.
TEST_F(SaleOrderTest, ALineBelowCostRefusesTheAuditWhenTheAccountSetSaysSo)
{
    const QString no = savedOrder(1);
    exec("update XSOrderDetail set Price=8, CKPrice=10 where OrderNo=$1 and SerialNo=2", {no});
    TfrmSaleOrder *f = open<TfrmSaleOrder>(no);
    ProAndFunc::UnderCostSale = true;
    const QString books0 = books();
    f->bCheck->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("商品[G2]扳手 不允许单价低于成本销售，若允许低于成本价销售，请在帐套选项设置！")});
    EXPECT_EQ(text("select CheckFlag from XSOrder where OrderNo=$1", {no}), QStringLiteral("0"));
    EXPECT_EQ(books(), books0);
    messages.clear();
    // The same window audits the same order again, which shows that the refusal left it ready for
    // another try.
    ProAndFunc::UnderCostSale = false;
    f->bCheck->trigger();
    EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(text("select CheckFlag from XSOrder where OrderNo=$1", {no}), QStringLiteral("1"));
}

TEST_F(SaleOrderTest, TheSaveChecksInTheOrderOfTheList)
{
    const auto client = [](TfrmSaleOrder *f) { type(child(f, "suidbClient"), QStringLiteral("0001")); };
    const auto line = [](TfrmSaleOrder *f) { setCell(f, 0, "GoodsCode", QStringLiteral("G1")); };
    // Several cases break more than one rule, and the message shows which check comes first. The
    // goods mode case also has no lines, yet the store is asked for; the untyped prepayment also
    // has no account, yet the amount is asked for.
    const struct {
        const char *what;
        std::function<void(TfrmSaleOrder *)> fill;
        const char *message;
    } cases[] = {
        {"no client", line, "客户不能为空！"},
        {"goods mode without store",
         [&](TfrmSaleOrder *f) {
             client(f);
             f->dtsMain->edit();
             // Mode 3 has no box in the window, so it is written into the data set, which must be
             // put into edit state first.
             f->dtsMain->fieldByName(QStringLiteral("SettleTypeFlag")).setValue(3);
         },
         "清货或或货款结清时请选择仓库！"},
        {"no lines", client, "单据明细不能为空！"},
        {"prepayment not typed",
         [&](TfrmSaleOrder *f) {
             client(f);
             line(f);
             child<QCheckBox>(f, "chkSelectPay")->click();
         },
         "预付时,请选输入预收额！"},
        {"prepayment without account",
         [&](TfrmSaleOrder *f) {
             client(f);
             line(f);
             child<QCheckBox>(f, "chkSelectPay")->click();
             // A typed 0 counts as an amount entered, so the save gets past that check and stops
             // at the missing account.
             type(child(f, "suidbPreAmount"), QStringLiteral("0"));
         },
         "货款结清或预收时,请选择结算帐户！ "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TfrmSaleOrder *f = open<TfrmSaleOrder>();
        f->bAdd->trigger();
        c.fill(f);
        messages.clear();
        f->bSave->trigger();
        // Only the last message counts. With an empty list the index is -1, for which value()
        // returns an empty string instead of failing, and the comparison then reports it.
        EXPECT_EQ(messages.value(messages.size() - 1), QString::fromUtf8(c.message));
        EXPECT_TRUE(f->bSave->isEnabled()) << "still editing";
        delete f;
    }
    // Checked once after all cases: none of the refused saves stored an order.
    EXPECT_EQ(text("select count(*) from XSOrder where OrderNo like '1001XD%'"), QStringLiteral("0"));
}

} // namespace
