// Line entry through the fixture documents' windows: goods found by what was
// typed (and the picker where nothing matches), default prices by the account
// set's options, units through the dialog, cells that refuse what is not a
// number, header pickers by Tag, the settle-mode boxes, the Excel import, the
// barcode bar, the whole-bill discount, the goods finder and "结款".
#include "basedata/forms/SelectBaseNOrder.h"
#include "documents/framework/SelectUnit.h"
#include "platform/ini/Gbk.h"
#include "platform/report/Engine.h"
#include "platform/xls/Biff.h"
#include "shell/forms/Lookups.h"
#include "shell/forms/RootSelect.h"
#include "tests/documents/framework/DocumentFixture.h"
#include "tests/support/SheetBooks.h"
#include "tests/support/Shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

class LineEntryTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // goods with units and prices (keys are numbers, as the goods picker hands them over); 97 shares
        // 91's pinyin code, 90's name is 95's code
        exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, PinyinCode, BarCode, BaseUnit, SmallUnit, SmallUnitQty,"
             " BigUnit, BigUnitQty, BRefPrice, SRefPrice, SUBRefPrice, SUSRefPrice, CostPrice, BPriceLevel1, SPriceLevel2,"
             " DiscountFlag, StopFlag) values"
             " ('91','10001','螺丝刀','lsd','6900001','个','盒',6,'箱',4,12,20,60,100,10,11,95,0,0),"
             " ('92','10002','扳手','bs','6900002','个',null,null,null,null,30,45,null,null,25,null,80,1,0),"
             " ('93','10003','钳子','qz','6900003','个','盒',0,null,null,0,16,null,null,6,null,null,0,0),"
             " ('94','10004','旧锤子','jcz','6900004','个',null,null,null,null,5,9,null,null,4,null,null,0,1),"
             " ('95','X1','代码商品','dmsp','B5','个',null,null,null,null,7,9,null,null,4,null,null,0,0),"
             " ('90','C0','X1','x1','B0','个',null,null,null,null,3,5,null,null,2,null,null,0,0),"
             " ('97','10007','十字刀','lsd','6900007','个',null,null,null,null,2,4,null,null,1,null,null,0,0)");
        exec("insert into JBGoodsBarCode (GoodsNo, BarCode, UnitType) values ('91','BOX-L1',2), ('92','EXTRA-L2',0)");
        exec("update JBClient set ClientCode='C1', ClientName='客户一', PriceLevel=2 where ClientNo='C1'");
        ProAndFunc::PinyinFlag = 2;
        ProAndFunc::BuyPriceType = 0;
        ProAndFunc::SGetPriceType = 0;
        actInDialogs([this](TfrmRoot &form) {
            opened << form.objectName();
            const auto it = handlers.find(form.objectName());
            if (it != handlers.end())
                it->second(form);
            return 0;
        });
    }
    void TearDown() override
    {
        ProAndFunc::PinyinFlag = 0;
        ProAndFunc::BuyPriceType = ProAndFunc::SGetPriceType = 0;
        ProAndFunc::CPriceX = ProAndFunc::CPriceY = QVariant();
        DocumentTest::TearDown();
    }
    // A new bill of the fixture receipt for P1 into S1.
    TfrmTestOrder *newReceipt()
    {
        TfrmTestOrder *f = open();
        f->bAdd->trigger();
        f->dtsMain->fieldByName(QStringLiteral("SupplierNo")).setValue(QStringLiteral("P1"));
        f->dtsMain->fieldByName(QStringLiteral("StoreNo")).setValue(QStringLiteral("S1"));
        return f;
    }
    static QVariant cell(TfrmRootOrder *f, int row, const char *field)
    {
        const int c = f->dtsDetail->fieldIndex(QLatin1String(field));
        EXPECT_GE(c, 0) << field;
        return c < 0 ? QVariant() : f->dtsDetail->valueAt(row, c);
    }
    static QString line(TfrmRootOrder *f, int row, const char *field) { return cell(f, row, field).toString(); }
    static QString num(TfrmRootOrder *f, int row, const char *field)
    {
        return qdb::Decimal::fromVariant(cell(f, row, field)).value_or(qdb::Decimal()).toPlainString();
    }
    // The goods picker chooses these rows (by GoodsNo) or, empty, leaves.
    void pickerChooses(QStringList goods)
    {
        handlers[QStringLiteral("frmSelectGoods")] = [goods, this](TfrmRoot &form) {
            auto &p = dynamic_cast<TfrmSelect &>(form);
            pickerText = p.strCodeFieldValue;
            if (goods.isEmpty())
                return;
            p.OpenSelect(QString()); // every goods item, not only those of the text
            // as Ctrl+click adds rows to the selection
            p.dbgSelect->selectionModel()->clearSelection();
            const int key = p.dtsSelect->fieldIndex(QStringLiteral("GoodsNo"));
            for (const QString &g : goods)
                for (int r = 0; r < p.dtsSelect->recordCount(); ++r)
                    if (p.dtsSelect->valueAt(r, key).toString() == g)
                        p.dbgSelect->selectionModel()->select(p.dbgSelect->model()->index(r, 0),
                                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
            p.suibtSelect->click();
        };
    }
    static QString writeSheet(const QTemporaryDir &dir, const QStringList &header, const QList<QStringList> &rows)
    {
        qxls::XlsBook book;
        book.setHeader(header);
        for (const QStringList &r : rows) {
            for (const QString &cell : r)
                cell.isEmpty() ? book.skipCell() : book.addText(cell);
            book.nextRow();
        }
        static int n = 0;
        const QString file = dir.filePath(QStringLiteral("lines%1.xls").arg(++n));
        book.save(file);
        return file;
    }

    QStringList opened;
    QString pickerText;
};

TEST_F(LineEntryTest, TypedGoodsTextFindsOneGoodsOrOpensThePicker)
{
    const struct {
        const char *typed;
        const char *goods; // the goods of the line afterwards (empty: none)
        bool picker;
    } cases[] = {{"10001", "91", false}, {"6900002", "92", false}, {"扳手", "92", false},
                 {"bs", "92", false},    {"EXTRA-L2", "92", false}, {"X1", "95", false},
                 {"lsd", "", true},      {"10004", "", true},       {"没有这个", "", true}};
    pickerChooses({});
    TfrmTestOrder *f = newReceipt();
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        opened.clear();
        pickerText.clear();
        messages.clear();
        setCell(f, row, "GoodsCode", QString::fromUtf8(c.typed));
        EXPECT_EQ(line(f, row, "GoodsNo"), QString::fromUtf8(c.goods));
        EXPECT_EQ(opened.contains(QStringLiteral("frmSelectGoods")), c.picker);
        if (c.picker) {
            // the picker opens on the text; leaving it refuses the text, the
            // line as it was (no goods)
            EXPECT_EQ(pickerText, QString::fromUtf8(c.typed));
            EXPECT_EQ(messages, QStringList{QStringLiteral("商品“%1”不存在！").arg(QString::fromUtf8(c.typed))});
            EXPECT_EQ(line(f, row, "GoodsCode"), QString());
        } else {
            EXPECT_EQ(num(f, row, "Quantity"), QStringLiteral("1"));
            EXPECT_EQ(line(f, row, "Unit"), QStringLiteral("个"));
        }
        ++row;
    }

    // three goods chosen in the picker (opened by the cell's button) from a
    // line on fill that line and the two after it
    pickerChooses({QStringLiteral("91"), QStringLiteral("92"), QStringLiteral("97")});
    f->dtsDetail->setRecNo(12);
    f->GoodsButtonClick();
    EXPECT_EQ(QString(line(f, 12, "GoodsNo") + line(f, 13, "GoodsNo") + line(f, 14, "GoodsNo")).toStdString(), "919297")
        << lineValues(*f->dtsDetail, "GoodsNo").join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(f->dtsDetail->recNo(), 14);
}

TEST_F(LineEntryTest, DefaultPricesFollowTheAccountSetsOptions)
{
    // P1's receipts of L1 and L3: the latest date wins, then the highest number
    exec("insert into CKJHCheck (OrderNo, OrderDate, SupplierNo) values ('R01','2026-01-01','P1'),"
         " ('R02','2026-02-01','P1'), ('R03','2026-02-01','P1'), ('R04','2026-03-01','P2')");
    exec("insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Price) values ('R01',1,'91',9), ('R02',1,'91',12),"
         " ('R03',1,'91',12.5), ('R04',1,'91',99), ('R03',2,'93',12.5)");
    // (the cost price's factor comes with the set's options)
    const struct {
        int buyType, level;
        const char *goods, *price;
        QVariant factor;
    } purchases[] = {{0, 0, "10001", "12", {}},   {1, 0, "10001", "12.5", {}}, {2, 1, "10001", "11", {}},
                     {2, 0, "10003", "12.5", {}}, {2, 7, "10001", "12", {}},   {3, 0, "10001", "10", {}},
                     {3, 0, "10001", "12.5", QStringLiteral("1.25")}};
    for (const auto &c : purchases) {
        SCOPED_TRACE(testing::Message() << "BuyPriceType " << c.buyType << " level " << c.level << " " << c.goods);
        ProAndFunc::BuyPriceType = c.buyType;
        ProAndFunc::CPriceX = c.factor;
        exec("update JBSupplier set PriceLevel=$1 where SupplierNo='P1'", {c.level});
        TfrmTestOrder *f = newReceipt();
        setCell(f, 0, "GoodsCode", QLatin1String(c.goods));
        EXPECT_EQ(num(f, 0, "Price"), QLatin1String(c.price));
        EXPECT_EQ(num(f, 0, "UnitPrice"), QLatin1String(c.price));
        EXPECT_EQ(num(f, 0, "BuyAmount"), QLatin1String(c.price));
        f->bCancel->trigger();
        delete f;
    }

    // a sales order: the client's level 2 as a discount (SGetPriceType 4)
    ProAndFunc::SGetPriceType = 4;
    auto *s = new TfrmTestSale(host.get());
    s->Show();
    s->bAdd->trigger();
    s->dtsMain->fieldByName(QStringLiteral("ClientNo")).setValue(QStringLiteral("C1"));
    setCell(s, 0, "GoodsCode", QStringLiteral("10001"));
    EXPECT_EQ(num(s, 0, "OrigPrice") + QLatin1Char('/') + num(s, 0, "DisCount") + QLatin1Char('/') + num(s, 0, "Price"),
              QStringLiteral("20/95/19"));
    // goods that may not be discounted keep 100 after the message
    messages.clear();
    setCell(s, 1, "GoodsCode", QStringLiteral("10002"));
    EXPECT_EQ(num(s, 1, "DisCount") + QLatin1Char('/') + num(s, 1, "Price"), QStringLiteral("100/45"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("该商品为非折扣商品，不能打折扣！")});
}

TEST_F(LineEntryTest, UnitsAreChosenInTheDialog)
{
    QStringList offered;
    QString choose;
    handlers[QStringLiteral("frmSelectUnit")] = [&](TfrmRoot &form) {
        auto &d = dynamic_cast<TfrmSelectUnit &>(form);
        offered.clear();
        for (int r = 0; r < d.dtsSelectUnit->recordCount(); ++r)
            offered << d.dtsSelectUnit->valueAt(r, 0).toString();
        if (!choose.isEmpty() && d.dtsSelectUnit->locate(QStringLiteral("UnitName"), choose))
            d.dbgSelectUnitDblClick();
    };
    TfrmTestOrder *f = newReceipt();
    setCell(f, 0, "GoodsCode", QStringLiteral("10001"));
    setCell(f, 0, "Quantity", 25);
    choose = QStringLiteral("箱");
    f->dtsDetail->setRecNo(0);
    f->UnitButtonClick();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("个"), QStringLiteral("盒"), QStringLiteral("箱")}));
    EXPECT_EQ(line(f, 0, "Unit"), QStringLiteral("箱"));
    EXPECT_EQ(num(f, 0, "Quantity"), QStringLiteral("25"));
    EXPECT_EQ(num(f, 0, "UnitQuantity"), QStringLiteral("1.0417"));
    EXPECT_EQ(num(f, 0, "UnitRate"), QStringLiteral("24"));
    EXPECT_EQ(num(f, 0, "BuyAmount"), QStringLiteral("300")); // 25 × 12, as before the change
    // nothing chosen: the unit stays
    choose.clear();
    f->UnitButtonClick();
    EXPECT_EQ(line(f, 0, "Unit"), QStringLiteral("箱"));
    // a unit of packing quantity 0 is not offered
    setCell(f, 1, "GoodsCode", QStringLiteral("10003"));
    f->dtsDetail->setRecNo(1);
    f->UnitButtonClick();
    EXPECT_EQ(offered, QStringList{QStringLiteral("个")});
}

// A unit the goods cannot be converted to (packing quantity 0, or not one of
// the goods' units) never sits on a line with another unit's rate: typed or
// scanned it is refused and the line keeps its unit, rate, quantity and
// amount; a stored line whose goods have since lost their packing quantity
// goes on counting at the rate it was entered with.
TEST_F(LineEntryTest, AUnitThatCannotBeConvertedIsRefused)
{
    // the unit dialog is left without a choice: the typed text decides
    handlers[QStringLiteral("frmSelectUnit")] = [](TfrmRoot &) {};
    TfrmTestOrder *f = newReceipt();
    setCell(f, 0, "GoodsCode", QStringLiteral("10003"));
    setCell(f, 0, "Quantity", 5);
    setCell(f, 1, "GoodsCode", QStringLiteral("10001"));
    setCell(f, 1, "Quantity", 12);
    const auto state = [&](int row) {
        return QStringList{line(f, row, "Unit"), num(f, row, "UnitRate"), num(f, row, "UnitQuantity"),
                           num(f, row, "Quantity"), num(f, row, "BuyAmount"), line(f, row, "MixUnit")}
            .join(QLatin1Char('/'))
            .toStdString();
    };
    const auto said = [&] { return messages.join(QLatin1Char('|')).toStdString(); };
    const std::string zero = state(0), pieces = state(1);
    EXPECT_EQ(zero, "个/1/5/5/0/5个");
    EXPECT_EQ(pieces, "个/1/12/12/144/12个");
    const struct {
        int row;
        const char *unit, *message;
    } typed[] = {{0, "盒", "商品[10003]钳子的单位“盒”没有大于0的内装数，不能选用该单位！"},
                 {1, "吨", "“吨”不是商品[10001]螺丝刀的单位！"}};
    for (const auto &t : typed) {
        SCOPED_TRACE(t.unit);
        messages.clear();
        setCell(f, t.row, "Unit", QString::fromUtf8(t.unit));
        EXPECT_EQ(said(), t.message);
        EXPECT_EQ(state(t.row), t.row == 0 ? zero : pieces);
    }

    // scanned: a barcode of the small unit of goods without its packing quantity
    exec("insert into JBGoodsBarCode (GoodsNo, BarCode, UnitType) values ('93','BOX-L3',1)");
    f->N18->trigger();
    messages.clear();
    f->suiEdtBarcodeQty->setText(QStringLiteral("2"));
    f->suiEdtBarcode->setText(QStringLiteral("BOX-L3"));
    f->suiEdtBarcodeKeyPress();
    EXPECT_EQ(said(), "商品[10003]钳子的单位“盒”没有大于0的内装数，不能选用该单位！");
    EXPECT_EQ(state(0), zero);
    // and a barcode of a big unit the goods do not name
    exec("insert into JBGoodsBarCode (GoodsNo, BarCode, UnitType) values ('93','CASE-L3',2)");
    messages.clear();
    f->suiEdtBarcode->setText(QStringLiteral("CASE-L3"));
    f->suiEdtBarcodeKeyPress();
    EXPECT_EQ(said(), "商品[10003]钳子没有该单位！");
    EXPECT_EQ(state(0), zero);
    EXPECT_EQ(line(f, 2, "GoodsNo"), QString());
    f->bCancel->trigger();

    // a stored line of 1 box of 24 whose goods have lost their packing quantity since
    bill("U1", {{"91", 24, 12}});
    exec("update CKJHCheckDetail set Unit='箱', UnitRate=24, UnitQuantity=1, UnitPrice=288, MixUnit='1箱0盒0个', "
         "BuyAmount=288 where OrderNo='U1'");
    exec("update JBGoods set SmallUnitQty=0 where GoodsNo='91'");
    ProAndFunc::DrillOrderNo = QStringLiteral("U1");
    TfrmTestOrder *s = open();
    s->bEdit->trigger();
    messages.clear();
    setCell(s, 0, "Quantity", 48);
    EXPECT_EQ(said(), "");
    const std::string counted = QStringList{line(s, 0, "Unit"), num(s, 0, "UnitRate"), num(s, 0, "UnitQuantity"),
                                        num(s, 0, "Quantity"), num(s, 0, "UnitPrice"), num(s, 0, "BuyAmount"),
                                        line(s, 0, "MixUnit")}
                                .join(QLatin1Char('/'))
                                .toStdString();
    EXPECT_EQ(counted, "箱/24/2/48/288/576/2箱");
}

TEST_F(LineEntryTest, ACellThatIsNotANumberKeepsItsValue)
{
    TfrmTestOrder *f = newReceipt();
    setCell(f, 0, "GoodsCode", QStringLiteral("10001"));
    setCell(f, 0, "Quantity", 3);
    for (const char *typed : {"abc", "１２", "1,2"}) {
        SCOPED_TRACE(typed);
        messages.clear();
        qui::TDBGrid *g = f->dbgDetail;
        g->model()->setData(g->model()->index(0, g->columnByField(QStringLiteral("Price"))), QString::fromUtf8(typed));
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(num(f, 0, "Price"), QStringLiteral("12"));
        EXPECT_EQ(num(f, 0, "BuyAmount"), QStringLiteral("36"));
    }
}

TEST_F(LineEntryTest, APriceAboveTheHighestPurchasePriceIsPointedOutAndKept)
{
    exec("update JBGoods set MaxBPrice=15 where GoodsNo='91'");
    exec("update JBGoods set MaxBPrice=0 where GoodsNo='92'");
    doc::DocDef order = kTestOrder;
    order.maxBuyPrice = true;
    const QString above = QStringLiteral("价格大于最高进价,最高进价为：15");
    struct Case {
        const doc::DocDef &def;
        const char *goods, *field;
        int value;
        QStringList told;
        const char *price;
    } cases[] = {
        {order, "10001", "Price", 16, {above}, "16"},
        {order, "10001", "Price", 15, {}, "15"},
        {order, "10001", "BuyAmount", 40, {above}, "20"}, // 2 × 20: the back-solved price counts too
        {order, "10002", "Price", 100, {}, "100"},         // no highest price
        {kTestOrder, "10001", "Price", 16, {}, "16"},      // only where the document asks
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.goods) + " " + c.field + " " + std::to_string(c.value));
        TfrmTestOrder *f = open(c.def);
        f->bAdd->trigger();
        setCell(f, 0, "GoodsCode", QString::fromLatin1(c.goods));
        setCell(f, 0, "Quantity", 2);
        messages.clear();
        setCell(f, 0, c.field, c.value);
        EXPECT_EQ(messages, c.told);
        EXPECT_EQ(num(f, 0, "Price"), QString::fromLatin1(c.price));
    }
}

// What a line asks of its goods (the highest purchase price, the discount
// flag) is what the goods' row held when this window last read it: the goods
// typed on another line are read again for every line of theirs, and a stored
// bill's goods come with the bill. A discount given to goods that another
// workstation has since made non-discount stops the save, as a bill changed
// meanwhile does: the discount goes back to 100 and the operator saves again.
TEST_F(LineEntryTest, TheHighestPriceAndTheDiscountFlagActOnTheGoodsRow)
{
    exec("update JBGoods set MaxBPrice=15 where GoodsNo='91'");
    doc::DocDef order = kTestOrder;
    order.maxBuyPrice = true;
    TfrmTestOrder *f = open(order);
    f->bAdd->trigger();
    setCell(f, 0, "GoodsCode", QStringLiteral("10001"));
    setCell(f, 0, "Quantity", 2);
    qdb::Connection other; // another workstation
    other.open(testdb::params());
    other.execute(QStringLiteral("update JBGoods set MaxBPrice=20, DiscountFlag=1 where GoodsNo='91'"));
    const struct {
        int row;
        const char *field;
        int value;
        QStringList told;
        const char *price;
    } typed[] = {
        {0, "Price", 18, {QStringLiteral("价格大于最高进价,最高进价为：15")}, "18"}, // as read with the code
        {1, "GoodsCode", 10001, {}, "12"},                                          // read again
        {0, "Price", 19, {}, "19"},
        {0, "Price", 21, {QStringLiteral("价格大于最高进价,最高进价为：20")}, "21"},
        {0, "DisCount", 90, {QStringLiteral("该商品为非折扣商品，不能打折扣！")}, "12"},
    };
    for (const auto &t : typed) {
        SCOPED_TRACE(std::string(t.field) + " " + std::to_string(t.value));
        messages.clear();
        setCell(f, t.row, t.field, t.value);
        EXPECT_EQ(messages, t.told);
        EXPECT_EQ(num(f, t.row, "Price"), QLatin1String(t.price));
    }
    f->bCancel->trigger();

    // a discount given before the goods were made non-discount elsewhere
    TfrmTestOrder *g = newReceipt();
    setCell(g, 0, "GoodsCode", QStringLiteral("10007"));
    setCell(g, 0, "Quantity", 5);
    setCell(g, 0, "DisCount", 90);
    EXPECT_EQ(num(g, 0, "Price") + QLatin1Char('/') + num(g, 0, "BuyAmount"), QStringLiteral("1.8/9"));
    other.execute(QStringLiteral("update JBGoods set DiscountFlag=1 where GoodsNo='97'"));
    messages.clear();
    g->bSave->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("以下商品已在其他工作站修改，请核对后重新保存：\n"
                                                   "第1行 [10007]十字刀：已设为非折扣商品，折扣已改回100")});
    EXPECT_EQ(num(g, 0, "DisCount") + QLatin1Char('/') + num(g, 0, "Price") + QLatin1Char('/') + num(g, 0, "BuyAmount"),
              QStringLiteral("100/2/10"));
    EXPECT_EQ(stored("select count(*) from CKJHCheckDetail where GoodsNo='97'"), QStringLiteral("0"));
    testshot::save(g, QStringLiteral("discount-put-back.png"));
    messages.clear();
    g->bSave->trigger();
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(stored("select DisCount = 100 and Price = 2 from CKJHCheckDetail where GoodsNo='97'"),
              QStringLiteral("true"));

    // a stored bill's goods come with it
    ProAndFunc::DrillOrderNo = g->dbOrderNo->text();
    TfrmTestOrder *s = open();
    s->bEdit->trigger();
    messages.clear();
    setCell(s, 0, "DisCount", 80);
    EXPECT_EQ(messages, QStringList{QStringLiteral("该商品为非折扣商品，不能打折扣！")});
    EXPECT_EQ(num(s, 0, "DisCount"), QStringLiteral("100"));
}

TEST_F(LineEntryTest, HeaderPickersByTag)
{
    QStringList pickedIn;
    bool choose = false;
    // a header picker notes the text it opened with and, when told to, chooses the record of that key
    const auto picker = [&](const char *name, const char *keyField, const char *key) {
        handlers[QLatin1String(name)] = [&, keyField, key](TfrmRoot &form) {
            auto &p = dynamic_cast<TfrmSelect &>(form);
            pickedIn << p.strCodeFieldValue;
            p.OpenSelect(QString());
            if (choose && p.dtsSelect->locate(QLatin1String(keyField), QLatin1String(key)))
                p.suibtSelect->click();
        };
    };
    picker("frmSelectSupplier", "SupplierNo", "P1");
    picker("frmSelectClient", "ClientNo", "C1");
    TfrmTestOrder *f = open();
    f->bAdd->trigger();
    auto *box = f->findChild<QLineEdit *>(QStringLiteral("suidbSupplierName"));
    // Enter in the empty box opens the picker; leaving it leaves no supplier
    box->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    EXPECT_EQ(pickedIn, QStringList{QString()}) << opened.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(f->dtsMain->fieldByName(QStringLiteral("SupplierNo")).isNull());
    // the supplier's code typed as its name finds it without the picker
    type(box, QStringLiteral("P1"));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("SupplierNo")).asString(), QStringLiteral("P1"));
    EXPECT_EQ(box->text(), QStringLiteral("供应商一"));
    EXPECT_EQ(pickedIn.size(), 1);
    // a lookup that fails with an error leaves the box working
    RegisterLookup(LookupKind::Supplier, [](const QString &, const QString &, const QString &, qdb::DataSet &) -> bool {
        throw qdb::DbError(QStringLiteral("连接中断"));
    });
    messages.clear();
    type(box, QStringLiteral("别的"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("连接中断")});
    RegisterLookup(LookupKind::Supplier, &LookupSupplier);
    choose = true;
    type(box, QStringLiteral("另一家"));
    EXPECT_EQ(pickedIn.last(), QStringLiteral("另一家"));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("SupplierNo")).asString(), QStringLiteral("P1"));
    // the button of the Tag; nothing while browsing (the box is read-only)
    f->bCancel->trigger();
    pickedIn.clear();
    f->findChild<QPushButton *>(QStringLiteral("btSupplier"))->click();
    EXPECT_TRUE(pickedIn.isEmpty());

    // the client's picker: a name matching no client opens it, leaving it
    // empties the client chosen before
    auto *s = new TfrmTestSale(host.get());
    s->Show();
    s->bAdd->trigger();
    auto *client = s->findChild<QLineEdit *>(QStringLiteral("suidbClientName"));
    type(client, QStringLiteral("没有这家"));
    EXPECT_EQ(s->dtsMain->fieldByName(QStringLiteral("ClientNo")).asString(), QStringLiteral("C1"));
    EXPECT_EQ(client->text(), QStringLiteral("客户一"));
    choose = false;
    type(client, QStringLiteral("也没有"));
    EXPECT_EQ(pickedIn.last(), QStringLiteral("也没有"));
    EXPECT_TRUE(s->dtsMain->fieldByName(QStringLiteral("ClientNo")).isNull());
    EXPECT_TRUE(s->dtsMain->fieldByName(QStringLiteral("ClientName")).isNull());
}

TEST_F(LineEntryTest, SettleModeBoxesNeedTheirRightsAndExcludeEachOther)
{
    exec("delete from JBUser where UserNo='002'");
    exec("insert into JBUser (UserNo, UserCode, UserName, Password, StopFlag, SystemFlag) values "
         "('002','zhang','张三','',0,0)");
    loginAs(QStringLiteral("002"), QStringLiteral("zhang"), QStringLiteral("张三"));
    exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('XSOrder', 'XD', 0, 0, 0)");
    auto *s = new TfrmTestSale(host.get());
    s->Show();
    s->bAdd->trigger();
    auto *pay = s->findChild<QCheckBox *>(QStringLiteral("chkSelectPay"));
    auto *both = s->findChild<QCheckBox *>(QStringLiteral("chkSelectPayNStore"));
    pay->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("对不起，你没有权限使用改功能!")});
    EXPECT_FALSE(pay->isChecked());
    EXPECT_EQ(s->dtsMain->fieldByName(QStringLiteral("SettleTypeFlag")).asInteger(), 0);

    loginAs(QStringLiteral("001"), QStringLiteral("system"), QStringLiteral("系统管理员"));
    pay->click();
    EXPECT_TRUE(s->findChild<QWidget *>(QStringLiteral("suidbPreAmount"))->isEnabled());
    s->dtsMain->fieldByName(QStringLiteral("PreAmount")).setValue(50);
    both->click();
    EXPECT_FALSE(pay->isChecked());
    EXPECT_TRUE(both->isChecked());
    EXPECT_FALSE(s->findChild<QWidget *>(QStringLiteral("suidbPreAmount"))->isEnabled());
    EXPECT_TRUE(s->dtsMain->fieldByName(QStringLiteral("PreAmount")).isNull());
    EXPECT_EQ(s->dtsMain->fieldByName(QStringLiteral("SettleTypeFlag")).asInteger(), 3);
    // the stored flag ticks its box when a bill is shown
    exec("insert into XSOrder (OrderNo, ClientNo, SettleTypeFlag, CheckFlag) values ('SX1','C1',1,0)");
    s->bCancel->trigger();
    s->ShowOrder(QStringLiteral("SX1"));
    EXPECT_TRUE(s->findChild<QCheckBox *>(QStringLiteral("chkSelectStore"))->isChecked());
    EXPECT_FALSE(both->isChecked());
}

TEST_F(LineEntryTest, TheExcelImportChecksTheWholeSheetBeforeReplacingTheLines)
{
    QTemporaryDir dir;
    TfrmTestOrder *f = newReceipt();
    setCell(f, 0, "GoodsCode", QStringLiteral("10002"));
    const auto keptLines = [&] { return line(f, 0, "GoodsNo") == QLatin1String("92") && line(f, 1, "GoodsNo").isEmpty(); };
    const QStringList header{QStringLiteral("商品编号"), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("备注")};
    QString chosen;
    FormServices::SetOpenFileAsker([&](QWidget *, const QString &, const QString &) { return chosen; });

    // what is refused, each leaving the lines as they were
    const QString notXls = dir.filePath(QStringLiteral("text.xls")), damaged = dir.filePath(QStringLiteral("damaged.xls"));
    ASSERT_TRUE(sheetbook::save(notXls, qini::toGbk(QStringLiteral("商品编号,数量\n10001,2\n"))));
    QFile good(writeSheet(dir, header, QList<QStringList>(200, {QStringLiteral("10001"), QStringLiteral("2")})));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    QByteArray bytes = good.readAll();
    bytes.replace(bytes.size() / 2, 4096, QByteArray(4096, '\0'));
    ASSERT_TRUE(sheetbook::save(damaged, bytes));
    const struct {
        QString file;
        QString message;
    } refused[] = {
        {notXls, QStringLiteral("导入失败！该文件不是可以读取的Excel文件：读取文件“%1”失败：这是文本文件（如CSV），"
                                "不是Excel 97-2003工作簿(.xls)：只能读取Excel 97-2003工作簿(.xls)").arg(notXls)},
        {damaged, QStringLiteral("导入失败！该文件不是可以读取的Excel文件：读取文件“%1”失败：文件已损坏或不完整").arg(damaged)},
        {writeSheet(dir, {QStringLiteral("编号"), QStringLiteral("数量")}, {{QStringLiteral("10001"), QStringLiteral("2")}}),
         QStringLiteral("导入失败！工作表的第一行没有“商品编号”列。")},
        {writeSheet(dir, header, {{QStringLiteral("10003"), QStringLiteral("三")}, {QString(), QStringLiteral("9")}}),
         QStringLiteral("导入失败，单据没有改变。以下行不能导入：\n第2行“数量”列不是数值：三")},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.message.toStdString());
        messages.clear();
        chosen = r.file;
        f->btAA->click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().startsWith(r.message)) << messages.first().toStdString();
        EXPECT_TRUE(keptLines());
    }

    // a good sheet: the totals row and empty codes skipped, an unknown code
    // added (Yes), another skipped (No)
    chosen = writeSheet(dir, header,
                        {{QStringLiteral("10001"), QStringLiteral("2"), QStringLiteral("11.5"), QStringLiteral("甲")},
                         {QString(), QStringLiteral("9")},
                         {QStringLiteral("NEW1"), QStringLiteral("3"), QStringLiteral("5")},
                         {QStringLiteral("NEW2"), QStringLiteral("1")},
                         {QStringLiteral("10004"), QStringLiteral("1")},
                         {QStringLiteral("合计"), QStringLiteral("7")}});
    setMessageHandler([this](const MessageRequest &r) {
        messages << r.text;
        return r.text.startsWith(QLatin1String("NEW2")) ? MsgResult::No : MsgResult::Yes;
    });
    messages.clear();
    f->btAA->click();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("NEW1不存在，是否需要自动添加？"),
                                     QStringLiteral("NEW2不存在，是否需要自动添加？")}));
    EXPECT_EQ(line(f, 0, "GoodsNo") + QLatin1Char('/') + num(f, 0, "Quantity") + QLatin1Char('/') + num(f, 0, "Price") +
                  QLatin1Char('/') + num(f, 0, "BuyAmount") + QLatin1Char('/') + line(f, 0, "Memo"),
              QStringLiteral("91/2/11.5/23/甲"));
    EXPECT_EQ(line(f, 1, "GoodsCode") + QLatin1Char('/') + num(f, 1, "BuyAmount"), QStringLiteral("NEW1/15"));
    EXPECT_EQ(line(f, 2, "GoodsNo"), QStringLiteral("94")); // a stopped goods item is imported
    EXPECT_TRUE(line(f, 3, "GoodsNo").isEmpty());
    EXPECT_EQ(f->dtsDetail->recordCount(), 30);
    EXPECT_EQ(stored("select count(*) from JBGoods where GoodsCode='NEW1' and GoodsName='NEW1'"), QStringLiteral("1"));

    // only while entering a bill
    f->bCancel->trigger();
    messages.clear();
    f->btAA->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("非编辑状态，不能导入！")});
}

TEST_F(LineEntryTest, TheSheetsPriceIsThePriceBeforeItsDiscount)
{
    // goods 10001 sells at 20; the sheet's price replaces it and its discount
    // (else the line's own, here the client's level 95) applies to that price
    QTemporaryDir dir;
    QString chosen;
    FormServices::SetOpenFileAsker([&](QWidget *, const QString &, const QString &) { return chosen; });
    const struct {
        const char *price, *discount; // nullptr: the sheet has no such column
        int priceType;
        const char *expected; // OrigPrice/DisCount/Price/SaleAmount of 2 pieces
    } cases[] = {
        {"11.5", "100", 0, "11.5/100/11.5/23"},
        {"11.5", "80", 0, "11.5/80/9.2/18.4"},
        {"11.5", nullptr, 0, "11.5/100/11.5/23"},
        {nullptr, "80", 0, "20/80/16/32"},
        {nullptr, nullptr, 0, "20/100/20/40"},
        {"11.5", nullptr, 4, "11.5/95/10.925/21.85"},
        {"11.5", "90", 4, "11.5/90/10.35/20.7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.price ? c.price : "-") << " " << (c.discount ? c.discount : "-") << " "
                                        << c.priceType);
        ProAndFunc::SGetPriceType = c.priceType;
        QStringList header{QStringLiteral("商品编号"), QStringLiteral("数量")};
        QStringList row{QStringLiteral("10001"), QStringLiteral("2")};
        for (const auto &[column, value] : {std::pair{"单价", c.price}, std::pair{"折扣", c.discount}})
            if (value) {
                header << QString::fromUtf8(column);
                row << QLatin1String(value);
            }
        chosen = writeSheet(dir, header, {row});
        auto *s = new TfrmTestSale(host.get());
        s->Show();
        s->bAdd->trigger();
        s->dtsMain->fieldByName(QStringLiteral("ClientNo")).setValue(QStringLiteral("C1"));
        s->btAA->click();
        EXPECT_EQ(num(s, 0, "OrigPrice") + QLatin1Char('/') + num(s, 0, "DisCount") + QLatin1Char('/') +
                      num(s, 0, "Price") + QLatin1Char('/') + num(s, 0, "SaleAmount"),
                  QLatin1String(c.expected));
        s->bCancel->trigger();
        delete s;
    }
}

// A sheet made as a spreadsheet program stores it: quantities, prices and
// codes that are formulas import as the results stored with them; a row with
// an error value in a column the import reads, or a text where a number
// belongs, refuses the import, told with its row, column and reason, and the
// lines stay as they were; without those rows the sheet imports.
TEST_F(LineEntryTest, TheExcelImportReadsFormulasAndRefusesBadRows)
{
    namespace sb = sheetbook;
    const struct {
        QList<sb::Cell> cells; // 商品编号, 数量, 单价, 备注
        const char *left;  // why the row is left out (nullptr: imported)
    } rows[] = {
        {{sb::text(QStringLiteral("10001")), sb::formula(sb::num(10) + sb::num(5) + sb::multiply(), sb::number(50)),
          sb::formula(sb::num(2) + sb::num(1.25) + sb::multiply(), sb::number(2.5)), sb::text(QStringLiteral("甲"))},
         nullptr},
        {{sb::formula(sb::str(QStringLiteral("100")) + sb::str(QStringLiteral("02")) + sb::concat(), sb::text(QStringLiteral("10002"))), sb::number(2), sb::number(3)},
         nullptr},
        {{sb::text(QStringLiteral("10003")), sb::formula(sb::num(1) + sb::num(0) + sb::divide(), sb::error(sb::Div0)), sb::number(1)}, "第4行“数量”列是错误值：#DIV/0!"},
        {{sb::text(QStringLiteral("10004")), sb::number(1), sb::formula(sb::num(12) + sb::str(QStringLiteral("元")) + sb::concat(), sb::text(QStringLiteral("12元")))},
         "第5行“单价”列不是数值：12元"},
        {{sb::error(sb::NA), sb::number(1)}, "第6行“商品编号”列是错误值：#N/A"},
        {{sb::text(QStringLiteral("10007")), sb::boolean(true)}, "第7行“数量”列不是数值：TRUE"},
        {{sb::text(QStringLiteral("10003")), sb::number(1), sb::number(1), sb::formula(sb::num(1) + sb::str(QStringLiteral("x")) + sb::add(), sb::error(sb::Value))},
         "第8行“备注”列是错误值：#VALUE!"},
    };
    sb::Sheet sheet{QStringLiteral("明细"), {{sb::text(QStringLiteral("商品编号")), sb::text(QStringLiteral("数量")), sb::text(QStringLiteral("单价")),
                                          sb::text(QStringLiteral("备注"))}}};
    QStringList left;
    sb::Sheet sound = sheet;
    for (const auto &r : rows) {
        sheet.rows << r.cells;
        if (r.left)
            left << QString::fromUtf8(r.left);
        else
            sound.rows << r.cells;
    }
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("formulas.xls"));
    ASSERT_TRUE(sb::save(file, sb::book({sheet})));
    FormServices::SetOpenFileAsker([&](QWidget *, const QString &, const QString &) { return file; });
    TfrmTestOrder *f = newReceipt();
    setCell(f, 0, "GoodsCode", QStringLiteral("10007"));
    messages.clear();
    f->btAA->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("导入失败，单据没有改变。以下行不能导入：\n") + left.join(QLatin1Char('\n'))});
    EXPECT_EQ(line(f, 0, "GoodsNo") + QLatin1Char('/') + line(f, 1, "GoodsNo"), QStringLiteral("97/"));

    file = dir.filePath(QStringLiteral("sound.xls"));
    ASSERT_TRUE(sb::save(file, sb::book({sound})));
    messages.clear();
    f->btAA->click();
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(line(f, 0, "GoodsNo") + QLatin1Char('/') + num(f, 0, "Quantity") + QLatin1Char('/') + num(f, 0, "Price") +
                  QLatin1Char('/') + num(f, 0, "BuyAmount") + QLatin1Char('/') + line(f, 0, "Memo"),
              QStringLiteral("91/50/2.5/125/甲"));
    EXPECT_EQ(line(f, 1, "GoodsNo") + QLatin1Char('/') + num(f, 1, "Quantity") + QLatin1Char('/') + num(f, 1, "BuyAmount"),
              QStringLiteral("92/2/6"));
    EXPECT_TRUE(line(f, 2, "GoodsNo").isEmpty());
}

// A text holding U+0000, which the server cannot keep (it would cut the text
// there), refuses the import naming the cell and the character; the lines
// stay as they were.
TEST_F(LineEntryTest, TheExcelImportRefusesATextWithU0000)
{
    namespace sb = sheetbook;
    QString memo;
    for (int i = 0; i < 9000; ++i)
        memo += i % 1000 == 999 ? QChar(0) : QChar(0x5907 + i % 7);
    sb::Sheet sheet{QStringLiteral("明细"), {{sb::text(QStringLiteral("商品编号")), sb::text(QStringLiteral("数量")), sb::text(QStringLiteral("备注"))}}};
    sheet.rows << QList<sb::Cell>{sb::text(QStringLiteral("10001")), sb::number(2), sb::text(QStringLiteral("前半") + QChar(0) + QStringLiteral("后半"))}
               << QList<sb::Cell>{sb::text(QStringLiteral("10002")), sb::number(3), sb::text(memo)}
               << QList<sb::Cell>{sb::text(QStringLiteral("10001")), sb::number(4), sb::text(QStringLiteral("好"))};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("zeros.xls"));
    ASSERT_TRUE(sb::save(file, sb::book({sheet})));
    FormServices::SetOpenFileAsker([&](QWidget *, const QString &, const QString &) { return file; });
    TfrmTestOrder *f = newReceipt();
    setCell(f, 0, "GoodsCode", QStringLiteral("10007"));
    messages.clear();
    f->btAA->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("导入失败，单据没有改变。以下行不能导入：\n第2行“备注”列含有数据库不能存放的字符U+0000\n"
                                                   "第3行“备注”列含有数据库不能存放的字符U+0000")});
    EXPECT_EQ(line(f, 0, "GoodsNo") + QLatin1Char('/') + line(f, 1, "GoodsNo"), QStringLiteral("97/"));
}

// A row the lines cannot hold refuses the whole import before anything
// changes, named by its row, column and reason: the typed lines, their state
// and the grid stay as they were, no goods is asked about or added, and the
// next save stores only what was typed. A value the line works out that its
// column cannot hold (an amount), or one no number holds, puts the lines back
// as they were; a stored bill being edited keeps its lines the same way.
TEST_F(LineEntryTest, AnImportRowTheLinesCannotHoldChangesNothing)
{
    namespace sb = sheetbook;
    const auto t = [](const char *s) { return sb::text(QString::fromUtf8(s)); };
    QTemporaryDir dir;
    QString chosen;
    FormServices::SetOpenFileAsker([&](QWidget *, const QString &, const QString &) { return chosen; });
    const QString refused = QStringLiteral("导入失败，单据没有改变。以下行不能导入：\n");
    const struct {
        const char *what;
        QList<QList<sb::Cell>> rows; // 商品编号, 数量, 单价, 折扣
        QString told;                // the message, or how it starts
    } cases[] = {
        {"a price of 1e14 between two sound rows",
         {{t("10002"), sb::number(2), sb::number(3.5)}, {t("10004"), sb::number(1), sb::number(1e14)}, {t("10003"), sb::number(4), sb::number(2)}},
         refused + QStringLiteral("第3行“单价”列的数值100000000000000超出了单据能存的范围（最多10位整数）")},
        {"a price a spreadsheet keeps in 15 digits", {{t("10002"), sb::number(1), sb::number(99999999999999.99)}},
         refused + QStringLiteral("第2行“单价”列的数值100000000000000超出了单据能存的范围（最多10位整数）")},
        {"a price typed as a text of 16 digits", {{t("10002"), sb::number(1), t("99999999999999.99")}},
         refused + QStringLiteral("第2行“单价”列的数值99999999999999.99超出了单据能存的范围（最多10位整数）")},
        {"a quantity of 1e14, and a price no number holds",
         {{t("10002"), sb::number(1e14), sb::number(1)}, {t("10003"), sb::number(1), sb::number(1e30)}},
         refused + QStringLiteral("第2行“数量”列的数值100000000000000超出了单据能存的范围（最多14位整数）\n"
                                  "第3行“单价”列的数值1000000000000000000000000000000超出了单据能存的范围")},
        {"a discount of 1e7", {{t("10002"), sb::number(1), sb::number(1), sb::number(1e7)}},
         refused + QStringLiteral("第2行“折扣”列的数值10000000超出了单据能存的范围（最多6位整数）")},
        {"a new goods whose code is too long", {{sb::text(QString(600, QLatin1Char('X'))), sb::number(1), sb::number(1)}},
         refused + QStringLiteral("第2行“商品编号”列太长（最多500个字），不能作为新商品添加")},
        {"an amount the line works out beyond its column",
         {{t("10002"), sb::number(1), sb::number(1)}, {t("10003"), sb::number(99999999), sb::number(200000000)}},
         refused + QStringLiteral("第3行算出的“")},
        {"an amount beyond what a number holds", {{t("10002"), sb::number(99999999), sb::number(999999999)}},
         refused + QStringLiteral("第2行")},
    };
    const auto book = [&](const QList<QList<sb::Cell>> &rows) {
        sb::Sheet sheet{QStringLiteral("明细"), {{t("商品编号"), t("数量"), t("单价"), t("折扣")}}};
        sheet.rows << rows;
        static int n = 0;
        const QString file = dir.filePath(QStringLiteral("refused%1.xls").arg(++n));
        EXPECT_TRUE(sb::save(file, sb::book({sheet})));
        return file;
    };
    const QString goodsBefore = stored("select count(*) from JBGoods");
    const auto importsNothing = [&](TfrmTestOrder *f) {
        const auto lines = [&] {
            QStringList out;
            for (int r = 0; r < f->dtsDetail->recordCount(); ++r)
                out << line(f, r, "GoodsNo") + QLatin1Char('/') + num(f, r, "Quantity") + QLatin1Char('/') +
                           num(f, r, "Price") + QLatin1Char('/') + line(f, r, "SerialNo");
            return out;
        };
        const QStringList before = lines();
        const qdb::DataSet::State state = f->dtsDetail->state();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            chosen = book(c.rows);
            messages.clear();
            f->btAA->click();
            ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
            if (c.told.endsWith(QStringLiteral("）")) || c.told.endsWith(QStringLiteral("范围")))
                EXPECT_EQ(messages.first(), c.told);
            else
                EXPECT_TRUE(messages.first().startsWith(c.told)) << messages.first().toStdString();
            EXPECT_EQ(lines(), before);
            EXPECT_EQ(f->dtsDetail->state(), state);
            EXPECT_FALSE(f->dtsDetail->controlsDisabled());
            EXPECT_EQ(stored("select count(*) from JBGoods"), goodsBefore);
        }
    };

    // a new bill with a typed line
    TfrmTestOrder *f = newReceipt();
    setCell(f, 0, "GoodsCode", QStringLiteral("10001"));
    setCell(f, 0, "Quantity", 7);
    importsNothing(f);
    testshot::save(f, QStringLiteral("import-refused.png"));
    messages.clear();
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString no = f->dbOrderNo->text();
    const QString typed = QStringLiteral("1:91:7.0000:12.00000000");
    EXPECT_EQ(stored("select string_agg(SerialNo || ':' || GoodsNo || ':' || Quantity || ':' || Price, ' ' order by SerialNo)"
                     " from CKJHCheckDetail where OrderNo=$1", {no}),
              typed);

    // the stored bill edited
    f->bEdit->trigger();
    importsNothing(f);
    messages.clear();
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored("select string_agg(SerialNo || ':' || GoodsNo || ':' || Quantity || ':' || Price, ' ' order by SerialNo)"
                     " from CKJHCheckDetail where OrderNo=$1", {no}),
              typed);
}

TEST_F(LineEntryTest, GoodsCodesTypedAsNumbersAreFoundWhole)
{
    // codes a spreadsheet holds as numbers: 1000000000 is not "1e+09"
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BaseUnit, BRefPrice, StopFlag) values"
         " ('81','1000000000','整数编号','个',3,0), ('82','6900000000000','条码编号','个',4,0)");
    QTemporaryDir dir;
    qxls::XlsBook book;
    book.setHeader({QStringLiteral("商品编号"), QStringLiteral("数量"), QStringLiteral("单价")});
    for (const double code : {1000000000.0, 6900000000000.0}) {
        book.addNumber(code);
        book.addNumber(2);
        book.addNumber(1.25);
        book.nextRow();
    }
    const QString file = dir.filePath(QStringLiteral("numbers.xls"));
    book.save(file);
    FormServices::SetOpenFileAsker([&](QWidget *, const QString &, const QString &) { return file; });
    TfrmTestOrder *f = newReceipt();
    messages.clear();
    f->btAA->click();
    EXPECT_EQ(messages, QStringList()); // no goods to add
    EXPECT_EQ(line(f, 0, "GoodsNo") + QLatin1Char('/') + line(f, 1, "GoodsNo") + QLatin1Char('/') +
                  num(f, 1, "BuyAmount"),
              QStringLiteral("81/82/2.5"));
}

TEST_F(LineEntryTest, TheBarcodeBarAddsUpOnTheGoodsLine)
{
    TfrmTestOrder *f = newReceipt();
    f->N18->trigger();
    EXPECT_FALSE(f->pnlBarcodeInput->isHidden());
    const auto scan = [&](const QString &code, const QString &qty) {
        f->suiEdtBarcodeQty->setText(qty);
        f->suiEdtBarcode->setText(code);
        f->suiEdtBarcodeKeyPress();
    };
    scan(QStringLiteral("6900002"), QStringLiteral("2"));
    scan(QStringLiteral("6900002"), QStringLiteral("3"));
    EXPECT_EQ(line(f, 0, "GoodsNo") + QLatin1Char('/') + num(f, 0, "Quantity"), QStringLiteral("92/5"));
    // a barcode of the big unit: the line counts in boxes
    scan(QStringLiteral("BOX-L1"), QStringLiteral("2"));
    EXPECT_EQ(line(f, 1, "GoodsNo") + QLatin1Char('/') + line(f, 1, "Unit") + QLatin1Char('/') + num(f, 1, "UnitQuantity") +
                  QLatin1Char('/') + num(f, 1, "Quantity"),
              QStringLiteral("91/箱/2/48"));
    // what is refused
    const struct {
        const char *code, *qty, *message;
    } refused[] = {{"", "1", "请输入条形码！"}, {"6900002", "abc", "请输入数量！"}, {"6900004", "1", "没有找到该条形码！"}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.message);
        messages.clear();
        scan(QString::fromUtf8(r.code), QString::fromUtf8(r.qty));
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(r.message)});
    }
    f->bCancel->trigger();
    messages.clear();
    scan(QStringLiteral("6900002"), QStringLiteral("1"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("单据不是在编辑状态，不能输入货品！")});
}

// Goods scanned one after the other each take the next blank line, also when
// the only blank line left is the last one (the bar then adds a line).
TEST_F(LineEntryTest, EveryScannedGoodsTakesALineOfItsOwnInOrder)
{
    exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, BarCode, BaseUnit, BRefPrice, CostPrice, StopFlag) "
         "select 'S' || n, 'SC' || n, '扫描' || n, 'SCAN' || n, '个', 1, 1, 0 from generate_series(1, 100) n");
    for (const int count : {30, 100}) {
        SCOPED_TRACE(count);
        TfrmTestOrder *f = newReceipt();
        f->N18->trigger();
        for (int n = 1; n <= count; ++n) {
            f->suiEdtBarcodeQty->setText(QStringLiteral("1"));
            f->suiEdtBarcode->setText(QStringLiteral("SCAN") + QString::number(n));
            f->suiEdtBarcodeKeyPress();
        }
        QStringList scanned, expected;
        for (int r = 0; r < f->dtsDetail->recordCount(); ++r)
            if (const QString g = line(f, r, "GoodsNo"); !g.isEmpty())
                scanned << g;
        for (int n = 1; n <= count; ++n)
            expected << QStringLiteral("S") + QString::number(n);
        EXPECT_EQ(scanned, expected);
        f->bCancel->trigger();
        delete f;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(LineEntryTest, WholeBillDiscountAndFindingGoods)
{
    TfrmTestOrder *f = newReceipt();
    setCell(f, 0, "GoodsCode", QStringLiteral("10001"));
    setCell(f, 1, "GoodsCode", QStringLiteral("10007"));
    setCell(f, 3, "GoodsCode", QStringLiteral("10003")); // after a line without goods
    QString answer;
    FormServices::SetTextAsker([&](QWidget *, const QString &, const QString &, QString &text) {
        text = answer;
        return true;
    });
    answer = QStringLiteral("abc");
    f->NAllDiscount->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("请输入数值！")});
    EXPECT_EQ(num(f, 0, "DisCount"), QStringLiteral("100"));
    answer = QStringLiteral("85");
    f->NAllDiscount->trigger();
    EXPECT_EQ(num(f, 0, "DisCount") + QLatin1Char('/') + num(f, 0, "Price"), QStringLiteral("85/10.2"));
    EXPECT_EQ(num(f, 1, "DisCount") + QLatin1Char('/') + num(f, 1, "Price"), QStringLiteral("85/1.7"));
    EXPECT_EQ(num(f, 3, "DisCount"), QStringLiteral("100"));
    // "查找商品": the exact code, else the exact name
    answer = QStringLiteral("十字刀");
    f->NQGoods->trigger();
    EXPECT_EQ(f->dtsDetail->recNo(), 1);
    answer = QStringLiteral("10003");
    f->NQGoods->trigger();
    EXPECT_EQ(f->dtsDetail->recNo(), 3);
    FormServices::SetTextAsker(nullptr);
}

TEST_F(LineEntryTest, SettlingAtOnceKeepsThePaidAmounts)
{
    TfrmTestOrder *f = newReceipt();
    setCell(f, 0, "GoodsCode", QStringLiteral("10002"));
    setCell(f, 0, "Amount", 500);
    f->dtsMain->fieldByName(QStringLiteral("OrderPreAmt")).setValue(200);
    auto *collate = f->findChild<QCheckBox *>(QStringLiteral("chkCollateMoney"));
    ASSERT_TRUE(collate->isEnabled());
    collate->click();
    qdb::DataSet &h = *f->dtsMain;
    const auto amounts = [&] {
        QStringList out;
        for (const char *n : {"PatchAmount", "ThisAdjAmount", "ThisPayAmount", "CollateType"})
            out << h.fieldByName(QLatin1String(n)).asDecimal().toPlainString();
        return out.join(QLatin1Char('/'));
    };
    EXPECT_EQ(amounts(), QStringLiteral("300/0/500/1")); // paid now + written off + the prepayment
    h.fieldByName(QStringLiteral("ThisAdjAmount")).setValue(5);
    EXPECT_EQ(amounts(), QStringLiteral("300/5/505/1"));
    collate->click();
    EXPECT_EQ(amounts(), QStringLiteral("0/0/0/0"));
    EXPECT_TRUE(h.fieldByName(QStringLiteral("RePayType")).isNull());
}

TEST_F(LineEntryTest, ATemplatesSortOrdersThePrintedLines)
{
    bill("SO", {{"G3", 1, 10}, {"G1", 1, 10}, {"G2", 1, 10}});
    ProAndFunc::DrillOrderNo = QStringLiteral("SO");
    TfrmTestOrder *f = open();
    // a printer as the report engine reads the form's line source
    QStringList printed;
    TfrmRoot::setTemplatePrinter([&](TfrmRoot &form, int) {
        qreport::Report r;
        r.variables.insert(QStringLiteral("StortStr"), QStringLiteral("'GoodsNo'"));
        form.frDBDataSet1->onOpen(r);
        qdb::DataSet *lines = form.frDBDataSet1->dataSet();
        for (lines->first(); !lines->eof(); lines->next())
            printed << lines->fieldByName(QStringLiteral("GoodsNo")).asString();
        form.frDBDataSet1->onClose(r);
    });
    auto *item = new QAction(f);
    item->setObjectName(QStringLiteral("Pm1"));
    f->PrintMenuClick(item);
    TfrmRoot::setTemplatePrinter(nullptr);
    EXPECT_EQ(printed, (QStringList{"G1", "G2", "G3"}));
    EXPECT_EQ(lineValues(*f->dtsDetail, "GoodsNo").mid(0, 3), (QStringList{"G3", "G1", "G2"}));
}

} // namespace
