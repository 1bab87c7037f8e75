#pragma once
// The purchase return order (进货退回单): goods the firm sends back to one
// supplier, usually against an order it received them on (ReturnOrderNo,
// filled through the "订单号" button). Its settle modes "清货", "预付" and
// "货款结清" are all offered; what each generates and posts is the trade
// order's (TradeOrder.h) in the return direction.
#include "documents/trade/TradeOrder.h"

extern const doc::DocDef kBuyReturnOrder;

class TfrmBuyReturnOrder : public TfrmTradeOrder {
    Q_OBJECT
public:
    explicit TfrmBuyReturnOrder(QWidget *parent = nullptr);
};
