// The front desk's base data, through its pickers as the lookups open them:
// the card rules, shop codes and the store added from the shop editor, and
// the cashier's rights written with the cashier.
#include "tests/basedata/forms/BaseDataFixture.h"

#include "basedata/retail/RetailEdit.h"
#include "platform/ui/DBGrid.h"
#include "ui_TfrmCardsInfoEdit.h"
#include "ui_TfrmCashierEdit.h"
#include "ui_TfrmShopInfoEdit.h"

#include <QCheckBox>

namespace {

// Adds and edits cards, shops and cashiers through the same pickers and editors an operator uses,
// then compares the messages shown and the rows stored. addThrough() opens a picker, starts an
// addition, lets the caller fill the editor, presses save and returns what was told. A refused
// case must give exactly one message and leave no row, so cases can reuse a code. Every test
// begins with empty card, cashier and shop tables and one store, 总仓.
class RetailTest : public BaseDataTest {
protected:
    void SetUp() override
    {
        BaseDataTest::SetUp();
        // Rights name a cashier and cashiers name a shop, so the rows that refer to others go
        // first.
        for (const char *table : {"QTCards", "QTCashierRight", "QTCashier", "QTShop"})
            exec(QStringLiteral("delete from ") + QLatin1String(table));
        exec("insert into JBStore (StoreNo, StoreCode, StoreName) values ('1001000001','001','总仓')");
    }
    // Adds through the picker's "新增"; fill acts in the editor before "保存".
    template <class Picker, class Fill> QStringList addThrough(Fill fill)
    {
        messages.clear();
        // Only editors are filled and saved; any other dialog that comes up is just answered with
        // 0.
        actInDialogs([fill](TfrmRoot &form) mutable {
            if (auto *ed = dynamic_cast<TBaseDataEdit *>(&form)) {
                fill(*ed);
                ed->suibtSave->click();
            }
            return 0;
        });
        auto *picker = new Picker(host.get());
        picker->Show();
        picker->bAddExecute();
        picker->Close();
        // a refused record is left open; closing the editor then asks
        messages.removeAll(QStringLiteral("基本资料未保存,是否要退出吗？"));
        // With the question about unsaved data taken out, what is left is the outcome alone, so
        // callers can compare the whole list.
        return messages;
    }
    // Chooses a drop-down item as the operator does.
    static void choose(QWidget &form, const char *box, const QString &text)
    {
        auto *combo = form.findChild<QComboBox *>(QLatin1String(box));
        // A failed assertion ends this helper, not the test that called it.
        ASSERT_NE(combo, nullptr) << box;
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
        // Qt sends activated only when a user picks an item, not on setCurrentIndex, so it is sent
        // by hand to reach the handlers behind it.
        Q_EMIT combo->activated(i);
    }
};

} // namespace

TEST_F(RetailTest, CardRules)
{
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    struct Case {
        const char *what;
        const char *code, *type, *mode, *rate, *expiry; // empty: left empty
        const char *message;
    };
    // Each refused case lacks or breaks one thing only, so its message belongs to that rule. An
    // expiry on the day of issue is already refused. The last two cases are saved under different
    // codes and are the two rows read below.
    const Case cases[] = {
        {"no code", "", "普通会员卡", "会员价消费", "", "", "卡编号不能为空"},
        {"no card type", "C01", "", "会员价消费", "", "", "卡类型不能为空"},
        {"no discount mode", "C01", "普通会员卡", "", "", "", "优惠方式不能为空"},
        {"expires the day it is issued", "C01", "普通会员卡", "会员价消费", "", "today", "有效日期不能小于发卡日期！"},
        {"fixed discount without rate", "C01", "普通会员卡", "固定折扣", "", "", "折扣率不能为空！"},
        {"fixed discount of 0", "C01", "普通会员卡", "固定折扣", "0", "", "折扣率必须大于0！"},
        {"fixed discount of 95", "C01", "储值卡", "固定折扣", "95", "2099-12-31", "保存成功"},
        {"another mode without rate", "C02", "普通会员卡", "累计积分折扣", "", "", "保存成功"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList shown = addThrough<TfrmSelectCards>([&c, today](TBaseDataEdit &ed) {
            // The holder is filled in every case, so a missing name never decides the outcome.
            type(ed, "suidbHolderNAme", QStringLiteral("王五"));
            type(ed, "suidbCardsCode", QLatin1String(c.code));
            // An empty entry leaves the box untouched; choose() would fail on an item that is not
            // there.
            if (*c.type)
                choose(ed, "suidbCardType", QString::fromUtf8(c.type));
            if (*c.mode)
                choose(ed, "suidbSalesType", QString::fromUtf8(c.mode));
            if (*c.rate)
                type(ed, "suidbDiscount", QLatin1String(c.rate));
            // The expiry goes into the dataset field BeginDate directly; "today" is replaced by
            // the date taken at the start of the test.
            if (*c.expiry)
                ed.dtsBaseInfo->setValue(QStringLiteral("BeginDate"),
                                         QDate::fromString(QLatin1String(c.expiry) == QLatin1String("today")
                                                               ? today
                                                               : QLatin1String(c.expiry),
                                                           Qt::ISODate));
        });
        EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.message)});
    }
    // a new card: issued today by the operator, nothing on it, no password
    const qdb::Result r = db().query(QStringLiteral(
        "select CardsCode, SendDate::date::text, Amount, SendOperator, Password, Discount from QTCards order by 1"));
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 1).toString(), today);
    // Only the leading zero is checked, as the amount may come back with decimals; the discount
    // below is compared as a number for the same reason.
    EXPECT_TRUE(r.value(0, 2).toString().startsWith(QLatin1Char('0')));
    EXPECT_EQ(r.value(0, 3).toString(), QStringLiteral("系统管理员"));
    EXPECT_EQ(r.value(0, 4).toString(), QString());
    EXPECT_EQ(r.value(0, 5).toString().toDouble(), 95.0);
    // C02 is the second row by code. Its mode has no rate, which is stored as null, not as 0.
    EXPECT_TRUE(r.isNull(1, 5));

    // leaving the fixed discount empties the stored rate
    const QString key = scalar("select CardNo from QTCards where CardsCode='C01'").toString();
    auto *ed = new TfrmCardsInfoEdit(host.get());
    // With a key, the editor opens on the stored card; the shop editor further down is opened with
    // 1 and no key, for a new record.
    openEditor(*ed, QStringLiteral("SQLCards"), QStringLiteral("QTCards"), QStringLiteral("CardNo"), 2, key);
    // C01 is a 储值卡 with 固定折扣: the discount box shows for its mode, the amount box for its type.
    EXPECT_TRUE(ed->ui()->suidbDiscount->isVisible());
    EXPECT_TRUE(ed->ui()->suidbAmount->isVisible());
    choose(*ed, "suidbSalesType", QStringLiteral("会员价消费"));
    EXPECT_FALSE(ed->ui()->suidbDiscount->isVisible());
    ed->suibtSave->click();
    // The rate of 95 has to go from the row as well, not just from view.
    EXPECT_TRUE(scalar("select Discount from QTCards where CardNo=?", {key}).isNull());
}

TEST_F(RetailTest, ShopCodesAndTheStoreAddedFromTheShop)
{
    const struct {
        // Seven characters are the most allowed. Eight and nine are both refused, each with its
        // own message, so two different checks are at work.
        const char *code, *message;
    } cases[] = {{"1234567", "保存成功"}, {"12345678", "店编号长度不能超过7位！"}, {"123456789", "店代码长度不能大于8"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(addThrough<TfrmSelectQTShop>([&c](TBaseDataEdit &ed) {
                      type(ed, "suidbShopCode", QLatin1String(c.code));
                      type(ed, "suidbShopNAme", QStringLiteral("一店"));
                      choose(ed, "suidbStoreNo", QStringLiteral("总仓"));
                  }),
                  QStringList{QString::fromUtf8(c.message)});
    }
    // Only the code of seven characters left a row.
    EXPECT_EQ(scalar("select count(*) from QTShop").toInt(), 1);

    // "新增" beside the store: a cancel keeps the choice, a save takes the store saved
    auto *shop = new TfrmShopInfoEdit(host.get());
    openEditor(*shop, QStringLiteral("SQLShopInfo"), QStringLiteral("QTShop"), QStringLiteral("ShopNo"), 1);
    type(*shop, "suidbShopCode", QStringLiteral("02"));
    choose(*shop, "suidbStoreNo", QStringLiteral("总仓"));
    // Inserted behind the editor's back with the highest number: after a cancel, an editor that
    // simply took the latest store would choose this one.
    exec("insert into JBStore (StoreNo, StoreCode, StoreName) values ('1001000009','999','末仓')");
    // Every dialog is answered with 0, which is the cancel.
    actInDialogs([](TfrmRoot &) { return 0; });
    shop->btAddStoreClick();
    EXPECT_EQ(shop->dtsBaseInfo->value(QStringLiteral("StoreNo")).toString(), QStringLiteral("1001000001"));
    actInDialogs([](TfrmRoot &form) {
        auto &store = dynamic_cast<TBaseDataEdit &>(form);
        type(store, "suidbStoreCode", QStringLiteral("002"));
        type(store, "suidbStoreName", QStringLiteral("新仓"));
        store.suibtSave->click();
        return 0;
    });
    shop->btAddStoreClick();
    // The number is looked up by name and compared with the choice, so the store taken must be the
    // one just saved.
    const QString added = scalar("select StoreNo from JBStore where StoreName='新仓'").toString();
    EXPECT_EQ(shop->dtsBaseInfo->value(QStringLiteral("StoreNo")).toString(), added);
    // The drop-down must have been refilled too, as the new store was not among its items when the
    // editor opened.
    EXPECT_EQ(shop->ui()->suidbStoreNo->currentText(), QStringLiteral("新仓"));
    shop->Close();
}

TEST_F(RetailTest, CashierRightsAreWrittenWithTheCashier)
{
    exec("insert into QTShop (ShopNo, ShopCode, ShopName, StoreNo) values ('1001000001','01','一店','1001000001')");
    const QStringList saved{QStringLiteral("保存成功")};
    EXPECT_EQ(addThrough<TfrmSelectCashier>([](TBaseDataEdit &ed) {
                  auto &cashier = dynamic_cast<TfrmCashierEdit &>(ed);
                  type(ed, "suidbCashierCode", QStringLiteral("01"));
                  type(ed, "suidbCashierName", QStringLiteral("小李"));
                  type(ed, "suidbPassword", QStringLiteral("123"));
                  choose(ed, "suidbShopNo", QStringLiteral("一店"));
                  // Rights count from 1 and boxes from 0, so right 18 is box 17. The ids are the
                  // first, one from the middle and a high one.
                  for (int id : {1, 3, 18})
                      cashier.rightBoxes[id - 1]->setChecked(true);
              }),
              saved);
    const QString key = scalar("select CashierNo from QTCashier").toString();
    // Read in order of id, so the result can be compared as a list.
    auto rights = [&key] {
        QList<int> ids;
        const qdb::Result r =
            db().query(QStringLiteral("select RightID from QTCashierRight where CashierNo=? order by 1"), {key});
        for (int i = 0; i < r.rowCount(); ++i)
            ids << r.value(i, 0).toInt();
        return ids;
    };
    EXPECT_EQ(rights(), (QList<int>{1, 3, 18}));
    EXPECT_EQ(scalar("select PremiumType from QTCashier").toInt(), 0);

    // edited through the picker: the boxes show the rights; "全清" and save leave none
    messages.clear();
    actInDialogs([](TfrmRoot &form) {
        auto &cashier = dynamic_cast<TfrmCashierEdit &>(form);
        // Box 2 is right 3, which was given; box 1 is right 2, which was not.
        EXPECT_TRUE(cashier.rightBoxes[2]->isChecked());
        EXPECT_FALSE(cashier.rightBoxes[1]->isChecked());
        cashier.ui()->btClearAll->click();
        cashier.suibtSave->click();
        return 0;
    });
    auto *picker = new TfrmSelectCashier(host.get());
    picker->Show();
    // The picker must list the one cashier, as the edit below opens the record it stands on.
    ASSERT_EQ(picker->dtsSelect->recordCount(), 1);
    picker->bEditExecute();
    picker->Close();
    EXPECT_EQ(messages, saved);
    // Saving with no box ticked has to delete the old rights, not just add none.
    EXPECT_TRUE(rights().isEmpty());

    // a cashier without a shop is refused before anything is written
    EXPECT_EQ(addThrough<TfrmSelectCashier>([](TBaseDataEdit &ed) {
                  // Code, name and password are filled, so the missing shop is the only reason
                  // left to refuse.
                  type(ed, "suidbCashierCode", QStringLiteral("02"));
                  type(ed, "suidbCashierName", QStringLiteral("小王"));
                  type(ed, "suidbPassword", QStringLiteral("1"));
              }),
              QStringList{QStringLiteral("零售店不能为空!")});
    // Still just the first cashier.
    EXPECT_EQ(scalar("select count(*) from QTCashier").toInt(), 1);
}
