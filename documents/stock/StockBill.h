#pragma once
// TfrmStockBill: the stock and cash documents share little beyond the
// document bases: their bill's printed name, and the cost columns of their
// lines (CKPrice, CKAmount), shown as "******" to operators without the right
// "CostPriceView" each time the lines are opened (the footer and the printout
// follow the mask). The rules a family of them shares are data (StockRules.h).
#include "documents/framework/RootOrderBill.h"

class TfrmStockBill : public TfrmRootOrderBill {
    Q_OBJECT
public:
    // title: the bill's name as its header shows it ("仓  库 调 拨 单").
    TfrmStockBill(const doc::DocDef &def, const QString &title, QWidget *parent = nullptr);

protected:
    void dtsDetailAfterOpen() override;
};
