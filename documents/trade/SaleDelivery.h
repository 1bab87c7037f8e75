#pragma once
// The sales delivery (销售出库单) and the return from a client (type 销售退回):
// goods out of the store and onto the client's receivable, or back. Filled
// from a sales order or a sales return order, settled at once ("结款") by the
// collection the pay procedure writes; the client's figures beside the header
// (ClientFigures.h). The rules are the goods bill's of TradeBill.h. Its print
// path is the document base's and needs no event loop of the window.
#include "documents/trade/TradeBill.h"

extern const doc::DocDef kSaleDelivery;

class TfrmCKXSOrder : public TfrmTradeBill {
    Q_OBJECT
public:
    explicit TfrmCKXSOrder(QWidget *parent = nullptr);
};
