#pragma once
// The stock transfer (仓库调拨单): goods out of one store (OutStoreNo, preset
// from the workstation's default store) into another (InStoreNo), at
// unchanged cost. A line's Price is the goods' reference sale price and its
// CKPrice the cost price when it was entered; its amounts are the quantity
// times them, never solved back. The audit posts the out leg, then the in leg;
// the un-audit takes both back; the red copy's negative lines leave the
// in-store and return to the out-store, and a shortfall is worded as the
// transfer words it ("…可能使库存变为负数！，该商品当前库存为…").
#include "documents/stock/StockBill.h"

extern const doc::DocDef kCKMove;

class TfrmCKMove : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCKMove(QWidget *parent = nullptr);
};
