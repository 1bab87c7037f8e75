// The transfer through its window: the out-store from the workstation's
// default, goods by code and through the picker, a count in boxes, amounts
// that follow the quantity whatever is typed into them, the stores told
// apart; saved, audited, un-audited, reversed in red, found again; and an
// audit racing another workstation posting once.
#include "documents/stock/CKMove.h"
#include "tests/documents/framework/Workstation.h"
#include "tests/documents/stock/StockFixture.h"

namespace {

class TransferTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // 钳子 (93, at cost 6, sold at 12) also comes in boxes of 12; 50 are held
        exec("update JBGoods set SmallUnit='盒', SmallUnitQty=12, SRefPrice=12 where GoodsNo='93'");
        exec("insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty) values ('S1','93',50,6,300,0)");
    }
    // Stock of G1 and 93 in S1 and S2.
    static QString stocks()
    {
        return text("select string_agg(StoreNo || ':' || GoodsNo || '=' || Quantity::numeric(18,0), ' ' "
                    "order by StoreNo, GoodsNo) from CKCurrStore where GoodsNo in ('G1','93') and Quantity<>0");
    }
};

TEST_F(TransferTest, ATransferFromEntryToRedReversal)
{
    auto *f = open<TfrmCKMove>();
    f->bAdd->trigger();
    EXPECT_EQ(child(f, "suidbOutStoreName")->text(), QStringLiteral("总仓"));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("OutStoreNo")).asString(), QStringLiteral("S1"));

    // a line by code: its reference sale price and its cost
    setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
    setCell(f, 0, "Quantity", 7);
    EXPECT_EQ(lineValues(*f->dtsDetail, "Price").value(0), QStringLiteral("15.00000000"));
    EXPECT_EQ(lineValues(*f->dtsDetail, "Amount").value(0), QStringLiteral("105.00"));
    EXPECT_EQ(lineValues(*f->dtsDetail, "CKAmount").value(0), QStringLiteral("70.00"));
    EXPECT_EQ(lineValues(*f->dtsDetail, "MixUnit").value(0), QStringLiteral("7个"));
    // a typed amount or cost amount is replaced by the product
    setCell(f, 0, "Amount", 999);
    setCell(f, 0, "CKAmount", 1);
    EXPECT_EQ(lineValues(*f->dtsDetail, "Amount").value(0), QStringLiteral("105.00"));
    EXPECT_EQ(lineValues(*f->dtsDetail, "CKAmount").value(0), QStringLiteral("70.00"));

    // a line through the goods picker, counted in boxes of 12
    pickIn("frmSelectGoods", "GoodsNo", {QStringLiteral("93")});
    setCell(f, 1, "GoodsCode", QStringLiteral("钳"));
    ASSERT_EQ(lineValues(*f->dtsDetail, "GoodsNo").value(1), QStringLiteral("93"));
    f->blnSelectUnitAuto = true;
    f->dtsDetail->setRecNo(1);
    setCell(f, 1, "Unit", QStringLiteral("盒"));
    setCell(f, 1, "UnitQuantity", 3);
    EXPECT_EQ(lineValues(*f->dtsDetail, "Quantity").value(1), QStringLiteral("36.0000"));
    EXPECT_EQ(lineValues(*f->dtsDetail, "MixUnit").value(1), QStringLiteral("3盒"));
    EXPECT_EQ(lineValues(*f->dtsDetail, "Amount").value(1), QStringLiteral("432.00"));
    EXPECT_EQ(lineValues(*f->dtsDetail, "CKAmount").value(1), QStringLiteral("216.00"));

    // the stores told apart
    type(child(f, "suidbInStoreName"), QStringLiteral("001"));
    messages.clear();
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("调入仓库与调出仓库不能相同！ ")});
    EXPECT_TRUE(f->bSave->isEnabled());
    EXPECT_EQ(f->dtsDetail->recordCount(), 30);
    type(child(f, "suidbInStoreName"), QStringLiteral("002"));
    messages.clear();
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(f->dtsDetail->recordCount(), 30);
    EXPECT_EQ(text("select InStoreNo || '/' || Amount || '/' || CKAmount from CKMove where OrderNo=$1", {no}),
              QStringLiteral("S2/537.00/286.00"));
    picture(f, "transfer");

    const QString before = stocks();
    EXPECT_EQ(before, QStringLiteral("S1:93=50 S1:G1=100 S2:G1=10"));
    f->bCheck->trigger();
    EXPECT_EQ(stocks(), QStringLiteral("S1:93=14 S1:G1=93 S2:93=36 S2:G1=17"));
    f->bUnCheck->trigger();
    EXPECT_EQ(stocks(), before);
    f->bCheck->trigger();
    f->bRed->trigger();
    messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(stocks(), before);
    const QString red = f->dbOrderNo->text();
    EXPECT_EQ(text("select Memo || '/' || Amount || '/' || CKAmount || '/' || RedFlag || '/' || CheckFlag from CKMove "
                   "where OrderNo=$1",
                   {red}),
              QString(QStringLiteral("冲红单据[") + no + QStringLiteral("]/-537.00/-286.00/1/1")));
    EXPECT_EQ(text("select string_agg(Quantity::text || '/' || Amount || '/' || CKAmount, ' ' order by SerialNo) "
                   "from CKMoveDetail where OrderNo=$1",
                   {red}),
              QStringLiteral("-7.0000/-105.00/-70.00 -36.0000/-432.00/-216.00"));
    EXPECT_EQ(f->N16->isVisible(), true);

    // found again through its finder
    chooseIn("frmSelectCKMove", no);
    f->bQuery->trigger();
    EXPECT_EQ(f->dbOrderNo->text(), no);
    EXPECT_EQ(logTexts(QStringLiteral("%仓库调拨单%完毕%")).size(), 5); // new, audit, un-audit, audit, red

    // printed as the print menu prints it
    const QString page = printed(*f, "transfer");
    for (const char *t : {"仓库调拨单|", "调出仓库：总仓|调入仓库：分仓", "|G1|螺丝刀||个|7|7|15|105.00|10|70.00|7个|",
                          "|10003|钳子||盒|3|36|12|432.00|6|216.00|3盒|", "|537.00||286.00|", "金额大写：伍佰叁拾柒元整"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(t))) << t << "\n" << page.toStdString();
    delete f;
}

// A transfer whose red reversal would take more out of the in-store than it
// holds (the goods moved on since) is refused in the transfer's words.
TEST_F(TransferTest, ARedReversalShortOfStockIsWordedAsTheTransferWordsIt)
{
    stockfix::goodsBill("CKMove", "B1", {{"OrderNo", "B1"}, {"OutStoreNo", "S1"}, {"InStoreNo", "S2"}}, {{"G1", 7}});
    auto *f = open<TfrmCKMove>(QStringLiteral("B1"));
    f->bCheck->trigger();
    exec("update CKCurrStore set Quantity=3 where StoreNo='S2' and GoodsNo='G1'");
    const QString before = stocks();
    messages.clear();
    f->bRed->trigger();
    messages.removeAll(QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    EXPECT_EQ(joined(messages),
              QStringLiteral("冲红失败！失败原因：仓库\"分仓\"中商品\"螺丝刀\" 的出库数量可能使库存变为负数！，该商品当前库存为3"
                             "\r\n\r\n如果允许负库存，请在帐套参数中设置。"));
    EXPECT_EQ(stocks(), before);
    EXPECT_EQ(text("select HasRed from CKMove where OrderNo='B1'"), QStringLiteral("0"));
    delete f;
}

// Two workstations audit one transfer: the other one posts both legs, the
// window waits for its lock and refuses; the goods move once.
TEST_F(TransferTest, AnAuditRacingAnotherWorkstationPostsOnce)
{
    stockfix::goodsBill("CKMove", "B1", {{"OrderNo", "B1"}, {"OutStoreNo", "S1"}, {"InStoreNo", "S2"}}, {{"G1", 7}});
    auto *f = open<TfrmCKMove>(QStringLiteral("B1"));
    const QString error = fixture::auditedTwiceAtOnce(
        QStringLiteral("CKMove"), QStringLiteral("B1"),
        [](posting::Postings &p) {
            p.UpdateCKStock(QStringLiteral("B1"), QStringLiteral("CKMove"), posting::InOut::Out, false,
                            posting::JX::MoveOut, posting::Marks::Audit, QStringLiteral("李四"));
            p.UpdateCKStock(QStringLiteral("B1"), QStringLiteral("CKMove"), posting::InOut::In, false,
                            posting::JX::MoveIn, posting::Marks::Audit, QStringLiteral("李四"));
        },
        [f] { f->bCheck->trigger(); });
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(messages, QStringList{QStringLiteral("该单已审核，不能再次审核。")});
    EXPECT_EQ(stocks(), QStringLiteral("S1:93=50 S1:G1=93 S2:G1=17"));
    delete f;
}

} // namespace
