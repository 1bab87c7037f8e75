#pragma once
// The loss bill (报损单): goods written off in one store. Its audit issues the
// lines and adds them to the store's loss totals (CKCurrStore.LoseQty, a row
// made where the store has none); the un-audit gives both back; the red copy
// posts its negative lines and adds them to the totals, which takes the loss
// back.
#include "documents/stock/StockBill.h"

extern const doc::DocDef kCKLose;

class TfrmCKLose : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKLose(QWidget *parent = nullptr);
};
