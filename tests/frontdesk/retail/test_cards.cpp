// The front desk's lists and editors as an operator uses them: counter groups,
// cashiers, shop settings, points bands, card top-ups moving the card's
// balance, the card and voucher lists opened with a condition, and every
// registered record editor opened on its own.
#include "tests/frontdesk/retail/RetailFixture.h"
#include "platform/db/Decimal.h"

#include "basedata/retail/RetailEdit.h"
#include "frontdesk/retail/RetailLists.h"
#include "frontdesk/retail/RetailSettings.h"
#include "platform/ui/DBGrid.h"
#include "ui_TfrmAddCardAmountEdit.h"
#include "ui_TfrmSHOPSysSet.h"
#include "ui_TfrmShopTemEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

using namespace qdb::literals;

namespace {

// Checks the front desk's lists and editors by driving real windows against a database and then
// reading the tables back with SQL, so a result counts once it is stored and not merely shown.
// Each test starts from one shop and three cards; whatever else it needs it inserts itself or
// saves through the editor under test. Windows report through the collected messages, which tests
// clear just before the step they judge, so an exact list comparison also catches a surplus
// message. The small readers below give a card's balance and its DownLogNo as stored.
class CardsTest : public RetailTest {
protected:
    void SetUp() override
    {
        // The base goes first: it empties QTShop and QTCards, so rows inserted before it would be
        // lost.
        RetailTest::SetUp();
        exec("insert into QTShop (ShopNo, ShopCode, ShopName) values ('S1', '01', '一号店')");
        // The values are picked for the tests below: V001 holds the largest DownLogNo, 7, so the
        // next one given is 8; V002 starts at zero, so its balance later equals what was moved
        // onto it; M003 is not a stored-value card and has a null DownLogNo.
        exec("insert into QTCards (CardNo, CardsCode, HolderNAme, CardType, Amount, StopFlag, DownLogNo, SendOperator)"
             " values ('C1', 'V001', '王一', '储值卡', 10, 0, 7, '柜台'), ('C2', 'V002', '王二', '储值卡', 0, 0, 3, '微信'),"
             " ('C3', 'M003', '王三', '普通会员卡', 0, 0, null, '微信')");
    }
    // Reads the balance straight from the table by card code. When no decimal can be had from the
    // result it gives -999, a balance no test expects, so a missing value cannot pass for a zero
    // balance.
    static qdb::Decimal balance(const char *card)
    {
        return qdb::Decimal::fromVariant(
                   db().scalar(QStringLiteral("select Amount from QTCards where CardsCode=?"), {QLatin1String(card)}))
            .value_or(qdb::Decimal::fromInteger(-999));
    }
    // A null DownLogNo reads as 0 here, since toInt turns a null into 0.
    static int downLog(const char *card)
    {
        return db().scalar(QStringLiteral("select DownLogNo from QTCards where CardsCode=?"), {QLatin1String(card)}).toInt();
    }
    // The largest number over all the cards, not one card's own; nulls do not count in SQL's max.
    static int maxDownLog() { return db().scalar(QStringLiteral("select max(DownLogNo) from QTCards")).toInt(); }
    // The text must be a valid decimal: the result is dereferenced without a check, which suits
    // the literals and step tables used here.
    static qdb::Decimal dec(const char *text) { return *qdb::Decimal::fromString(QLatin1String(text)); }
};

TEST_F(CardsTest, CounterGroupChecksInOrderThenSavesAndGoesOnWithANewOne)
{
    TfrmShopTemEdit ed(host.get());
    openEditor(ed, QStringLiteral("SQLShopTemInfo"), QStringLiteral("QTShopTem"), QStringLiteral("ShopTemNo"), 1);
    struct Case {
        const char *code, *name, *shop, *message;
    };
    // Each case leaves out one field and fills the other two, so the message can only be about the
    // one left out. The shop is left out as a null and not as an empty text.
    for (const Case &c : {Case{"", "化妆品", "S1", "柜组代码不能为空"}, Case{"G1", "", "S1", "柜组名称不能为空"},
                          Case{"G1", "化妆品", nullptr, "所属店不能为空"}}) {
        SCOPED_TRACE(c.message);
        messages.clear();
        ed.EditRecord();
        ed.dtsBaseInfo->setValue(QStringLiteral("ShopTemCode"), QString::fromUtf8(c.code));
        ed.dtsBaseInfo->setValue(QStringLiteral("ShopTemName"), QString::fromUtf8(c.name));
        ed.dtsBaseInfo->setValue(QStringLiteral("ShopNo"), c.shop ? QVariant(QLatin1String(c.shop)) : QVariant());
        ed.suibtSaveClick();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
        // The table must still be empty after each refusal: the message alone would not show that
        // nothing was written.
        EXPECT_EQ(db().scalar("select count(*) from QTShopTem").toInt(), 0);
    }
    // With this box ticked the editor stays open after a successful save, which the visibility
    // check below relies on.
    ed.suichkContinue->setChecked(true);
    // Only the shop is set: the last refused case left G1 and 化妆品 in the row, and they are saved
    // now. This also shows that a refused save keeps what was typed.
    ed.dtsBaseInfo->setValue(QStringLiteral("ShopNo"), QStringLiteral("S1"));
    messages.clear();
    ed.suibtSaveClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功")});
    EXPECT_TRUE(ed.isVisible()); // a further record, the editor open
    EXPECT_EQ(db().scalar("select ShopTemName from QTShopTem where ShopTemCode='G1'").toString(),
              QStringLiteral("化妆品"));
    // the same code again: told as a duplicate, the row left for correction
    ed.EditRecord();
    ed.dtsBaseInfo->setValue(QStringLiteral("ShopTemCode"), QStringLiteral("G1"));
    ed.dtsBaseInfo->setValue(QStringLiteral("ShopTemName"), QStringLiteral("鞋帽"));
    ed.dtsBaseInfo->setValue(QStringLiteral("ShopNo"), QStringLiteral("S1"));
    messages.clear();
    ed.suibtSaveClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存失败，已存在相同编号")});
    // Still one row: the second G1 was neither added nor stored beside the first.
    EXPECT_EQ(db().scalar("select count(*) from QTShopTem").toInt(), 1);
}

TEST_F(CardsTest, TheDefaultCashierStaysAnotherGoesWithItsRights)
{
    // K0 carries SysFlag 1 and K1 carries 0; the flag is what the two deletes below differ by.
    exec("insert into QTCashier (CashierNo, CashierCode, CashierName, ShopNo, SysFlag) values"
         " ('K0', '000', '系统', 'S1', 1), ('K1', '001', '小李', 'S1', 0)");
    // K0 gets a right as well, so that the count at the end can tell a delete of K1's rights from
    // one that empties the table.
    exec("insert into QTCashierRight (CashierNo, RightID) values ('K0', 1), ('K1', 1), ('K1', 2)");
    auto *list = open<TfrmCashierInfo>(QStringLiteral("frmCashierInfo"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("CashierNo"), QStringLiteral("K0")));
    EXPECT_FALSE(list->bDeleteOrderExecute());
    EXPECT_TRUE(saw(QStringLiteral("系统默认，不能删除")));
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("CashierNo"), QStringLiteral("K1")));
    EXPECT_TRUE(list->bDeleteOrderExecute());
    // Listing the remaining numbers shows in one check both that K1 went and that K0 stayed; a
    // plain count of 1 would not tell which.
    EXPECT_EQ(db().scalar("select string_agg(CashierNo, ',' order by CashierNo) from QTCashier").toString(),
              QStringLiteral("K0"));
    EXPECT_EQ(db().scalar("select count(*) from QTCashierRight where CashierNo='K1'").toInt(), 0);
    EXPECT_EQ(db().scalar("select count(*) from QTCashierRight where CashierNo='K0'").toInt(), 1);
}

// A cashier a receipt or a shift names stays, with the list's reason, and
// keeps its rights: the two deletes go together or not at all.
TEST_F(CardsTest, ACashierTheBillsNameStaysWithItsRights)
{
    exec("insert into QTCashier (CashierNo, CashierCode, CashierName, ShopNo, SysFlag) values"
         " ('K1', '001', '小李', 'S1', 0), ('K2', '002', '小王', 'S1', 0)");
    exec("insert into QTCashierRight (CashierNo, RightID) values ('K1', 1), ('K1', 3), ('K2', 1)");
    // The receipt names the cashier as 'k1' while the record says 'K1'. The delete must be refused
    // all the same, so the search for bills has to match without regard to case.
    exec("insert into QTSaleORder (OrderNo, ShopNo, CashierNo) values ('R1', 'S1', 'k1')");
    // K2 is named by this table alone and K1 by the receipts alone, so a check that skipped either
    // table would let one of them be deleted.
    exec("insert into QTOnOverORder (OrderNo, ShopNo, CashierNo) values ('B1', 'S1', 'K2')");
    auto *list = open<TfrmCashierInfo>(QStringLiteral("frmCashierInfo"));
    ASSERT_TRUE(list);
    // The table name is put into the SQL text because a name cannot be bound as a parameter; the
    // cashier is bound.
    const auto count = [](const char *table, const QString &cashier) {
        return db().scalar(QStringLiteral("select count(*) from %1 where CashierNo=?").arg(QLatin1String(table)),
                           {cashier})
            .toInt();
    };
    for (const QString &cashier : {QStringLiteral("K1"), QStringLiteral("K2")}) {
        SCOPED_TRACE(cashier.toStdString());
        // Counted before the attempt, 2 for K1 and 1 for K2, and compared afterwards: rights
        // deleted ahead of a refused cashier delete would show as a smaller count.
        const int rights = count("QTCashierRight", cashier);
        messages.clear();
        ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("CashierNo"), cashier));
        EXPECT_FALSE(list->bDeleteOrderExecute());
        EXPECT_TRUE(saw(QStringLiteral("该记录可能已经发生业务关系！，不能删除")));
        EXPECT_EQ(count("QTCashier", cashier), 1);
        EXPECT_EQ(count("QTCashierRight", cashier), rights);
    }
    // With its only receipt gone K1 is free to go. The same list is still open, so the refusal
    // must come from the bills as they are at the time of the delete and not from an earlier
    // answer.
    exec("delete from QTSaleORder where OrderNo='R1'");
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("CashierNo"), QStringLiteral("K1")));
    EXPECT_TRUE(list->bDeleteOrderExecute());
    EXPECT_EQ(db().scalar("select count(*) from QTCashierRight where CashierNo='K1'").toInt(), 0);
}

// QTSysSet is empty at the start because the base SetUp clears it. The first dialog therefore has
// to supply defaults and insert a row, while the second finds that row and must update it.
TEST_F(CardsTest, ShopSettingsOnAnEmptyTableStoreOneRow)
{
    TfrmSHOPSysSet dlg(host.get());
    dlg.Show();
    EXPECT_EQ(dlg.ui()->suidbPrintContent->currentText(), QStringLiteral("品名+数量+单价+金额"));
    // isVisibleTo asks whether the control would show along with the dialog, so the answer does
    // not hang on whether the window itself is on the screen.
    EXPECT_FALSE(dlg.ui()->suiDBDiscountAdd->isVisibleTo(&dlg));
    // One option is clicked and PrintDiscount is left alone, so the stored row shows both a
    // changed option, 1, and an untouched one, which must be written as 0 and not as null.
    dlg.ui()->suiDBPrintTwo->click();
    retailShot(&dlg, QStringLiteral("shop_settings.png"));
    dlg.dtsSysSet->setValue(QStringLiteral("Header"), QStringLiteral("欢迎光临"));
    EXPECT_TRUE(dlg.suibtSaveClick());
    // The count and the values come from one query. With a count of 1, each max is simply that
    // row's value; a null would come back as an empty text and fail the comparison with "0".
    const qdb::Result r = db().query("select count(*), max(PrintContent), max(PrintTwo), max(PrintDiscount), max(Header)"
                                     " from QTSysSet");
    EXPECT_EQ(r.value(0, 0).toInt(), 1);
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("品名+数量+单价+金额"));
    EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("1"));
    EXPECT_EQ(r.value(0, 3).toString(), QStringLiteral("0"));
    EXPECT_EQ(r.value(0, 4).toString(), QStringLiteral("欢迎光临"));
    // opened again: the stored row, edited in place
    TfrmSHOPSysSet again(host.get());
    again.Show();
    again.dtsSysSet->edit();
    // The print content is required: emptied, it must stop the save, and the dialog then goes on
    // with the same row once a value is chosen.
    again.dtsSysSet->setValue(QStringLiteral("PrintContent"), QString());
    messages.clear();
    EXPECT_FALSE(again.suibtSaveClick());
    EXPECT_EQ(messages, QStringList{QStringLiteral("请选择打印内容！")});
    again.dtsSysSet->setValue(QStringLiteral("PrintContent"), QStringLiteral("条码+数量+单价+金额"));
    EXPECT_TRUE(again.suibtSaveClick());
    // Still one row after the second dialog's save, so it changed the stored row and did not
    // insert another.
    EXPECT_EQ(db().scalar("select count(*) from QTSysSet").toInt(), 1);
    EXPECT_EQ(db().scalar("select PrintContent from QTSysSet").toString(), QStringLiteral("条码+数量+单价+金额"));
}

TEST_F(CardsTest, PointsBandsNeedBothBoundsAndADiscountAboveZero)
{
    TfrmCardDiscountEdit ed(host.get());
    openEditor(ed, QStringLiteral("SQLCardDiscount"), QStringLiteral("QTCardDiscount"), QStringLiteral("IntegralNo"), 1);
    struct Case {
        const char *down, *up, *discount, *message;
    };
    // The first four cases each break one rule, and the last saves. A lower bound of a single
    // space counts as empty, while "0" is a proper bound. For the discount, null and 0 are told
    // apart by different messages.
    for (const Case &c : {Case{" ", "100", "95", "积分下限不能为空！"}, Case{"0", nullptr, "95", "积分上限不能为空！"},
                          Case{"0", "100", nullptr, "折扣不能为空！"}, Case{"0", "100", "0", "折扣率必须大于0！"},
                          Case{"0", "100", "95", "保存成功"}}) {
        SCOPED_TRACE(c.message);
        messages.clear();
        ed.EditRecord();
        // The first entry names its type, std::pair, and the bare braces after it take the same
        // type. A null pointer becomes a null field value and not an empty text.
        for (const auto &[field, value] : {std::pair{"DownAmount", c.down}, {"UpAmount", c.up}, {"Discount", c.discount}})
            ed.dtsBaseInfo->setValue(QLatin1String(field), value ? QVariant(QString::fromUtf8(value)) : QVariant());
        ed.suibtSaveClick();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
    }
    EXPECT_EQ(qdb::Decimal::fromVariant(db().scalar("select Discount from QTCardDiscount where UpAmount=100")), 95_dec);
}

// Top-ups as a table of steps: each leaves the cards' balances and the
// top-up's rows as shown; every balance change gives the card the next
// DownLogNo.
TEST_F(CardsTest, TopUpsMoveTheBalanceOfTheCardTheyName)
{
    TfrmAddCardAmountEdit ed(host.get());
    // Opens the editor afresh on the given top-up, fills it and saves. A null card leaves the card
    // the record already names. The messages are cleared after the fields are set, so only those
    // of the save remain.
    auto save = [&](int mode, const QString &key, const char *card, const char *paid, const char *given) {
        openEditor(ed, QStringLiteral("SQLQTAddCardAmount"), QStringLiteral("QTADDCardAmount"),
                   QStringLiteral("AddCardNo"), mode, key);
        ed.EditRecord();
        if (card)
            ed.dtsBaseInfo->setValue(QStringLiteral("CardsCode"), QLatin1String(card));
        ed.dtsBaseInfo->setValue(QStringLiteral("InAmount"), QLatin1String(paid));
        ed.dtsBaseInfo->setValue(QStringLiteral("GiveAmount"), QLatin1String(given));
        messages.clear();
        ed.suibtSaveClick();
    };
    // a new top-up: only stored-value cards are found (a member card's code
    // opens the picker, left without a choice: the card box empties) ...
    openEditor(ed, QStringLiteral("SQLQTAddCardAmount"), QStringLiteral("QTADDCardAmount"), QStringLiteral("AddCardNo"), 1);
    // M003 exists but is an ordinary member card, so finding it by its code alone would be wrong
    // here.
    ed.ui()->suidbCardNo->setText(QStringLiteral("M003"));
    ed.btSelectCardClick();
    EXPECT_TRUE(ed.dtsBaseInfo->fieldByName(QStringLiteral("CardsCode")).isNull());
    EXPECT_TRUE(ed.dtsBaseInfo->fieldByName(QStringLiteral("EndAmount")).isNull());
    // ... and the one looked up shows its balance
    ed.ui()->suidbCardNo->setText(QStringLiteral("V001"));
    ed.ui()->suidbCardNo->setFocus();
    ed.btSelectCardClick();
    EXPECT_EQ(ed.dtsBaseInfo->value(QStringLiteral("CardsCode")).toString(), QStringLiteral("V001"));
    EXPECT_EQ(ed.dtsBaseInfo->fieldByName(QStringLiteral("EndAmount")).asDecimal(), dec("10"));
    EXPECT_EQ(ed.dtsBaseInfo->value(QStringLiteral("Operator")).toString(), QStringLiteral("系统管理员"));
    ed.dtsBaseInfo->setValue(QStringLiteral("InAmount"), 100);
    ed.dtsBaseInfo->setValue(QStringLiteral("GiveAmount"), 20);
    retailShot(&ed, QStringLiteral("topup_editor.png"));
    messages.clear();
    ed.suibtSaveClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("冲值成功")});
    const QString key = db().scalar("select AddCardNo from QTADDCardAmount").toString();
    // The stored amount is paid plus given, 100 + 20 = 120, and the whole of it goes onto the
    // card: 10 + 120 = 130.
    EXPECT_EQ(qdb::Decimal::fromVariant(db().scalar("select Amount from QTADDCardAmount")), 120_dec);
    EXPECT_EQ(balance("V001"), dec("130"));
    EXPECT_EQ(downLog("V001"), 8); // one above the largest (7)

    struct Step {
        const char *what, *card, *paid, *given, *v001, *v002;
    };
    // The steps build on one another, starting from V001 at 130 with a top-up of 120. First 150 +
    // 20 = 170, which is 50 more, so V001 goes to 180. Then the 170 leaves V001, 180 - 170 = 10,
    // and lands on V002, 0 + 170. Last the top-up shrinks to 50, so V002 loses 120 and ends at 50.
    // Reordering the steps changes the expected balances.
    const Step steps[] = {
        {"to 150 + 20: the difference", "V001", "150", "20", "180", "0"},
        {"onto another card: off the old one whole, onto the new one whole", "V002", "150", "20", "10", "170"},
        {"a smaller amount on the card it names now", "V002", "50", "0", "10", "50"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const int before = maxDownLog();
        save(2, key, s.card, s.paid, s.given);
        EXPECT_EQ(messages, QStringList{QStringLiteral("冲值成功")});
        EXPECT_EQ(balance("V001"), dec(s.v001));
        EXPECT_EQ(balance("V002"), dec(s.v002));
        // Only "greater than" is asked here: moving a top-up changes two cards, so the named card
        // need not get the very next number.
        EXPECT_GT(downLog(s.card), before);
    }
    // two workstations open the top-up; the second saves after the first:
    // its save works from what is stored, never adding what the first moved
    TfrmAddCardAmountEdit other(host.get());
    // Both editors are opened before either saves, so the second still holds the amount of 50
    // after the first has stored 80.
    openEditor(ed, QStringLiteral("SQLQTAddCardAmount"), QStringLiteral("QTADDCardAmount"), QStringLiteral("AddCardNo"), 2, key);
    openEditor(other, QStringLiteral("SQLQTAddCardAmount"), QStringLiteral("QTADDCardAmount"), QStringLiteral("AddCardNo"), 2, key);
    ed.EditRecord();
    ed.dtsBaseInfo->setValue(QStringLiteral("InAmount"), 80);
    ed.suibtSaveClick();
    EXPECT_EQ(balance("V002"), dec("80"));
    other.EditRecord();
    other.dtsBaseInfo->setValue(QStringLiteral("InAmount"), 90);
    messages.clear();
    other.suibtSaveClick();
    // V002 began at zero and carries only this top-up, so its balance must equal the stored amount
    // whether the second save is taken or refused. Working from the 50 it was opened with, that
    // save would add 90 - 50 = 40 to 80 and leave 120 on the card against a top-up of 90.
    const qdb::Decimal stored = *qdb::Decimal::fromVariant(db().scalar("select Amount from QTADDCardAmount"));
    EXPECT_EQ(balance("V002"), stored) << messages.join(QLatin1Char('|')).toStdString();

    // a failure changes nothing: a card that does not exist
    const qdb::Result cards = db().query("select CardsCode, Amount, DownLogNo from QTCards order by CardsCode");
    save(2, key, "NOPE", "10", "0");
    EXPECT_TRUE(saw(QStringLiteral("冲值失败!"))) << messages.join(QLatin1Char('|')).toStdString();
    const qdb::Result after = db().query("select CardsCode, Amount, DownLogNo from QTCards order by CardsCode");
    for (int r = 0; r < cards.rowCount(); ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(after.value(r, c).toString(), cards.value(r, c).toString());
    // The top-up still names its old card, so the change of its own row was undone or never made,
    // along with the balances.
    EXPECT_EQ(db().scalar("select CardsCode from QTADDCardAmount").toString(), QStringLiteral("V002"));

    // deleting the top-up takes its amount off its card
    const qdb::Decimal onCard = balance("V002");
    // The amount is read back and not written as a literal, because the two-workstation part above
    // allows more than one outcome.
    const qdb::Decimal amount = *qdb::Decimal::fromVariant(db().scalar("select Amount from QTADDCardAmount"));
    auto *list = open<TfrmAddCardAmount>(QStringLiteral("frmAddCardAmount"));
    ASSERT_TRUE(list);
    // The footer's label belongs under the card code, and the column is looked up by its field
    // name so that its position in the grid does not matter.
    for (int c = 0; c < list->dbgBaseInfo->columnCount(); ++c) {
        if (list->dbgBaseInfo->column(c).fieldName == QLatin1String("CardsCode")) {
            EXPECT_EQ(list->dbgBaseInfo->footerText(c), QStringLiteral("合计"));
        }
    }
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("AddCardNo"), key));
    const int before = maxDownLog();
    EXPECT_TRUE(list->bDeleteOrderExecute());
    EXPECT_EQ(db().scalar("select count(*) from QTADDCardAmount").toInt(), 0);
    EXPECT_EQ(balance("V002"), onCard - amount);
    // Exactly one above the old maximum, since a delete changes the balance of a single card.
    EXPECT_EQ(downLog("V002"), before + 1);
}

// The card list opened with a condition shows its rows within the list's own
// condition; one that tries to widen it with "Or" cannot.
TEST_F(CardsTest, TheCardListShowsWhatItWasHandedWithinItsOwnCondition)
{
    struct Case {
        const char *what, *handed, *own, *cards;
    };
    // The last case is the telling one. The handed condition is true for every card, so only the
    // list's own one may decide: V001 and V002. Joined without brackets, the "Or 1=1" would stand
    // apart from the card type and let M003 in. The second case has stray blanks in the condition,
    // which must do no harm.
    for (const Case &c : {Case{"the menu's WeChat cards", "SendOperator='微信'", nullptr, "M003,V002"},
                          Case{"the desktop's birthday card", " CardsCode= 'V001'", nullptr, "V001"},
                          Case{"nothing handed", "", nullptr, "M003,V001,V002"},
                          Case{"an Or stays within the list's own", "CardsCode='M003' Or 1=1", "CardType='储值卡'", "V001,V002"}}) {
        SCOPED_TRACE(c.what);
        // Created through the registry and shown by hand, because the list's own condition has to
        // be set between the two, before the rows are read.
        auto *list = qobject_cast<TfrmCardsInfo *>(
            FormRegistry::global().create(QStringLiteral("frmCardsInfo"), host.get(), {QString::fromUtf8(c.handed), {}}));
        ASSERT_TRUE(list);
        if (c.own)
            list->strWhere = QString::fromUtf8(c.own);
        list->Show();
        list->dtsBaseData->setSort(QStringLiteral("CardsCode"));
        EXPECT_EQ(column(*list->dtsBaseData, QStringLiteral("CardsCode")).join(QLatin1Char(',')),
                  QString::fromUtf8(c.cards));
        // taken once: reading the list again keeps it
        list->dtsBaseData->requery();
        // The expected number is the commas plus one, so "V001,V002" means two rows.
        EXPECT_EQ(list->dtsBaseData->recordCount(), int(QString::fromUtf8(c.cards).count(QLatin1Char(',')) + 1));
        list->close();
        delete list;
        settle();
    }
}

TEST_F(CardsTest, TheWeChatVoucherListShowsItsVouchersAndOffersNeitherAddingNorABatch)
{
    // The three rows cover a flag of 1, of 0 and null; the condition handed over below turns null
    // into 0, so P2 must stay out as P1 does.
    exec("insert into QTVoucher (VoucherNo, VoucherCode, Amount, IsWXTake) values ('1', 'W1', 10, 1), ('2', 'P1', 20, 0),"
         " ('3', 'P2', 20, null)");
    auto *wx = open<TfrmVoucherInfo>(QStringLiteral("frmVoucherInfo"), {QStringLiteral("IsNull(IsWXTake,0)=1"), {}});
    ASSERT_TRUE(wx);
    EXPECT_EQ(column(*wx->dtsBaseData, QStringLiteral("VoucherCode")), QStringList{QStringLiteral("W1")});
    EXPECT_EQ(wx->windowTitle(), QStringLiteral("微信优惠卷资料"));
    EXPECT_FALSE(wx->suitbAdd->isVisibleTo(wx));
    EXPECT_FALSE(wx->suitbCancel->isVisibleTo(wx));
    int shown = 0;
    // Counts every editor that comes up. The two actions are called directly, past their hidden
    // buttons, and must still open nothing: hiding a button does not stop a call that reaches the
    // action another way.
    editorAction = [&](TfrmRoot &) { ++shown; };
    wx->bAddExecute();
    wx->suitbCancelClick();
    EXPECT_EQ(shown, 0);
    wx->close();
    settle();
    // Opened without a condition the same list shows all three, the null flag included, and brings
    // back the other title and both buttons, so the WeChat look depends on what was handed over.
    auto *all = open<TfrmVoucherInfo>(QStringLiteral("frmVoucherInfo"));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->dtsBaseData->recordCount(), 3);
    EXPECT_EQ(all->windowTitle(), QStringLiteral("购物卷/礼卷资料"));
    EXPECT_TRUE(all->suitbAdd->isVisibleTo(all));
    EXPECT_TRUE(all->suitbCancel->isVisibleTo(all));
    EXPECT_EQ(all->suitbCancel->text(), QStringLiteral("批量生成礼劵"));
}

// Record editors registered by Name open on their own (a menu, a hand-over
// without a list): in add mode on their own table, not with a broken query.
TEST_F(CardsTest, EveryRegisteredRecordEditorOpensWithoutItsList)
{
    QStringList editors;
    // The registry itself is walked, so an editor registered later is covered without touching
    // this test. Each form is built once just to ask for its type and is freed at the end of its
    // turn.
    for (const QString &name : FormRegistry::global().names()) {
        std::unique_ptr<QWidget> w(FormRegistry::global().create(name, host.get()));
        if (dynamic_cast<TfrmRootSet *>(w.get()))
            editors << name;
    }
    // Guards the loop below, which would pass without checking a thing if no editor were found.
    for (const char *expected : {"frmAfficheEdit", "frmCardsInfoEdit", "frmCashierEdit", "frmFZMemoryEdit",
                                 "frmGoodsEdit", "frmShopInfoEdit", "frmShopTemEdit", "frmAddCardAmountEdit"})
        EXPECT_TRUE(editors.contains(QLatin1String(expected))) << expected;
    for (const QString &name : std::as_const(editors)) {
        SCOPED_TRACE(name.toStdString());
        messages.clear();
        // Declared outside the macro because the check after it needs the form. If opening throws,
        // it stays null, the cast gives null as well, and the test goes on with the next name.
        QWidget *form = nullptr;
        EXPECT_NO_THROW(form = FormRegistry::global().open(name, OpenMode::New, host.get()));
        // A broken query may be told in a message instead of thrown, so the absence of an
        // exception is not enough.
        for (const QString &m : std::as_const(messages))
            EXPECT_FALSE(m.contains(QStringLiteral("syntax error"))) << m.toStdString();
        if (auto *ed = dynamic_cast<TfrmRootSet *>(form)) {
            // 1 is the add mode, the same value the tests above hand to openEditor for a new
            // record.
            EXPECT_EQ(ed->intEdit, 1);
            EXPECT_TRUE(ed->dtsBaseInfo->active());
            ed->close();
        }
        settle();
    }
}

} // namespace
