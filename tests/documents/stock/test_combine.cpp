// Assembly and dismantling through their windows: the combination goods after
// the store and among the combination goods only, its components proposed for
// one unit and scaled with the quantity, the header's cost from the lines; a
// quantity of 0 pointed out and refused at save, one below 0 refused at save;
// the postings of both.
#include "documents/stock/CKCombine.h"
#include "documents/stock/CKDepart.h"
#include "tests/documents/stock/StockFixture.h"

namespace {

class CombineTest : public StockTest {
protected:
    // GoodsNo/Quantity/CKPrice/CKAmount, the numbers rounded to two places
    static QString header(TfrmRootOrder *f)
    {
        const auto v = [f](const char *n) {
            const qdb::Field &x = f->dtsMain->fieldByName(QLatin1String(n));
            return x.isNull() || QLatin1String(n) == QLatin1String("GoodsNo") ? x.asString()
                                                                             : x.asDecimal().rounded(2).toPlainString();
        };
        return v("GoodsNo") + QLatin1Char('/') + v("Quantity") + QLatin1Char('/') + v("CKPrice") + QLatin1Char('/') +
               v("CKAmount");
    }
};

TEST_F(CombineTest, AnAssemblyFromEntryToAudit)
{
    ProAndFunc::DefaultStoreNo.clear();
    auto *f = open<TfrmCKCombine>();
    f->bAdd->trigger();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("组装单"));
    // the goods wait for the store
    type(child(f, "suidbGoodsName"), QStringLiteral("组合件"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("请先选择组装仓库！")});
    EXPECT_EQ(child(f, "suidbGoodsName")->text(), QString());
    type(child(f, "suidbStoreName"), QStringLiteral("001"));

    // a goods that is no combination: the picker of the combination goods, left
    handlers[QStringLiteral("frmSelectGoodsOne")] = [this](TfrmRoot &form) {
        EXPECT_TRUE(dynamic_cast<TfrmSelect &>(form).strWhereSelect.contains(QStringLiteral("IsNull(CombineFlag,0)=1")));
        form.Close();
    };
    messages.clear();
    type(child(f, "suidbGoodsName"), QStringLiteral("螺丝刀"));
    EXPECT_EQ(header(f), QStringLiteral("/1//"));
    EXPECT_EQ(goodsLines(f), QString());

    // the combination: its components for one unit at their costs
    type(child(f, "suidbGoodsName"), QStringLiteral("组合件"));
    EXPECT_EQ(header(f), QStringLiteral("G5/1/50/50"));
    EXPECT_EQ(goodsLines(f), QStringLiteral("G1=2.0000 G2=3.0000"));
    EXPECT_EQ(lineValues(*f->dtsDetail, "MixUnit").mid(0, 2), (QStringList{"2个", "3个"}));
    // scaled with the quantity, and back
    type(child(f, "suidbQuantity"), QStringLiteral("5"));
    EXPECT_EQ(goodsLines(f), QStringLiteral("G1=10.0000 G2=15.0000"));
    EXPECT_EQ(header(f), QStringLiteral("G5/5/50/250"));
    type(child(f, "suidbQuantity"), QStringLiteral("1"));
    EXPECT_EQ(goodsLines(f), QStringLiteral("G1=2.0000 G2=3.0000"));
    // the unit cost is the components' cost over the quantity
    type(child(f, "suidbQuantity"), QStringLiteral("2"));
    setCell(f, 1, "Quantity", 7);
    EXPECT_EQ(header(f), QStringLiteral("G5/2/55/110"));

    // a quantity of 0: pointed out, then refused at save
    messages.clear();
    type(child(f, "suidbQuantity"), QStringLiteral("0"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("成品数量不能为0！")});
    messages.clear();
    f->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("成品数量不能为0！")});
    EXPECT_TRUE(f->bSave->isEnabled());
    // (the proportion is lost with 0: the lines keep their zero quantities)
    type(child(f, "suidbQuantity"), QStringLiteral("2"));
    setCell(f, 0, "Quantity", 4);
    setCell(f, 1, "Quantity", 6);
    EXPECT_EQ(header(f), QStringLiteral("G5/2/50/100"));
    messages.clear();
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const QString no = f->dbOrderNo->text();
    EXPECT_EQ(text("select GoodsNo || '/' || Quantity || '/' || CKPrice || '/' || CKAmount from CKCombine where OrderNo=$1",
                   {no}),
              QStringLiteral("G5/2.0000/50.00000000/100.00"));
    picture(f, "assembly");

    f->bCheck->trigger();
    EXPECT_EQ(text("select string_agg(GoodsNo || '=' || Quantity::numeric(18,0), ' ' order by GoodsNo) from CKCurrStore "
                   "where StoreNo='S1' and GoodsNo in ('G1','G2','G5')"),
              QStringLiteral("G1=96 G2=44 G5=2"));
    EXPECT_EQ(fixture::cost(db(), "G5"), qdb::Decimal::fromInteger(50));
    delete f;
}

TEST_F(CombineTest, DismantlingTakesTheCombinationApartAtNoCost)
{
    exec("insert into CKCurrStore (StoreNo, GoodsNo, Quantity, CostPrice, Amount, LoseQty) values ('S1','G5',3,50,150,0)");
    auto *f = open<TfrmCKDepart>();
    f->bAdd->trigger();
    EXPECT_EQ(child<QLabel>(f, "lblStoreName")->text(), QStringLiteral("拆卸仓库"));
    type(child(f, "suidbGoodsName"), QStringLiteral("组合件"));
    type(child(f, "suidbQuantity"), QStringLiteral("2"));
    EXPECT_EQ(goodsLines(f), QStringLiteral("G1=4.0000 G2=6.0000"));
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
    const auto books = []() -> QString {
        return text("select string_agg(GoodsNo || '=' || Quantity::numeric(18,0), ' ' order by GoodsNo) from CKCurrStore "
                    "where StoreNo='S1' and GoodsNo in ('G1','G2','G5')") +
               QLatin1Char('/') + text("select string_agg(CostPrice::text, ' ' order by GoodsNo) from JBGoods "
                                       "where GoodsNo in ('G1','G2','G5')");
    };
    EXPECT_EQ(books(), QStringLiteral("G1=100 G2=50 G5=3/10.00000000 10.00000000 50.00000000"));
    f->bCheck->trigger();
    EXPECT_EQ(books(), QStringLiteral("G1=104 G2=56 G5=1/10.00000000 10.00000000 50.00000000"));
    f->bUnCheck->trigger();
    EXPECT_EQ(books(), QStringLiteral("G1=100 G2=50 G5=3/10.00000000 10.00000000 50.00000000"));
    delete f;
}

// A quantity below 0 is refused at save on both bills (with negative stock
// forbidden an assembly of −3 would take the assembled goods below 0 and bring
// the components back in): nothing is stored, the bill stays in entry.
TEST_F(CombineTest, ANegativeQuantityIsRefusedAtSave)
{
    const struct {
        const char *form, *table, *typed, *message;
    } cases[] = {
        {"frmCKCombine", "CKCombine", "-3", "组装数量不能小于0！ "},
        {"frmCKDepart", "CKDepart", "-2", "拆卸数量不能小于0！ "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        TfrmRootOrder *f = openForm(c.form);
        ASSERT_NE(f, nullptr);
        f->bAdd->trigger();
        type(child(f, "suidbStoreName"), QStringLiteral("001"));
        type(child(f, "suidbGoodsName"), QStringLiteral("组合件"));
        type(child(f, "suidbQuantity"), QString::fromLatin1(c.typed));
        messages.clear();
        f->bSave->trigger();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_TRUE(f->bSave->isEnabled());
        EXPECT_EQ(text(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.table))), QStringLiteral("0"));
        // the same bill with its quantity above 0 is saved
        type(child(f, "suidbQuantity"), QStringLiteral("1"));
        messages.clear();
        f->bSave->trigger();
        EXPECT_TRUE(messages.isEmpty()) << joined(messages).toStdString();
        EXPECT_EQ(text(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.table))), QStringLiteral("1"));
        delete f;
    }
}

} // namespace
