// Goods price setting: prices edited in the grid are written by one save,
// all or nothing; a failed save keeps the edits on screen to be saved again;
// rows without a code stay out of the save and hidden after it.
#include "tests/basedata/goods/GoodsFixture.h"

#include "basedata/goods/SetGoodsPrice.h"
#include "platform/ui/DBGrid.h"

#include <QGroupBox>
#include "shell/menu/FormRegistry.h"

#include <QLineEdit>
#include <QToolButton>

namespace {

class SetPriceTest : public GoodsTest {
protected:
    void SetUp() override
    {
        GoodsTest::SetUp();
        for (int i = 1; i <= 4; ++i)
            addGoods(QStringLiteral("100100000%1").arg(i), QStringLiteral("0000%1").arg(i),
                     QStringLiteral("商品%1").arg(i));
        exec("update JBGoods set SRefPrice=10, BRefPrice=8");
        exec("insert into JBGoods (GoodsNo, GoodsName, SRefPrice) values ('1001000009', '无编号', 1)");
        form = qobject_cast<TfrmSetGoodsPrice *>(
            FormRegistry::global().create(QStringLiteral("frmSetGoodsPrice"), host.get()));
        ASSERT_NE(form, nullptr);
        form->Show();
    }
    void TearDown() override
    {
        exec("drop trigger if exists refuse_price on JBGoods");
        host->closeAllSubWindows();
        settle();
        GoodsTest::TearDown();
    }
    void setPrice(const QString &code, const char *price)
    {
        qdb::DataSet &ds = *form->dtsReport;
        ASSERT_TRUE(ds.locate(QStringLiteral("GoodsCode"), code));
        ds.edit();
        ds.setValue(QStringLiteral("SRefPrice"), qdb::Decimal::fromString(QLatin1String(price)).value().toString());
        ds.post();
    }
    QString prices()
    {
        return scalar("select string_agg(GoodsCode || '=' || (SRefPrice::numeric(10,2))::text, ' ' order by GoodsCode)"
                      " from JBGoods where GoodsCode is not null")
            .toString();
    }
    TfrmSetGoodsPrice *form = nullptr;
};

} // namespace

TEST_F(SetPriceTest, TheWindowOffersPricesOnly)
{
    EXPECT_EQ(form->windowTitle().contains(QStringLiteral("设置商品价格")), true);
    EXPECT_EQ(form->tbC->text(), QStringLiteral("保 存"));
    EXPECT_TRUE(form->tbC->isVisible());
    for (QToolButton *b : {form->bbtCC, form->bbtBB, form->bbtAA, form->suitbPrint, form->suitbExcel})
        EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_FALSE(form->pnlQueryExplain->isVisible());
    EXPECT_EQ(form->dtsReport->recordCount(), 5);
    qui::TDBGrid &grid = *form->dbgReport;
    EXPECT_FALSE(grid.isReadOnly());
    EXPECT_TRUE(grid.column(grid.columnByField(QStringLiteral("GoodsCode"))).readOnly);
    EXPECT_FALSE(grid.column(grid.columnByField(QStringLiteral("SRefPrice"))).readOnly);

    // the criteria narrow the goods by code
    form->findChild<QLineEdit *>(QStringLiteral("edtGoodsCode"))->setText(QStringLiteral("00003"));
    form->suiBtQueryClick();
    EXPECT_EQ(form->dtsReport->recordCount(), 1);
    form->dbgReportDblClick(); // nothing to drill into
}

TEST_F(SetPriceTest, OneSaveAllOrNothing)
{
    setPrice(QStringLiteral("00001"), "11.5");
    setPrice(QStringLiteral("00002"), "12");
    setPrice(QStringLiteral("00004"), "99.99");
    SaveShot(form, "set_goods_price");

    // a refused row: nothing written, every edit still pending on screen
    exec("create or replace function refuse_price() returns trigger language plpgsql as "
         "$$ begin if new.SRefPrice = 99.99 then raise exception 'refused'; end if; return new; end $$");
    exec("create trigger refuse_price before update on JBGoods for each row execute function refuse_price()");
    EXPECT_FALSE(form->SavePrices());
    EXPECT_EQ(messages.last(), QStringLiteral("保存失败！"));
    EXPECT_EQ(prices(), QStringLiteral("00001=10.00 00002=10.00 00003=10.00 00004=10.00"));
    EXPECT_TRUE(form->dtsReport->hasPendingUpdates());
    ASSERT_TRUE(form->dtsReport->locate(QStringLiteral("GoodsCode"), QStringLiteral("00002")));
    EXPECT_EQ(form->dtsReport->fieldByName(QStringLiteral("SRefPrice")).asDecimal().toPlainString(), QStringLiteral("12"));

    // corrected and saved again: the three rows in one save; the row without
    // a code is hidden from then on
    exec("drop trigger refuse_price on JBGoods");
    EXPECT_TRUE(form->SavePrices());
    EXPECT_EQ(messages.last(), QStringLiteral("保存成功！"));
    EXPECT_EQ(prices(), QStringLiteral("00001=11.50 00002=12.00 00003=10.00 00004=99.99"));
    EXPECT_FALSE(form->dtsReport->hasPendingUpdates());
    EXPECT_EQ(form->dtsReport->recordCount(), 4);
    EXPECT_TRUE(form->SavePrices()); // nothing changed: saves without error
}
