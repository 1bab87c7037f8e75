// The goods list: a deletion takes the dependent rows with it or nothing at
// all, the type tree and the quick search narrow the list, masks.
#include "tests/basedata/goods/GoodsFixture.h"

#include "basedata/goods/GoodsInfo.h"
#include "platform/ui/DBGrid.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace {

// Drives the goods list form against the test database: first deletion, then narrowing by type
// tree and quick search. Both tests insert their rows before the form is shown, then call the
// form's own handlers and compare its dataset, the tables, the log and the collected messages with
// what is expected. The helpers plant dependent rows, count them, and read the codes the list
// holds at that moment. Deletion works on the dataset's current row, so a locate has to come
// before it.
class GoodsListTest : public GoodsTest {
protected:
    // Sorted, so an expectation holds whatever order the list gives its rows.
    QStringList codes(qdb::DataSet &ds)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, ds.fieldIndex(QStringLiteral("GoodsCode"))).toString();
        out.sort();
        return out;
    }
    // Rows of the goods' dependent tables.
    int dependents(const QString &goodsNo)
    {
        // Components are counted under the goods they make up (GoodsNo), not under CGoodsNo. A
        // goods with one row in each table gives 3; a goods that is only a component of others
        // gives 0.
        return scalar("select (select count(*) from JBGoodsCombine where GoodsNo=?)"
                      " + (select count(*) from JBGoodsBarCode where GoodsNo=?)"
                      " + (select count(*) from CKCurrStore where GoodsNo=?)",
                      {goodsNo, goodsNo, goodsNo})
            .toInt();
    }
    void addDependents(const QString &goodsNo)
    {
        // The component is fixed, so this call also makes 1001000009 a part of the given goods;
        // the deletion test relies on that.
        exec("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity) values (?, '1001000009', 2)", {goodsNo});
        exec("insert into JBGoodsBarCode (GoodsNo, BarCode, UnitType) values (?, ?, 1)",
             {goodsNo, QString(QStringLiteral("B") + goodsNo)});
        exec("insert into CKCurrStore (StoreNo, GoodsNo, Quantity) values ('S1', ?, 0)", {goodsNo});
    }
};

} // namespace

TEST_F(GoodsListTest, DeleteTakesTheDependentRowsOrNothing)
{
    addGoods(QStringLiteral("1001000001"), QStringLiteral("00001"), QStringLiteral("甲"));
    addGoods(QStringLiteral("1001000002"), QStringLiteral("00002"), QStringLiteral("乙"));
    addGoods(QStringLiteral("1001000003"), QStringLiteral("00003"), QStringLiteral("丙"));
    addGoods(QStringLiteral("1001000009"), QStringLiteral("00009"), QStringLiteral("零件"));
    for (const char *no : {"1001000001", "1001000002"})
        addDependents(QLatin1String(no));
    // The only difference between the two goods with dependents: this bill line makes the second
    // one undeletable.
    exec("insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity) values ('JH1', 1, '1001000002', 1)");
    auto *list = new TfrmGoodsInfo(host.get());
    list->Show();
    qdb::DataSet &ds = *list->dtsBaseData;

    // not in use: the goods row and all its dependent rows go, logged after
    ASSERT_TRUE(ds.locate(QStringLiteral("GoodsNo"), QStringLiteral("1001000001")));
    list->bDeleteOrderExecute();
    EXPECT_EQ(scalar("select count(*) from JBGoods where GoodsNo='1001000001'").toInt(), 0);
    EXPECT_EQ(dependents(QStringLiteral("1001000001")), 0);
    EXPECT_EQ(logTexts(QStringLiteral("删除%")), QStringList{QStringLiteral("删除商品资料1001000001")});

    // named by a bill line, or a component of other goods: nothing goes,
    // what names it told
    for (const auto &[no, namedBy] : {std::pair{"1001000002", "单据[ckjhcheckdetail]"},
                                      std::pair{"1001000009", "商品组成[jbgoodscombine]"}}) {
        SCOPED_TRACE(no);
        const QString key = QLatin1String(no);
        // 3 for 1001000002 and 0 for 1001000009. The second refusal needs the first: the row
        // naming 1001000009 is there only because 1001000002 was kept.
        const int before = dependents(key);
        messages.clear();
        ASSERT_TRUE(ds.locate(QStringLiteral("GoodsNo"), key));
        list->bDeleteOrderExecute();
        EXPECT_TRUE(messages.contains(QStringLiteral("该记录可能已经发生业务关系！，不能删除\n（已被") +
                                      QString::fromUtf8(namedBy) + QStringLiteral("使用）")))
            << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(scalar("select count(*) from JBGoods where GoodsNo=?", {key}).toInt(), 1);
        EXPECT_EQ(dependents(key), before);
    }
    // Still the one entry of the successful deletion; a refusal logs nothing.
    EXPECT_EQ(logTexts(QStringLiteral("删除%")).size(), 1);
    list->Close();
}

TEST_F(GoodsListTest, TypeTreeQuickSearchAndMasks)
{
    // The AutoCode of 工具 begins with that of its parent 五金.
    exec("insert into JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, ParentNo, AutoCode) values"
         " ('10010001','01','五金','0','10010001'), ('10010002','02','工具','10010001','1001000110010002'),"
         " ('10010003','03','布料','0','10010003')");
    // The doubled quote is SQL for a single one, so the stored name is O'Neil.
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, GoodsTypeNo, CostPrice, BRefPrice) values"
         " ('1001000001','00001','O''Neil 扳手','10010002',5,6), ('1001000002','00002','100% 棉布','10010003',7,8),"
         " ('1001000003','00003','普通螺丝','10010001',1,2)");
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    auto *list = new TfrmGoodsInfo(host.get());
    list->Show();
    qdb::DataSet &ds = *list->dtsBaseData;
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CostPrice")).displayText(), QStringLiteral("******"));
    EXPECT_EQ(ds.fieldByName(QStringLiteral("BRefPrice")).displayText(), QStringLiteral("******"));

    QTreeWidgetItem *root = list->treeType->topLevelItem(0);
    // Three types but two children, as 工具 hangs below 五金.
    ASSERT_EQ(root->childCount(), 2);
    list->TypeTreeClick(root->child(0)); // 五金 and its subtree
    EXPECT_EQ(codes(ds), (QStringList{QStringLiteral("00001"), QStringLiteral("00003")}));
    EXPECT_EQ(list->strBTypeNoValue, QStringLiteral("10010001"));
    // The root lifts the narrowing, so the searches below start from all three goods.
    list->TypeTreeClick(root);
    EXPECT_EQ(ds.recordCount(), 3);

    // a quote and a percent sign typed in the quick search match themselves
    const std::pair<QString, QString> searches[] = {{QStringLiteral("'"), QStringLiteral("00001")},
                                                     {QStringLiteral("%"), QStringLiteral("00002")}};
    for (const auto &[typed, code] : searches) {
        SCOPED_TRACE(typed.toStdString());
        list->edtQuikName->setText(typed);
        list->QuickSearch();
        EXPECT_EQ(codes(ds), QStringList{code});
        // The masks must hold after the list was searched too.
        EXPECT_EQ(ds.fieldByName(QStringLiteral("CostPrice")).displayText(), QStringLiteral("******"));
    }
    list->Close();
}
