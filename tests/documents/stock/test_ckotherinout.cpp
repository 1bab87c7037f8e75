// Other receipts and issues through their window: the direction first, which
// offers its types; the type box waits for it, also when a stored bill is
// edited; the save writes the direction and the audit follows it; a type of
// the other direction is no type.
#include "documents/stock/CKOtherInOut.h"
#include "platform/ui/DataControls.h"
#include "tests/documents/stock/StockFixture.h"

#include <QComboBox>

namespace {

class OtherInOutTest : public StockTest {
protected:
    static QStringList items(QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    static void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
};

TEST_F(OtherInOutTest, TheDirectionOffersItsTypesAndDecidesThePosting)
{
    auto *f = open<TfrmCKOtherInOut>();
    EXPECT_FALSE(f->suiCmbStoreType->isEnabled());
    EXPECT_FALSE(f->suidblkbInOutType->isEnabled());
    f->bAdd->trigger();
    EXPECT_TRUE(f->suiCmbStoreType->isEnabled());
    EXPECT_EQ(f->suiCmbStoreType->currentIndex(), -1);
    EXPECT_FALSE(f->suidblkbInOutType->isEnabled());
    setCell(f, 0, "GoodsCode", QStringLiteral("G1"));
    setCell(f, 0, "Quantity", 4);
    EXPECT_EQ(lineValues(*f->dtsDetail, "CKAmount").value(0), QStringLiteral("40.00"));

    // what is missing, in this order
    messages.clear();
    f->bSave->trigger();
    EXPECT_EQ(joined(messages), QStringLiteral("出入库类型不能为空！ "));
    choose(f->suiCmbStoreType, QStringLiteral("出库类"));
    EXPECT_TRUE(f->suidblkbInOutType->isEnabled());
    EXPECT_EQ(items(f->suidblkbInOutType), (QStringList{"样品出库", "内部领用"}));
    messages.clear();
    f->bSave->trigger();
    EXPECT_EQ(joined(messages), QStringLiteral("收发货类型不能为空！ "));
    choose(f->suidblkbInOutType, QStringLiteral("内部领用"));
    messages.clear();
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(text("select InOutFlag || '/' || InOutTypeNo || '/' || StoreNo || '/' || CKAmount from CKOtherInOut "
                   "where OrderNo=$1",
                   {no}),
              QStringLiteral("1/3/S1/40.00"));
    EXPECT_FALSE(f->suiCmbStoreType->isEnabled());
    EXPECT_FALSE(f->suidblkbInOutType->isEnabled());
    EXPECT_EQ(f->suiCmbStoreType->currentText(), QStringLiteral("出库类"));

    // on Edit the type waits for the direction; a receipt offers the receipt types
    f->bEdit->trigger();
    EXPECT_TRUE(f->suiCmbStoreType->isEnabled());
    EXPECT_FALSE(f->suidblkbInOutType->isEnabled());
    choose(f->suiCmbStoreType, QStringLiteral("入库类"));
    EXPECT_TRUE(f->suidblkbInOutType->isEnabled());
    EXPECT_EQ(items(f->suidblkbInOutType), QStringList{"赠品入库"});
    // Cancel: both closed, no direction
    f->bCancel->trigger();
    EXPECT_FALSE(f->suiCmbStoreType->isEnabled());
    EXPECT_EQ(f->suiCmbStoreType->currentIndex(), -1);

    // the stored issue takes its goods out
    f->ShowOrder(no);
    f->bCheck->trigger();
    EXPECT_EQ(fixture::stock(db(), "S1", "G1"), qdb::Decimal::fromInteger(96));
    f->bUnCheck->trigger();
    EXPECT_EQ(fixture::stock(db(), "S1", "G1"), qdb::Decimal::fromInteger(100));
    delete f;
}

// A stored issue of type 样品出库 edited to a receipt without a new type: the
// type box shows none, and the save is refused for it instead of storing a
// receipt under an issue's type (whose audit would take goods in as 样品出库).
TEST_F(OtherInOutTest, ATypeOfTheOtherDirectionIsNoType)
{
    stockfix::goodsBill("CKOtherInOut", "O1", {{"OrderNo", "O1"}, {"StoreNo", "S1"}, {"InOutFlag", 1}, {"InOutTypeNo", 2}},
                        {{"G1", 4}});
    const QString stored = text("select InOutFlag || '/' || InOutTypeNo from CKOtherInOut");
    // (a receipt entered before narrows the type list to receipts)
    auto *f = open<TfrmCKOtherInOut>();
    f->bAdd->trigger();
    choose(f->suiCmbStoreType, QStringLiteral("入库类"));
    f->bCancel->trigger();
    // the stored issue shows its type
    f->ShowOrder(QStringLiteral("O1"));
    EXPECT_EQ(f->suiCmbStoreType->currentText() + QLatin1Char('/') + f->suidblkbInOutType->currentText(),
              QStringLiteral("出库类/样品出库"));
    f->bEdit->trigger();
    choose(f->suiCmbStoreType, QStringLiteral("入库类"));
    EXPECT_EQ(f->suidblkbInOutType->currentText(), QString());
    messages.clear();
    f->bSave->trigger();
    EXPECT_EQ(joined(messages), QStringLiteral("收发货类型不能为空！ "));
    EXPECT_EQ(text("select InOutFlag || '/' || InOutTypeNo from CKOtherInOut"), stored);
    // a type of the receipts chosen: stored as a receipt, and its audit receives
    choose(f->suidblkbInOutType, QStringLiteral("赠品入库"));
    messages.clear();
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(text("select InOutFlag || '/' || InOutTypeNo from CKOtherInOut"), QStringLiteral("0/1"));
    f->bCheck->trigger();
    EXPECT_EQ(fixture::stock(db(), "S1", "G1"), qdb::Decimal::fromInteger(104));
    // and an edit that keeps the direction keeps the type
    f->bUnCheck->trigger();
    f->bEdit->trigger();
    messages.clear();
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    EXPECT_EQ(text("select InOutFlag || '/' || InOutTypeNo from CKOtherInOut"), QStringLiteral("0/1"));
    delete f;
}

} // namespace

// A new account set has no types: the type box says where they are made,
// for the direction chosen too; with types it says nothing.
TEST_F(OtherInOutTest, WithoutTypesTheTypeBoxSaysWhereTheyAreMade)
{
    exec("delete from JBSTInOutType");
    auto *f = open<TfrmCKOtherInOut>();
    f->bAdd->trigger();
    const QString where = QStringLiteral("无可选类型：在“资料管理 > 其他资料 > 其他收发货类型”中添加");
    EXPECT_EQ(f->suidblkbInOutType->placeholderText(), where);
    choose(f->suiCmbStoreType, QStringLiteral("入库类"));
    EXPECT_EQ(f->suidblkbInOutType->placeholderText(), where);
    picture(f, "other-inout-no-types");
    f->bCancel->trigger();
    exec("insert into JBSTInOutType (STInOutTypeNo, Name, InOutFlag) values (1,'赠品入库',0)");
    f->bAdd->trigger();
    choose(f->suiCmbStoreType, QStringLiteral("入库类"));
    EXPECT_EQ(f->suidblkbInOutType->placeholderText(), QString());
}
