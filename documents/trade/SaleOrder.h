#pragma once
// The sales order (销售订单): what a client orders, with its prepayment. Of the
// settle modes only "预收" is offered; orders stored with "清货" or "货款结清"
// are audited, un-audited and reversed by the rules of their mode
// (TradeOrder.h). The client's figures stand beside the header
// (ClientFigures.h); with UnderCostSale an audit refuses a line sold below
// its cost.
#include "documents/trade/TradeOrder.h"

extern const doc::DocDef kSaleOrder;

class TfrmSaleOrder : public TfrmTradeOrder {
    Q_OBJECT
public:
    explicit TfrmSaleOrder(QWidget *parent = nullptr);
};
