#pragma once
// The purchase receipt (采购入库单) and the return to the supplier: goods from
// one supplier into one store, or back to the supplier (TradeBill.h). Buy
// prices are masked for operators without "BPriceView".
#include "documents/trade/TradeBill.h"

extern const doc::DocDef kCKJHOrder;

class TfrmCKJHOrder : public TfrmTradeBill {
    Q_OBJECT
public:
    explicit TfrmCKJHOrder(QWidget *parent = nullptr);

protected:
    void dtsDetailAfterOpen() override;
};
