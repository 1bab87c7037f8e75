/*
 * Prepares stock tests with scripted answers to the stock-taking dialogs and with goods bills
 * written straight to the tables. The answer functions only store a handler under a form name, so
 * they must be called before the action that opens the dialog; a later call for the same form
 * replaces the earlier answer.
 */
#include "tests/documents/stock/StockFixture.h"

#include "documents/stock/CheckDialogs.h"

#include <QPlainTextEdit>
#include <QRadioButton>

void StockTest::answerMethod(int choice)
{
    // Captures choice by value, since the handler runs after this call has returned.
    handlers[QStringLiteral("frmCheckMethod")] = [choice](TfrmRoot &form) {
        auto &d = dynamic_cast<TfrmCheckMethod &>(form);
        if (choice < 0) {
            d.suiButton2->click();
            return;
        }
        (choice == 1 ? d.rbWhole : d.rbPart)->setChecked(true);
        d.suiButton1->click();
    };
}

void StockTest::answerRepeat(int choice)
{
    handlers[QStringLiteral("frmCKCheckOptions")] = [choice](TfrmRoot &form) {
        auto &d = dynamic_cast<TfrmCKCheckOptions &>(form);
        if (choice < 0) {
            d.suiButton2->click();
            return;
        }
        (choice == 1 ? d.rbReplace : d.rbAdd)->setChecked(true);
        d.suiButton1->click();
    };
}

void StockTest::answerLists(bool ok)
{
    handlers[QStringLiteral("frmAllCheckMsg")] = [this, ok](TfrmRoot &form) {
        auto &d = dynamic_cast<TfrmAllCheckMsg &>(form);
        // Replaced at each showing. isVisibleTo judges the label relative to the dialog, whether
        // or not the dialog itself is on screen.
        listed = {d.lblStoreName->text(), d.suiMemo1->toPlainText(), d.suiMemo2->toPlainText(),
                  d.Label3->isVisibleTo(&d) ? QStringLiteral("confirm") : QStringLiteral("list")};
        picture(&d, listed.value(3) == QLatin1String("confirm") ? "whole-count-confirm" : "whole-count-lists");
        (ok ? d.suiButton1 : d.suiButton2)->click();
    };
}

void stockfix::goodsBill(const char *table, const char *no, fixture::Row header, const std::vector<GoodsLine> &lines)
{
    qdb::Connection &c = testdb::conn();
    const QString detail = QLatin1String(table) + QStringLiteral("Detail");
    int serial = 0;
    // $4 fills both Quantity and UnitQuantity because UnitRate is 1; {"G1", 10, 20} stores
    // CKAmount 200.
    for (const GoodsLine &l : lines)
        c.execute(QStringLiteral("insert into %1 (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount, Unit, UnitRate, "
                                 "UnitQuantity) values ($1,$2,$3,$4,$5,$6,'个',1,$4)")
                      .arg(detail),
                  {QLatin1String(no), ++serial, QLatin1String(l.goods), l.qty, l.cost, l.qty * l.cost});
    fixture::insert(c, table, header);
    // Finds the row by OrderNo, so header must carry the same number as no. A CheckFlag given in
    // header ends up 0; tests mark a bill audited afterwards.
    c.execute(QStringLiteral("update %1 set OrderNo=$1, OrderDate=now(), CheckFlag=0, CheckMan='', Operator='张三' "
                             "where OrderNo=$1")
                  .arg(QLatin1String(table)),
              {QLatin1String(no)});
}
