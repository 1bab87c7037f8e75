#pragma once
// The sales return order (销售退回单): goods a client sends back against a
// sales order ("订单号", bt: filled with what was delivered and not yet
// returned), settled by its mode like the order, every posting the other way
// (TradeOrder.h). All three settle boxes are offered; no below-cost test.
#include "documents/trade/TradeOrder.h"

extern const doc::DocDef kSaleReturnOrder;

class TfrmSaleReturnOrder : public TfrmTradeOrder {
    Q_OBJECT
public:
    explicit TfrmSaleReturnOrder(QWidget *parent = nullptr);
};
