// A goods receipt entered, saved, audited, un-audited, red-reversed, found
// again and printed through the fixture document's window, as an operator
// does it: the supplier by its pinyin initials, the store through its picker,
// lines by code, by pinyin initials and through the goods picker, a unit
// changed in the unit dialog. The books are checked in the database after
// each posting.
//
// With QUENDO_SHOT_DIR set, the windows are saved there as pictures.
#include "documents/framework/RootSelectOrder.h"
#include "documents/framework/SelectUnit.h"
#include "platform/report/Engine.h"
#include "shell/forms/RootSelect.h"
#include "tests/documents/framework/DocumentFixture.h"

#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QPushButton>

namespace {

class WalkthroughTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        exec("insert into JBGoods (GoodsNo, GoodsCode, GoodsName, PinyinCode, BarCode, BaseUnit, SmallUnit, SmallUnitQty,"
             " BRefPrice, CostPrice, StopFlag) values"
             " ('91','10001','螺丝刀','lsd','6900001','个','盒',6,12,10,0),"
             " ('92','10002','扳手','bs','6900002','个',null,null,30,25,0),"
             " ('93','10003','钳子','qz','6900003','个',null,null,8,6,0)");
        exec("update JBSupplier set SupplierCode='0001', SupplierName='东方五金', PinyinCode='dfwj', StopFlag=0 "
             "where SupplierNo='P1'");
        exec("update JBStore set StoreCode='001', StoreName='总仓', StopFlag=0 where StoreNo='S1'");
        ProAndFunc::PinyinFlag = 2;
        host->resize(1180, 680);
        actInDialogsByName();
    }
    void TearDown() override
    {
        ProAndFunc::PinyinFlag = 0;
        DocumentTest::TearDown();
    }
    static void shot(QWidget *w, const char *name)
    {
        const QString dir = qEnvironmentVariable("QUENDO_SHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QApplication::processEvents();
        w->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    static QString books()
    {
        return text("select (select coalesce(sum(Quantity),0)::numeric(18,4) from CKCurrStore where StoreNo='S1' and GoodsNo='91') || '/' ||"
                    " (select coalesce(sum(Quantity),0)::numeric(18,4) from CKCurrStore where StoreNo='S1' and GoodsNo='92') || '/' ||"
                    " (select NeedPay from JBSupplier where SupplierNo='P1')");
    }
};

TEST_F(WalkthroughTest, AReceiptFromEntryToRedReversal)
{
    TfrmTestOrder *f = open();
    f->bAdd->trigger();
    const QString no = f->dbOrderNo->text();

    // the supplier by its pinyin initials, the store through its picker
    type(f->findChild<QLineEdit *>(QStringLiteral("suidbSupplierName")), QStringLiteral("dfwj"));
    EXPECT_EQ(f->dtsMain->fieldByName(QStringLiteral("SupplierNo")).asString(), QStringLiteral("P1"));
    handlers[QStringLiteral("frmSelectStore")] = [](TfrmRoot &form) {
        auto &p = dynamic_cast<TfrmSelect &>(form);
        p.OpenSelect(QString());
        if (p.dtsSelect->locate(QStringLiteral("StoreNo"), QStringLiteral("S1")))
            p.suibtSelect->click();
    };
    f->findChild<QPushButton *>(QStringLiteral("btStore"))->click();
    EXPECT_EQ(f->findChild<QLineEdit *>(QStringLiteral("suidbStoreName"))->text(), QStringLiteral("总仓"));

    // lines by code, by pinyin initials and through the goods picker
    setCell(f, 0, "GoodsCode", QStringLiteral("10001"));
    setCell(f, 0, "Quantity", 12);
    setCell(f, 1, "GoodsCode", QStringLiteral("bs"));
    setCell(f, 1, "Quantity", 2);
    handlers[QStringLiteral("frmSelectGoods")] = [](TfrmRoot &form) {
        auto &p = dynamic_cast<TfrmSelect &>(form);
        const int key = p.dtsSelect->fieldIndex(QStringLiteral("GoodsNo"));
        p.dbgSelect->selectionModel()->clearSelection();
        for (int r = 0; r < p.dtsSelect->recordCount(); ++r)
            if (p.dtsSelect->valueAt(r, key).toString() == QLatin1String("93"))
                p.dbgSelect->selectionModel()->select(p.dbgSelect->model()->index(r, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        p.suibtSelect->click();
    };
    setCell(f, 2, "GoodsCode", QStringLiteral("钳"));
    setCell(f, 2, "Quantity", 5);
    EXPECT_EQ(lineValues(*f->dtsDetail, "GoodsName").mid(0, 3),
              (QStringList{QStringLiteral("螺丝刀"), QStringLiteral("扳手"), QStringLiteral("钳子")}));

    // the first line counted in boxes of 6: 12 pieces are 2 boxes
    handlers[QStringLiteral("frmSelectUnit")] = [](TfrmRoot &form) {
        auto &d = dynamic_cast<TfrmSelectUnit &>(form);
        if (d.dtsSelectUnit->locate(QStringLiteral("UnitName"), QStringLiteral("盒")))
            d.dbgSelectUnitDblClick();
    };
    f->dtsDetail->setRecNo(0);
    f->UnitButtonClick();
    EXPECT_EQ(lineValues(*f->dtsDetail, "UnitQuantity").first(), QStringLiteral("2.0000"));
    EXPECT_EQ(lineValues(*f->dtsDetail, "Quantity").first(), QStringLiteral("12.0000"));
    shot(host.get(), "doc_entered");

    // saved: three lines, the total 12×12 + 2×30 + 5×8
    f->bSave->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f->dbOrderNo->text(), no);
    EXPECT_EQ(stored("select count(*) || '/' || sum(Quantity) from CKJHCheckDetail where OrderNo=$1", {no}),
              QStringLiteral("3/19.0000"));
    EXPECT_EQ(stored("select Amount from CKJHCheck where OrderNo=$1", {no}), QStringLiteral("244.00"));
    const QString before = books();

    // audited: stock in, payable up; un-audited: both back
    f->bCheck->trigger();
    EXPECT_EQ(books(), QStringLiteral("12.0000/2.0000/344.00"));
    shot(host.get(), "doc_audited");
    f->bUnCheck->trigger();
    EXPECT_EQ(books(), before);
    // audited again and red-reversed: the red bill is shown, the books net to nothing
    f->bCheck->trigger();
    f->bRed->trigger();
    ASSERT_EQ(messages, QStringList{QStringLiteral("冲红后红单将保存，确认要冲红该单吗？")});
    EXPECT_NE(f->dbOrderNo->text(), no);
    EXPECT_FALSE(f->imgRed->isHidden());
    EXPECT_EQ(books(), QStringLiteral("0.0000/0.0000/100.00"));
    shot(host.get(), "doc_red");

    // found again through the document's finder
    handlers[QStringLiteral("frmSelectCKJHOrder")] = [&](TfrmRoot &form) {
        auto &finder = dynamic_cast<TfrmRootSelectOrder &>(form);
        finder.resize(900, 520);
        finder.suicmbStatus->setCurrentIndex(2); // 全部
        finder.btQuery->click();
        EXPECT_EQ(finder.dtsMain->recordCount(), 2);
        finder.dtsMain->locate(QStringLiteral("OrderNo"), no);
        // the line of two boxes: its base quantity beside the base unit, the boxes in the mixed unit
        const auto shown = [&](const char *field) {
            qui::TDBGrid *g = finder.dbgDetail;
            const int c = g->columnByField(QLatin1String(field));
            return c < 0 || g->isColumnHidden(c) ? QString() : g->model()->index(0, c).data().toString();
        };
        EXPECT_EQ(QStringList({shown("Unit"), shown("BaseUnit"), shown("Quantity"), shown("Price"), shown("MixUnit")}),
                  QStringList({QString(), QStringLiteral("个"), QStringLiteral("12"), QStringLiteral("12"),
                               QStringLiteral("2盒")}));
        shot(&finder, "finder");
        finder.btSelect->click();
    };
    f->bQuery->trigger();
    EXPECT_EQ(f->dbOrderNo->text(), no);
    EXPECT_FALSE(f->imgHasRed->isHidden());

    // printed: the three lines, the blank ones only on screen
    QStringList printed;
    TfrmRoot::setTemplatePrinter([&](TfrmRoot &form, int) {
        qdb::DataSet *lines = form.frDBDataSet1->dataSet();
        for (lines->first(); !lines->eof(); lines->next())
            printed << lines->fieldByName(QStringLiteral("GoodsCode")).asString();
    });
    auto *item = new QAction(f);
    item->setObjectName(QStringLiteral("Pm1"));
    f->PrintMenuClick(item);
    TfrmRoot::setTemplatePrinter(nullptr);
    EXPECT_EQ(printed, (QStringList{"10001", "10002", "10003"}));
    EXPECT_EQ(f->dtsDetail->recordCount(), 30);
    // new, audit, un-audit, audit, red reversal
    EXPECT_EQ(logTexts(QStringLiteral("%[测试入库单%")).size(), 5);
}

} // namespace
