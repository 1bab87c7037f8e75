#pragma once
// Tests of the document bases through the fixture document's window.
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "tests/documents/framework/Bills.h"
#include "tests/documents/framework/DocFixture.h"
#include "tests/documents/framework/FixtureOrder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

class DocumentTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        InstallTestOrderTexts();
        exec("delete from XTUserLog");
        exec("delete from JBBill where BillName='CKJHCheck'");
        exec("insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('CKJHCheck', 'RK', 0, 0, 0)");
        exec("update JBSupplier set SupplierCode='P1', SupplierName='供应商一' where SupplierNo='P1'");
        exec("update JBStore set StoreCode=StoreNo");
        exec("update JBAccountDetail set AccSubjectCode='A1', AccSubjectName='现金一' where AccSubjectNo='A1'");
        exec("update JBGoods set GoodsCode=GoodsNo, BaseUnit='个'");
        ProAndFunc::GetBillType = 1;
        ProAndFunc::OrderNoLength = 4;
        ProAndFunc::OrgDptNo = QStringLiteral("1001");
        ProAndFunc::DrillOrderNo.clear();
    }
    void TearDown() override
    {
        for (QWidget *w : host->findChildren<TfrmRootOrder *>())
            delete w;
        DocTest::TearDown();
    }
    // The fixture document as the menu opens it.
    TfrmTestOrder *open(const doc::DocDef &def = kTestOrder)
    {
        auto *f = new TfrmTestOrder(host.get(), def);
        f->Show();
        return f;
    }
    // A stored receipt of the fixture's tables (unaudited unless told).
    static void bill(const char *no, const std::vector<fixture::Line> &lines, int checkFlag = 0)
    {
        fixture::tradeBill(db(), "CKJHCheck", no, 1, lines, checkFlag);
    }
    static QStringList lineValues(qdb::DataSet &ds, const char *field)
    {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, ds.fieldIndex(QLatin1String(field))).toString();
        return out;
    }
    // Types a value into a line's cell as the grid does.
    static void setCell(TfrmRootOrder *f, int row, const char *field, const QVariant &v)
    {
        qui::TDBGrid *g = f->dbgDetail;
        const QModelIndex ix = g->model()->index(row, g->columnByField(QLatin1String(field)));
        ASSERT_TRUE(ix.isValid()) << field;
        ASSERT_TRUE(g->model()->setData(ix, v)) << field;
    }
    static QString stored(const QString &sql, const QVariantList &params = {}) { return text(sql, params); }
    // Types into a box as a keyboard or an input method delivers it (the whole
    // text at once) and presses Enter.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &key);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
    }
};
