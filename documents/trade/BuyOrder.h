#pragma once
// The purchase order (进货订单): what the firm orders from one supplier. Of the
// settle modes only "预付" is offered; orders stored with "清货" or "货款结清"
// are audited, un-audited and reversed by the rules of their mode
// (TradeOrder.h). Buy prices are masked for operators without "BPriceView".
#include "documents/trade/TradeOrder.h"

extern const doc::DocDef kBuyOrder;

class TfrmBuyOrder : public TfrmTradeOrder {
    Q_OBJECT
public:
    explicit TfrmBuyOrder(QWidget *parent = nullptr);

protected:
    void dtsDetailAfterOpen() override;
};
