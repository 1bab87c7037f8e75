/*
 * Sets the title in the header label and masks the cost columns after the base has finished
 * opening the lines.
 */
#include "documents/stock/StockBill.h"

#include "documents/framework/RootSelectOrder.h"

#include <QLabel>

TfrmStockBill::TfrmStockBill(const doc::DocDef &def, const QString &title, QWidget *parent)
    : TfrmRootOrderBill(def, parent)
{
    Label11->setText(title);
}

void TfrmStockBill::dtsDetailAfterOpen()
{
    TfrmRootOrderBill::dtsDetailAfterOpen();
    MaskCostPriceLines(*dtsDetail);
}
