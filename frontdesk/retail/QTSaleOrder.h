#pragma once
// "前台零售单": the shops' receipts, one at a time with their lines, found
// through "选择前台零售单", printed and exported. Browse-only: a receipt is
// written by the front desk; the back office may only delete one the day
// close has not taken ("该单已日结，不允许删除！"), read under the receipt's row
// lock in the delete's transaction, so a delete that meets a running close
// waits for it and is then refused.
#include "documents/framework/RootOrder.h"

extern const doc::DocDef kQTSaleOrder;

class TfrmQTSaleOrder : public TfrmRootOrder {
    Q_OBJECT
public:
    explicit TfrmQTSaleOrder(QWidget *parent = nullptr);

    // "删  除": a closed receipt refused before the question.
    void bDeleteOrderExecute();
    void DeleteOrderData(const QString &OrderNo, int Flag) override;
    void SetsuiToolar(int intType) override;
};
