// The sales chance: its lines worked out exactly, the chance's difference as
// their sum, the stored lines replaced by those on screen, masked costs, and a
// failed save that keeps everything as it was.
#include "tests/basedata/crm/CrmFixture.h"

#include "basedata/crm/SaleChance.h"
#include "platform/db/Decimal.h"
#include "platform/ui/DBGrid.h"
#include "shell/forms/RootSelect.h"

#include <QPushButton>

namespace {

// The cases work a TfrmKHSaleChance editor through its datasets and buttons, then read the tables
// by SQL to see what a save left there. Lines enter either through the goods picker and typed
// values, or by storeChance, which writes a finished chance straight into the tables so that
// editing, viewing and failing saves do not rest on an earlier save. Calculated values are read
// from the detail dataset before saving and from the database after it. The goods added in SetUp
// must be there before a picker can find them.
class SaleChanceTest : public CrmTest {
protected:
    void SetUp() override
    {
        CrmTest::SetUp();
        exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice) values"
             " ('G1','001','螺丝',2.5), ('G2','002','螺母',1), ('G3','003','垫片',0.2)");
    }
    // Mode 1 adds and needs no key; modes 2 and 3 edit and view the stored chance named by key.
    // The client number is set before opening, so the editor has it from the start.
    TfrmKHSaleChance *openChance(int mode, const QString &key = {})
    {
        auto *ed = new TfrmKHSaleChance(owner.get());
        ed->strClientNo = QStringLiteral("K1");
        open(*ed, QStringLiteral("KH_SQLSaleChance"), QStringLiteral("KHSaleChance"), QStringLiteral("SaleChanceNo"),
             mode, key);
        return ed;
    }
    // The goods picker picks the goods of that name.
    void addGoods(TfrmKHSaleChance &ed, const char *name)
    {
        // The handler must be in place before AddGoodsLine, because the picker opens inside that
        // call and the lambda acts in it instead of a modal loop. The cast is by reference, so a
        // dialog other than a picker throws instead of being passed over.
        actInDialogs([name](TfrmRoot &form) {
            auto &p = dynamic_cast<TfrmSelect &>(form);
            EXPECT_TRUE(p.dtsSelect->locate(QStringLiteral("GoodsName"), QString::fromUtf8(name)));
            p.suibtSelect->click();
            return 0;
        });
        ed.AddGoodsLine();
    }
    // Types values into the line of that goods item, one after the other.
    static void type(TfrmKHSaleChance &ed, const char *goods, std::initializer_list<std::pair<const char *, const char *>> values)
    {
        qdb::DataSet &l = *ed.dtsDetail;
        // An ASSERT in a helper leaves only the helper: the test is marked failed but its body
        // runs on.
        ASSERT_TRUE(l.locate(QStringLiteral("GoodsNo"), QLatin1String(goods)));
        // Each value is posted by itself, so the line is recalculated after every field and the
        // order of the pairs counts. With Quantity 4 in place, a WeAmount of 100 yields a WePrice
        // of 25.
        for (const auto &[field, value] : values) {
            l.edit();
            l.setValue(QLatin1String(field), QString::fromUtf8(value));
            l.post();
        }
    }
    static QString text(TfrmKHSaleChance &ed, const char *goods, const char *field)
    {
        qdb::DataSet &l = *ed.dtsDetail;
        EXPECT_TRUE(l.locate(QStringLiteral("GoodsNo"), QLatin1String(goods)));
        // Compared in normalised form, so an expectation can say 10 whatever number of decimals
        // the value carries.
        return qdb::Decimal::fromVariant(l.value(QLatin1String(field)))->normalized().toString();
    }
    static QStringList stored()
    {
        // The amount appears with the scale of its column, as in "G1 30.00". A NULL amount would
        // make the whole string NULL, since || passes NULL on.
        return column("select GoodsNo||' '||DiffAmount from KHSaleChanceDetail order by GoodsNo");
    }
    void storeChance()
    {
        // The header agrees with its two lines: 100 - 70 = 30 and 10 - 20 = -10, together 20.
        // Change a line here and the header's 20 must change too.
        exec("insert into KHSaleChance (SaleChanceNo, ClientNo, Theme, ChanceLevelNo, DiffAmount) values"
             " ('1001000001','K1','年度采购','001',20)");
        exec("insert into KHSaleChanceDetail (SaleChanceNo, GoodsNo, CPrice, Quantity, CAmount, WeAmount, ClientAmount,"
             " DiffAmount) values ('1001000001','G1',2.5,1,2.5,100,70,30), ('1001000001','G2',1,1,1,10,20,-10)");
    }
};

} // namespace

TEST_F(SaleChanceTest, LinesAreWorkedOutExactlyAndTheChanceTakesTheirSum)
{
    TfrmKHSaleChance *ed = openChance(1);
    fill(*ed, QStringLiteral("Theme"), QStringLiteral("年度采购"));
    fill(*ed, QStringLiteral("ChanceLevelNo"));
    addGoods(*ed, "螺丝");
    addGoods(*ed, "螺母");
    EXPECT_EQ(ed->dtsDetail->recordCount(), 3) << "two goods and the empty line after them";
    // Cleared so that the repeated pick must give exactly one message. The refused pick also
    // leaves the count at 3.
    messages.clear();
    addGoods(*ed, "螺丝");
    EXPECT_EQ(messages, QStringList{QStringLiteral("已存在该商品！")});
    EXPECT_EQ(ed->dtsDetail->recordCount(), 3);

    // With quantity 4: cost 2.5 * 4 = 10, our price 100 / 4 = 25, client amount 17.5 * 4 = 70,
    // difference 100 - 70 = 30.
    type(*ed, "G1", {{"Quantity", "4"}, {"WeAmount", "100"}, {"ClientPrice", "17.5"}});
    EXPECT_EQ(text(*ed, "G1", "CAmount"), QStringLiteral("10"));
    EXPECT_EQ(text(*ed, "G1", "WePrice"), QStringLiteral("25"));
    EXPECT_EQ(text(*ed, "G1", "ClientAmount"), QStringLiteral("70"));
    EXPECT_EQ(text(*ed, "G1", "DiffAmount"), QStringLiteral("30"));
    // without a quantity a typed amount leaves the price
    type(*ed, "G2", {{"WePrice", "5"}, {"WeAmount", "10"}, {"ClientAmount", "20"}});
    EXPECT_EQ(text(*ed, "G2", "WePrice"), QStringLiteral("5"));
    // The difference needs only the two amounts, 10 - 20 = -10, so it comes out without a
    // quantity.
    EXPECT_EQ(text(*ed, "G2", "DiffAmount"), QStringLiteral("-10"));
    // a price solved from an amount keeps the amount exact
    type(*ed, "G1", {{"Quantity", "3"}, {"WeAmount", "100"}});
    // 100 / 3 cut to eight decimals. Multiplied back it would give 99.99999999, which is why the
    // amount must not be derived again from this price.
    EXPECT_EQ(text(*ed, "G1", "WePrice"), QStringLiteral("33.33333333"));
    // Back to quantity 4, so the client amount is again 17.5 * 4 = 70 and the footer can be 30 -
    // 10 = 20.
    type(*ed, "G1", {{"Quantity", "4"}, {"WeAmount", "100"}});
    EXPECT_EQ(ed->dbgDetail->footerText(ed->dbgDetail->columnByField(QStringLiteral("DiffAmount"))),
              QStringLiteral("20"));
    EXPECT_EQ(ed->dtsBaseInfo->value(QStringLiteral("DiffAmount")).toString(), QStringLiteral("20.00"))
        << "the chance's difference follows its lines";

    ed->suibtSave->click();
    EXPECT_EQ(messages.last(), QStringLiteral("保存成功"));
    EXPECT_EQ(scalar("select DiffAmount::text from KHSaleChance").toString(), QStringLiteral("20.00"));
    // The empty line that was on screen after the two goods is not stored.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("G1 30.00"), QStringLiteral("G2 -10.00")}));
    // One distinct number, equal to the header's, shows that both lines took the key of the chance
    // saved with them.
    EXPECT_EQ(column("select distinct SaleChanceNo from KHSaleChanceDetail"),
              QStringList{scalar("select SaleChanceNo from KHSaleChance").toString()});
}

TEST_F(SaleChanceTest, SavingReplacesTheStoredLinesByThoseOnScreen)
{
    storeChance();
    TfrmKHSaleChance *ed = openChance(2, QStringLiteral("1001000001"));
    ASSERT_EQ(ed->dtsDetail->recordCount(), 2);
    // DeleteLine removes the current line, so G1 has to be located first.
    ASSERT_TRUE(ed->dtsDetail->locate(QStringLiteral("GoodsNo"), QStringLiteral("G1")));
    ed->DeleteLine();
    addGoods(*ed, "垫片"); // a line that gets no quantity still counts
    ed->suibtSave->click();
    // G1 is gone, G2 is unchanged and G3 has come in with 0.00, which makes the total -10 + 0 =
    // -10.00.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("G2 -10.00"), QStringLiteral("G3 0.00")}));
    EXPECT_EQ(scalar("select DiffAmount::text from KHSaleChance").toString(), QStringLiteral("-10.00"));

    // A new editor loads what the first save left in the tables.
    ed = openChance(2, QStringLiteral("1001000001"));
    while (!ed->dtsDetail->isEmpty())
        ed->DeleteLine();
    ed->suibtSave->click();
    EXPECT_TRUE(stored().isEmpty());
    // The chance itself outlives its last line, with a difference of 0.00 and not NULL.
    EXPECT_EQ(scalar("select DiffAmount::text from KHSaleChance").toString(), QStringLiteral("0.00"));
}

TEST_F(SaleChanceTest, CostColumnsAreMaskedWithoutTheRight)
{
    storeChance();
    // The administrator goes first, as the login set by the fixture still holds; loginAs then
    // changes it for the second round.
    for (bool administrator : {true, false}) {
        SCOPED_TRACE(administrator ? "administrator" : "salesman");
        if (!administrator)
            loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
        TfrmKHSaleChance *ed = openChance(3, QStringLiteral("1001000001"));
        ASSERT_TRUE(ed->dtsDetail->locate(QStringLiteral("GoodsNo"), QStringLiteral("G1")));
        for (const char *field : {"CPrice", "CAmount"}) {
            // The mask is looked for in the display text. Both fields show 2.5 to the
            // administrator because the stored quantity is 1.
            const QString cost = ed->dtsDetail->fieldByName(QLatin1String(field)).displayText();
            EXPECT_EQ(cost, administrator ? QStringLiteral("2.5") : QStringLiteral("******")) << field;
        }
        EXPECT_TRUE(ed->dbgDetail->isReadOnly()) << "view mode";
        delete ed;
    }
}

TEST_F(SaleChanceTest, AFailedSaveKeepsTheChanceAndItsLines)
{
    storeChance();
    exec("create or replace function test_refuse() returns trigger language plpgsql as"
         " $$ begin raise exception 'no lines today'; end $$");
    // Only inserts into the detail table are refused, so the chance's own row could be changed;
    // the test shows that this change does not survive alone.
    exec("create trigger test_refuse before insert on KHSaleChanceDetail for each row execute function test_refuse()");
    TfrmKHSaleChance *ed = openChance(2, QStringLiteral("1001000001"));
    fill(*ed, QStringLiteral("Theme"), QStringLiteral("改了主题"));
    // G2 becomes 10 - 5 = 5, so the total to be saved is 30 + 5 = 35.
    type(*ed, "G2", {{"ClientAmount", "5"}});
    messages.clear();
    ed->suibtSave->click();
    // Dropped before the first ASSERT: a failure there leaves the test at once and would leave the
    // trigger on the table.
    exec("drop trigger test_refuse on KHSaleChanceDetail");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("保存失败！原因："))) << messages[0].toStdString();
    EXPECT_EQ(ed->focusWidget(), ed->control(QStringLiteral("Theme")));
    EXPECT_EQ(scalar("select Theme||' '||DiffAmount from KHSaleChance").toString(), QStringLiteral("年度采购 20.00"));
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("G1 30.00"), QStringLiteral("G2 -10.00")}));
    // corrected, saved again: all of it at once
    messages.clear();
    // The same editor is used without typing again, so the failed save must have kept the new
    // theme and amount on screen.
    ed->suibtSave->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("保存成功")});
    EXPECT_EQ(scalar("select Theme||' '||DiffAmount from KHSaleChance").toString(), QStringLiteral("改了主题 35.00"));
}
