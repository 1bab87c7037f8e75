// The goods editor: codes, the unit and barcode rules, a duplicate code,
// labels and masks, components (one that contains the goods refused), the
// picture, the goods library and extra
// barcodes written under the key the save drew.
#include "tests/basedata/goods/GoodsFixture.h"

#include "basedata/forms/SelectGoods.h"
#include "basedata/goods/GoodsEdit.h"
#include "platform/ui/DBGrid.h"
#include "tests/support/GridKeys.h"
#include "tests/support/Shots.h"
#include "ui_TfrmGoodsEdit.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <thread>

namespace {

class GoodsEditTest : public GoodsTest {
protected:
    TfrmGoodsEdit *openGoods(int mode, const QString &key = {})
    {
        auto *ed = new TfrmGoodsEdit(owner.get());
        open(*ed, QStringLiteral("SQLGoods"), QStringLiteral("JBGoods"), QStringLiteral("GoodsNo"), mode, key);
        return ed;
    }
    // A new goods item saved with these boxes typed; the messages shown.
    QStringList saveNew(const QList<std::pair<const char *, QString>> &boxes)
    {
        messages.clear();
        TfrmGoodsEdit *ed = openGoods(1);
        for (const auto &[box, text] : boxes)
            type(*ed, box, text);
        ed->suibtSave->click();
        return messages;
    }
    static QString saved() { return QStringLiteral("保存成功"); }
    // The components' page shown, its grid.
    static qui::TDBGrid *componentsOf(TfrmGoodsEdit *ed)
    {
        ed->ui()->suiPageControl1->setCurrentWidget(ed->ui()->tsCombine);
        return ed->ui()->dbgCombine;
    }
    // An item of the component lines' pop-up menu, chosen.
    static void lineMenu(TfrmGoodsEdit *ed, const QString &item)
    {
        auto *menu = ed->findChild<QMenu *>(QStringLiteral("popCombine"));
        ASSERT_NE(menu, nullptr);
        for (QAction *a : menu->actions())
            if (a->text() == item) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no " << item.toStdString();
    }
    static QString lineValue(TfrmGoodsEdit *ed, int row, const char *field)
    {
        qdb::DataSet &lines = *ed->dtsGoodsCombine;
        return row < lines.recordCount() ? lines.valueAt(row, lines.fieldIndex(QLatin1String(field))).toString() : QString();
    }
    static QString storedComponents(const QString &goodsNo)
    {
        return scalar("select coalesce(string_agg(CGoodsNo || ':' || Quantity::numeric(10,0), ',' order by CGoodsNo), '')"
                      " from JBGoodsCombine where GoodsNo=?",
                      {goodsNo})
            .toString();
    }
};

} // namespace

TEST_F(GoodsEditTest, NewGoodsGetTheNextFiveDigitCodeTheirPinyinAndFlagsOfZero)
{
    EXPECT_EQ(saveNew({{"suidbGoodsName", QStringLiteral("中国茶")}}), QStringList{saved()});
    EXPECT_EQ(saveNew({{"suidbGoodsName", QStringLiteral("红茶")}}), QStringList{saved()});
    const qdb::Result r = db().query(QStringLiteral(
        "select GoodsNo, GoodsCode, PinyinCode, StopFlag, NewFlag, StoreFlag, DiscountFlag, CombineFlag, DownLogNo"
        " from JBGoods order by GoodsCode"));
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("1001000001"));
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("00001"));
    EXPECT_EQ(r.value(1, 1).toString(), QStringLiteral("00002"));
    EXPECT_EQ(r.value(0, 2).toString(), QStringLiteral("ZGC"));
    for (int c = 3; c <= 7; ++c)
        EXPECT_EQ(r.value(0, c).toInt(), 0) << r.columnName(c).toStdString();
    EXPECT_EQ(r.value(1, 8).toInt(), r.value(0, 8).toInt() + 1);

    // a code that exists: nothing written, the code box focused
    EXPECT_EQ(saveNew({{"suidbGoodsCode", QStringLiteral("00001")}, {"suidbGoodsName", QStringLiteral("重复")}}),
              QStringList{QStringLiteral("保存失败，已存在相同编号")});
    EXPECT_EQ(scalar("select count(*) from JBGoods").toInt(), 2);

    // a price box takes numbers only: the save is refused, nothing written
    const QStringList shown = saveNew({{"suidbGoodsName", QStringLiteral("绿茶")}, {"suidbSRefPrice", QStringLiteral("12a")}});
    EXPECT_EQ(shown, QStringList{QStringLiteral("“12a”不是字段“参考销价”的有效值")});
    EXPECT_EQ(scalar("select count(*) from JBGoods where GoodsName='绿茶'").toInt(), 0);
}

TEST_F(GoodsEditTest, UnitRules)
{
    const QString base = QStringLiteral("大件或小件单位不为空时，请输入基本单位！");
    const QString small = QStringLiteral("大件单位不为空时，请输入小件单位！");
    const QString qty = QStringLiteral("大件或小件单位应与内装数结合使用，请检查是否有空！");
    struct Case {
        const char *what;
        QList<std::pair<const char *, QString>> units;
        QString message;
    };
    const Case cases[] = {
        {"base unit only", {{"suidbBaseUnit", QStringLiteral("个")}}, saved()},
        {"base and small unit with its quantity",
         {{"suidbBaseUnit", QStringLiteral("个")}, {"suidbSmallUnit", QStringLiteral("盒")},
          {"suidbSmallUnitQty", QStringLiteral("10")}},
         saved()},
        {"all three units",
         {{"suidbBaseUnit", QStringLiteral("个")}, {"suidbSmallUnit", QStringLiteral("盒")},
          {"suidbSmallUnitQty", QStringLiteral("10")}, {"suidbBigUnit", QStringLiteral("箱")},
          {"suidbBigUnitQty", QStringLiteral("12")}},
         saved()},
        {"small unit without base unit", {{"suidbSmallUnit", QStringLiteral("盒")}}, base},
        {"big unit without small unit",
         {{"suidbBaseUnit", QStringLiteral("个")}, {"suidbBigUnit", QStringLiteral("箱")},
          {"suidbBigUnitQty", QStringLiteral("12")}},
         small},
        {"big unit without its quantity",
         {{"suidbBaseUnit", QStringLiteral("个")}, {"suidbSmallUnit", QStringLiteral("盒")},
          {"suidbSmallUnitQty", QStringLiteral("10")}, {"suidbBigUnit", QStringLiteral("箱")}},
         qty},
        {"small quantity without small unit",
         {{"suidbBaseUnit", QStringLiteral("个")}, {"suidbSmallUnitQty", QStringLiteral("10")}}, qty},
        // a named unit converts to base units only with a positive quantity
        {"small unit of quantity 0",
         {{"suidbBaseUnit", QStringLiteral("个")}, {"suidbSmallUnit", QStringLiteral("盒")},
          {"suidbSmallUnitQty", QStringLiteral("0")}},
         QStringLiteral("小件内装单位数必须大于0！")},
        {"small unit of a negative quantity",
         {{"suidbBaseUnit", QStringLiteral("个")}, {"suidbSmallUnit", QStringLiteral("盒")},
          {"suidbSmallUnitQty", QStringLiteral("-6")}},
         QStringLiteral("小件内装单位数必须大于0！")},
        {"big unit of quantity 0",
         {{"suidbBaseUnit", QStringLiteral("个")}, {"suidbSmallUnit", QStringLiteral("盒")},
          {"suidbSmallUnitQty", QStringLiteral("10")}, {"suidbBigUnit", QStringLiteral("箱")},
          {"suidbBigUnitQty", QStringLiteral("0")}},
         QStringLiteral("大件内装小件数必须大于0！")},
        {"a bag of half a base unit",
         {{"suidbBaseUnit", QStringLiteral("千克")}, {"suidbSmallUnit", QStringLiteral("袋")},
          {"suidbSmallUnitQty", QStringLiteral("0.5")}},
         saved()},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<std::pair<const char *, QString>> boxes = c.units;
        boxes.prepend({"suidbGoodsName", QStringLiteral("商品%1").arg(++n)});
        EXPECT_EQ(saveNew(boxes), QStringList{c.message});
        EXPECT_EQ(scalar("select count(*) from JBGoods where GoodsName=?", {QStringLiteral("商品%1").arg(n)}).toInt(),
                  c.message == saved() ? 1 : 0);
    }
}

TEST_F(GoodsEditTest, ABarcodeBelongsToOneGoodsItem)
{
    addGoods(QStringLiteral("1001000001"), QStringLiteral("00001"), QStringLiteral("甲"), QStringLiteral("6901"));
    addGoods(QStringLiteral("1001000002"), QStringLiteral("00002"), QStringLiteral("乙"), QStringLiteral("6902"));
    exec("insert into JBGoodsBarCode (GoodsNo, BarCode, UnitType) values ('1001000002','6999',1)");
    const QString used = QStringLiteral("输入的条码已存在！");

    // editing keeps its own barcode
    messages.clear();
    TfrmGoodsEdit *ed = openGoods(2, QStringLiteral("1001000001"));
    type(*ed, "suidbGoodsName", QStringLiteral("甲二代"));
    ed->suibtSave->click();
    EXPECT_EQ(messages, QStringList{saved()});

    // another item's main or extra barcode is refused, the barcode box focused
    for (const QString &code : {QStringLiteral("6902"), QStringLiteral("6999")}) {
        SCOPED_TRACE(code.toStdString());
        messages.clear();
        TfrmGoodsEdit *other = openGoods(2, QStringLiteral("1001000001"));
        type(*other, "suidbBarCode", code);
        other->suibtSave->click();
        EXPECT_EQ(messages, QStringList{used});
        EXPECT_EQ(other->focusWidget(), other->ui()->suidbBarCode);
        EXPECT_EQ(scalar("select BarCode from JBGoods where GoodsNo='1001000001'").toString(), QStringLiteral("6901"));
        other->Close();
        EXPECT_EQ(saveNew({{"suidbGoodsName", QStringLiteral("丙")}, {"suidbBarCode", code}}), QStringList{used});
    }
}

TEST_F(GoodsEditTest, LabelsAndMasksFollowTheSetAndTheOperator)
{
    const int priceType = ProAndFunc::SGetPriceType;
    ProAndFunc::SGetPriceType = 4;
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, CostPrice, BRefPrice, SRefPrice)"
         " values ('1001000001','00001','甲',8.5,9,12.5)");
    TfrmGoodsEdit *ed = openGoods(2, QStringLiteral("1001000001"));
    EXPECT_EQ(ed->ui()->lblSPriceLevel1->text(), QStringLiteral("折扣级别一"));
    EXPECT_EQ(ed->ui()->lblSPriceLevel4->text(), QStringLiteral("折扣级别四"));
    EXPECT_EQ(ed->ui()->suidbCostPrice->text(), QStringLiteral("8.5"));
    ed->Close();
    ProAndFunc::SGetPriceType = 0;

    // an operator without the price rights sees masks; the pages by their rules
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    ed = openGoods(2, QStringLiteral("1001000001"));
    EXPECT_EQ(ed->ui()->lblSPriceLevel1->text(), QStringLiteral("销价一级别"));
    EXPECT_EQ(ed->ui()->suidbCostPrice->text(), QStringLiteral("******"));
    EXPECT_EQ(ed->ui()->suidbBRefPrice->text(), QStringLiteral("******"));
    EXPECT_EQ(ed->ui()->suidbSRefPrice->text(), QStringLiteral("12.5"));
    QTabWidget *pages = ed->ui()->suiPageControl1;
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(ed->ui()->tsStore)));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(ed->ui()->tsPromotion)));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(ed->ui()->tsCombine)));
    ed->Close();
    ProAndFunc::SGetPriceType = priceType;
}

TEST_F(GoodsEditTest, ComponentsArePickedOnceAndClearedWithTheSwitch)
{
    addGoods(QStringLiteral("1001000001"), QStringLiteral("00001"), QStringLiteral("螺丝"), {}, 1);
    addGoods(QStringLiteral("1001000002"), QStringLiteral("00002"), QStringLiteral("螺母"), {}, 1);
    addGoods(QStringLiteral("1001000003"), QStringLiteral("00003"), QStringLiteral("垫片"), {}, 1);
    TfrmGoodsEdit *ed = openGoods(1);
    type(*ed, "suidbGoodsName", QStringLiteral("螺栓套件"));
    ed->ui()->suidbCombineFlag->click();
    QTabWidget *pages = ed->ui()->suiPageControl1;
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(ed->ui()->tsCombine)));

    // the operator fills a line, moves down to a new one (the grid appends it)
    qdb::DataSet &lines = *ed->dtsGoodsCombine;
    ed->PickComponent(QStringLiteral("螺丝")); // by name
    lines.append();
    ed->PickComponent(QStringLiteral("00002")); // by code
    lines.append();
    // the picker's hand-over of its last row: a blank line follows, the filled one stays current
    qui::SendMessage(ed, qui::WM_SELECTGOODS, 1001000003, 2);
    EXPECT_EQ(lines.value(QStringLiteral("CGoodsNo")).toString(), QStringLiteral("1001000003"));
    EXPECT_EQ(lines.recordCount(), 4);
    lines.last();
    messages.clear();
    ed->PickComponent(QStringLiteral("螺丝"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("商品螺丝 已存在！")});
    QStringList picked;
    for (int r = 0; r < lines.recordCount(); ++r)
        if (const QString no = lines.valueAt(r, lines.fieldIndex(QStringLiteral("CGoodsNo"))).toString(); !no.isEmpty())
            picked << no;
    EXPECT_EQ(picked, (QStringList{QStringLiteral("1001000001"), QStringLiteral("1001000002"),
                                   QStringLiteral("1001000003")}));
    messages.clear();
    ed->suibtSave->click();
    EXPECT_EQ(messages, QStringList{saved()});
    const QString key = scalar("select GoodsNo from JBGoods where GoodsName='螺栓套件'").toString();
    EXPECT_EQ(scalar("select count(*) from JBGoodsCombine where GoodsNo=? and Quantity=1", {key}).toInt(), 3);

    // cleared with the switch
    TfrmGoodsEdit *again = openGoods(2, key);
    EXPECT_EQ(again->dtsGoodsCombine->recordCount(), 3);
    again->ui()->suidbCombineFlag->click();
    EXPECT_FALSE(again->ui()->suiPageControl1->isTabVisible(
        again->ui()->suiPageControl1->indexOf(again->ui()->tsCombine)));
    again->suibtSave->click();
    EXPECT_EQ(scalar("select count(*) from JBGoodsCombine where GoodsNo=?", {key}).toInt(), 0);
}

// The components offered are the goods marked 可拆分/组装 other than the goods
// itself: its own name typed is refused, the picker says which goods it
// offers, and the goods handed over as its own component is refused.
TEST_F(GoodsEditTest, TheGoodsIsNeverItsOwnComponent)
{
    addGoods(QStringLiteral("1001000001"), QStringLiteral("00001"), QStringLiteral("螺丝"), {}, 1);
    addGoods(QStringLiteral("1001000002"), QStringLiteral("00002"), QStringLiteral("螺母"), {}, 1);
    addGoods(QStringLiteral("1001000003"), QStringLiteral("00003"), QStringLiteral("垫片"), {}, 0);
    actInDialogsByName();
    QStringList offered;
    QString note;
    handlers[QStringLiteral("frmSelectGoods")] = [&](TfrmRoot &form) {
        auto &p = dynamic_cast<TfrmSelect &>(form);
        note = p.dbgSelect->emptyText();
        offered.clear();
        for (int r = 0; r < p.dtsSelect->recordCount(); ++r)
            offered << p.dtsSelect->valueAt(r, p.dtsSelect->fieldIndex(QStringLiteral("GoodsNo"))).toString();
        p.suibtQuit->click();
    };
    TfrmGoodsEdit *ed = openGoods(2, QStringLiteral("1001000001"));
    // the page of the components shows all their columns, 数量 and 损耗率 included
    ed->ui()->suiPageControl1->setCurrentWidget(ed->ui()->tsCombine);
    QApplication::processEvents();
    qui::TDBGrid *g = ed->ui()->dbgCombine;
    int columns = 0;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        columns += g->isColumnHidden(c) ? 0 : g->columnWidth(c);
    EXPECT_GE(g->viewport()->width(), columns);
    testshot::save(ed, QStringLiteral("goods_components.png"));
    // its own name typed is refused at once, no picker
    messages.clear();
    ed->PickComponent(QStringLiteral("螺丝"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("商品不能作为它自己的物料！")});
    EXPECT_TRUE(note.isEmpty()) << note.toStdString();
    // a text naming no goods: the picker, narrowed, says which goods it offers
    ed->PickComponent(QStringLiteral("钉"));
    EXPECT_EQ(offered, QStringList());
    EXPECT_TRUE(note.contains(QStringLiteral("“可拆分/组装”"))) << note.toStdString();
    ed->PickComponent(QString());
    EXPECT_EQ(offered, QStringList{QStringLiteral("1001000002")});
    messages.clear();
    qui::SendMessage(ed, qui::WM_SELECTGOODS, 1001000001, 2);
    EXPECT_EQ(messages, QStringList{QStringLiteral("商品不能作为它自己的物料！")});
    EXPECT_FALSE(column(*ed->dtsGoodsCombine, QStringLiteral("CGoodsNo")).contains(QStringLiteral("1001000001")));
    ed->Close();
}

// A component that contains the goods, directly or over a further level,
// would make every explosion endless: the save is refused and the goods keeps
// its components.
TEST_F(GoodsEditTest, AComponentThatContainsTheGoodsIsRefused)
{
    addGoods(QStringLiteral("1001000001"), QStringLiteral("00001"), QStringLiteral("螺丝"), {}, 1);
    addGoods(QStringLiteral("1001000002"), QStringLiteral("00002"), QStringLiteral("螺栓"), {}, 1);
    addGoods(QStringLiteral("1001000003"), QStringLiteral("00003"), QStringLiteral("螺栓套件"), {}, 1);
    exec("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) values ('1001000003','1001000002',1,0),"
         " ('1001000002','1001000001',2,0)");
    TfrmGoodsEdit *ed = openGoods(2, QStringLiteral("1001000001"));
    ed->PickComponent(QStringLiteral("螺栓套件"));
    messages.clear();
    ed->suibtSave->click();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QStringLiteral("商品《螺栓套件》已直接或间接包含《螺丝》，不能作为它的物料！")))
        << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar("select count(*) from JBGoodsCombine where GoodsNo='1001000001'").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from JBGoodsCombine").toInt(), 2);
}

TEST_F(GoodsEditTest, PictureIsStoredAsJpegAndAFileThatIsNoPictureIsRefused)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("茶.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(png));
    const QString text = dir.filePath(QStringLiteral("说明.jpg"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }

    TfrmGoodsEdit *ed = openGoods(1);
    type(*ed, "suidbGoodsName", QStringLiteral("绿茶"));
    EXPECT_TRUE(ed->LoadPicture(png));
    messages.clear();
    EXPECT_FALSE(ed->LoadPicture(text));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("不是可读取的图片")));
    ed->suibtSave->click();
    const QByteArray stored = scalar("select Picture from JBGoods").toByteArray();
    ASSERT_GT(stored.size(), 2);
    EXPECT_EQ(stored.left(2), QByteArray("\xFF\xD8")); // JPEG
    QImage back;
    ASSERT_TRUE(back.loadFromData(stored));
    EXPECT_EQ(back.size(), QSize(64, 48));

    // shown again when the goods item is opened; "删除图片" empties it
    const QString key = scalar("select GoodsNo from JBGoods").toString();
    TfrmGoodsEdit *again = openGoods(2, key);
    EXPECT_FALSE(again->ui()->imgPicture->pixmap().isNull());
    again->DeletePicture();
    again->suibtSave->click();
    EXPECT_TRUE(scalar("select Picture from JBGoods").isNull());
}

TEST_F(GoodsEditTest, TheGoodsLibraryFillsTheRecordAndKeepsATypedCode)
{
    for (const QString &code : {QString(), QStringLiteral("A100")}) {
        SCOPED_TRACE(code.toStdString());
        TfrmGoodsEdit *ed = openGoods(1);
        if (!code.isEmpty())
            type(*ed, "suidbGoodsCode", code);
        ed->LookupBarcodeLibrary(QStringLiteral("6901234000016"));
        qdb::DataSet &ds = *ed->dtsBaseInfo;
        EXPECT_EQ(ds.value(QStringLiteral("GoodsName")).toString(), QStringLiteral("矿泉水"));
        EXPECT_EQ(ds.value(QStringLiteral("BarCode")).toString(), QStringLiteral("6901234000016"));
        EXPECT_EQ(ds.value(QStringLiteral("Model")).toString(), QStringLiteral("550ml"));
        EXPECT_EQ(ds.value(QStringLiteral("BaseUnit")).toString(), QStringLiteral("瓶"));
        EXPECT_EQ(ds.value(QStringLiteral("ProduceArea")).toString(), QStringLiteral("浙江"));
        EXPECT_EQ(ds.value(QStringLiteral("GoodsCode")).toString(), code.isEmpty() ? QStringLiteral("6901234000016") : code);
        // a barcode the library does not hold changes nothing
        ed->LookupBarcodeLibrary(QStringLiteral("0000000000000"));
        EXPECT_EQ(ds.value(QStringLiteral("GoodsName")).toString(), QStringLiteral("矿泉水"));
        ed->Close();
    }
}

// Another workstation adds goods while this one saves: the new goods row gets
// the key drawn after the other's commit, and its extra barcodes that key.
TEST_F(GoodsEditTest, ExtraBarcodesLandOnTheKeyTheSaveWrote)
{
    TfrmGoodsEdit *ed = openGoods(1);
    ed->ui()->gbBarCode->setVisible(true);
    type(*ed, "suidbGoodsName", QStringLiteral("可乐"));
    actInDialogs([](TfrmRoot &form) {
        auto &input = dynamic_cast<TfrmBarCodeInPut &>(form);
        input.suidbBarCode->setText(QStringLiteral("6954"));
        input.suiRadioButton3->setChecked(true);
        input.suibtOK->click();
        return 0;
    });
    ed->AddBarCode();
    ASSERT_EQ(ed->dtsBarCode->recordCount(), 1);

    // the other workstation holds the goods table while it adds 1001000001
    qdb::Connection other;
    other.open(testdb::params());
    other.begin();
    other.execute(QStringLiteral("select pg_advisory_xact_lock(hashtext('jbgoods'))"));
    other.execute(QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, GoodsName) values ('1001000001','90001','雪碧')"));
    std::thread commit([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.commit();
    });
    messages.clear();
    ed->suibtSave->click();
    commit.join();
    EXPECT_EQ(messages, QStringList{saved()});
    EXPECT_EQ(scalar("select GoodsNo from JBGoods where GoodsName='可乐'").toString(), QStringLiteral("1001000002"));
    const qdb::Result r = db().query(QStringLiteral("select GoodsNo, BarCode, UnitType from JBGoodsBarCode"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toString(), QStringLiteral("1001000002"));
    EXPECT_EQ(r.value(0, 1).toString(), QStringLiteral("6954"));
    EXPECT_EQ(r.value(0, 2).toInt(), 2);
    exec("delete from JBGoods");
}

// A code typed on a component line is taken or refused on the line, as the
// documents take a typed code, each refusal with its reason; the empty grid
// starts from its pop-up menu; the save takes the lines on screen.
TEST_F(GoodsEditTest, ATypedComponentCodeIsTakenOrRefusedWithItsReason)
{
    addGoods(QStringLiteral("1001000001"), QStringLiteral("A01"), QStringLiteral("螺丝"), {}, 0);
    addGoods(QStringLiteral("1001000002"), QStringLiteral("A02"), QStringLiteral("螺母"), {}, 1);
    addGoods(QStringLiteral("1001000004"), QStringLiteral("A04"), QStringLiteral("垫片"), {}, 1);
    exec("update JBGoods set StopFlag=1 where GoodsNo='1001000004'");
    actInDialogsByName();
    int pickers = 0;
    QString note;
    handlers[QStringLiteral("frmSelectGoods")] = [&](TfrmRoot &form) {
        auto &p = dynamic_cast<TfrmSelect &>(form);
        ++pickers;
        note = p.dtsSelect->isEmpty() ? p.dbgSelect->emptyText() : QString();
        p.suibtQuit->click();
    };
    TfrmGoodsEdit *ed = openGoods(1);
    type(*ed, "suidbGoodsCode", QStringLiteral("A03"));
    type(*ed, "suidbGoodsName", QStringLiteral("螺栓套件"));
    ed->ui()->suidbCombineFlag->click();
    qui::TDBGrid *g = componentsOf(ed);
    // the empty grid: its menu offers a new line
    lineMenu(ed, QStringLiteral("新增行"));
    ASSERT_EQ(ed->dtsGoodsCombine->recordCount(), 1);
    EXPECT_EQ(g->currentIndex().column(), g->columnByField(QStringLiteral("GoodsCode")));

    const struct {
        const char *typed;
        const char *message; // empty: taken
        const char *shows;   // the code cell afterwards
        int pickers;         // pickers opened so far
    } cases[] = {
        {"A01", "商品“A01”没有勾选“可拆分/组装”，不能作为物料！", "", 0},
        {"A04", "商品“A04”已停用，不能作为物料！", "", 0},
        {"A03", "商品不能作为它自己的物料！", "", 0},
        {"螺栓套件", "商品不能作为它自己的物料！", "", 0},
        {"ZZ", "商品“ZZ”不存在！", "", 1},
        {"a02", "", "A02", 1},
        // a line with a component keeps it, shown by its code
        {"A01", "商品“A01”没有勾选“可拆分/组装”，不能作为物料！", "A02", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        gridkeys::type(g, 0, "GoodsCode", QString::fromUtf8(c.typed));
        EXPECT_EQ(messages, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
        EXPECT_EQ(lineValue(ed, 0, "GoodsCode"), QLatin1String(c.shows));
        EXPECT_EQ(lineValue(ed, 0, "CGoodsNo"), *c.shows ? QStringLiteral("1001000002") : QString());
        EXPECT_EQ(pickers, c.pickers);
    }
    EXPECT_TRUE(note.contains(QStringLiteral("“可拆分/组装”"))) << note.toStdString();
    testshot::save(ed, QStringLiteral("goods_components_typed.png"));
    messages.clear();
    gridkeys::press(g, Qt::Key_F5);
    EXPECT_EQ(messages, QStringList{saved()});
    const QString key = scalar("select GoodsNo from JBGoods where GoodsCode='A03'").toString();
    EXPECT_EQ(storedComponents(key), QStringLiteral("1001000002:1"));
}

// "保存成功" only when every line on screen is saved: a line with a quantity
// but no goods refuses the save, and a code still being typed at F5 is
// looked up first (refused: no save).
TEST_F(GoodsEditTest, ASaveLeavesNoLineOnScreenOut)
{
    addGoods(QStringLiteral("1001000001"), QStringLiteral("A01"), QStringLiteral("螺丝"), {}, 0);
    addGoods(QStringLiteral("1001000002"), QStringLiteral("A02"), QStringLiteral("螺母"), {}, 1);
    addGoods(QStringLiteral("1001000003"), QStringLiteral("A03"), QStringLiteral("螺栓套件"), {}, 1);
    exec("insert into JBGoodsCombine (GoodsNo, CGoodsNo, Quantity, LoseRate) values ('1001000003','1001000002',2,0)");
    TfrmGoodsEdit *ed = openGoods(2, QStringLiteral("1001000003"));
    qui::TDBGrid *g = componentsOf(ed);
    gridkeys::focus(g);
    gridkeys::press(g, Qt::Key_Down); // a new line below the last
    ASSERT_EQ(ed->dtsGoodsCombine->recordCount(), 2);
    gridkeys::type(g, 1, "Quantity", QStringLiteral("3"));
    messages.clear();
    gridkeys::press(g, Qt::Key_F5);
    EXPECT_EQ(messages, QStringList{QStringLiteral("商品组成第2行没有选定物料，请输入物料或删除该行！")});
    EXPECT_EQ(storedComponents(QStringLiteral("1001000003")), QStringLiteral("1001000002:2"));

    // a code being typed, F5 at once: looked up, refused, nothing saved
    messages.clear();
    gridkeys::type(g, 1, "GoodsCode", QStringLiteral("A01"), false);
    gridkeys::press(g, Qt::Key_F5);
    EXPECT_EQ(messages, QStringList{QStringLiteral("商品“A01”没有勾选“可拆分/组装”，不能作为物料！")});
    EXPECT_EQ(storedComponents(QStringLiteral("1001000003")), QStringLiteral("1001000002:2"));

    // the line deleted, the quantity typed on the first: saved as shown
    lineMenu(ed, QStringLiteral("删除行"));
    gridkeys::type(g, 0, "Quantity", QStringLiteral("5"), false);
    messages.clear();
    gridkeys::press(g, Qt::Key_F5);
    EXPECT_EQ(messages, QStringList{saved()});
    EXPECT_EQ(storedComponents(QStringLiteral("1001000003")), QStringLiteral("1001000002:5"));
}

// Esc over components typed and not saved asks, as 物料清单维护 does: a line
// taken, or a quantity still being typed; No keeps the editor with them, Yes
// gives them up. Nothing typed: Esc closes at once.
TEST_F(GoodsEditTest, EscAsksBeforeTypedComponentsAreLost)
{
    addGoods(QStringLiteral("1001000002"), QStringLiteral("A02"), QStringLiteral("螺母"), {}, 1);
    addGoods(QStringLiteral("1001000003"), QStringLiteral("A03"), QStringLiteral("螺栓套件"), {}, 1);
    QStringList asked;
    MsgResult answer = MsgResult::No;
    setMessageHandler([&](const MessageRequest &r) {
        asked << r.text;
        return r.buttons == MsgButtons::Ok ? MsgResult::Ok : answer;
    });
    const QString question = QStringLiteral("基本资料未保存,是否要退出吗？");
    TfrmGoodsEdit *ed = openGoods(2, QStringLiteral("1001000003"));
    qui::TDBGrid *g = componentsOf(ed);
    gridkeys::focus(g);
    gridkeys::press(g, Qt::Key_Down); // the empty grid started
    gridkeys::type(g, 0, "GoodsCode", QStringLiteral("A02"));
    ASSERT_EQ(lineValue(ed, 0, "CGoodsNo"), QStringLiteral("1001000002"));
    gridkeys::press(g, Qt::Key_Escape);
    EXPECT_EQ(asked, QStringList{question});
    ASSERT_TRUE(ed->isVisible());
    EXPECT_EQ(lineValue(ed, 0, "CGoodsNo"), QStringLiteral("1001000002"));

    // a quantity being typed (no Enter): asked again, and it stays in its cell
    gridkeys::type(g, 0, "Quantity", QStringLiteral("3"), false);
    gridkeys::press(g, Qt::Key_Escape);
    EXPECT_EQ(asked.size(), 2);
    ASSERT_TRUE(ed->isVisible());
    EXPECT_TRUE(g->editorChanged());
    answer = MsgResult::Yes;
    gridkeys::press(g, Qt::Key_Escape);
    EXPECT_FALSE(ed->isVisible());
    EXPECT_EQ(storedComponents(QStringLiteral("1001000003")), QString());

    // opened again, nothing typed: Esc closes without a word
    asked.clear();
    ed = openGoods(2, QStringLiteral("1001000003"));
    g = componentsOf(ed);
    gridkeys::focus(g);
    gridkeys::press(g, Qt::Key_Escape);
    EXPECT_EQ(asked, QStringList());
    EXPECT_FALSE(ed->isVisible());
}
