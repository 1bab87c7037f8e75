#pragma once
// The client collection (销售收款单): money from a client against its open
// deliveries and sales expenses, as a prepayment, set off against the
// prepayment, the receivable turned into a prepayment, or without bills.
// The rules are the payment's of TradePay.h; its chooser is
// "frmSelectReciveDetail" ("收款选择销售单").
#include "documents/trade/TradePay.h"

extern const doc::DocDef kSalePay;

class TfrmXSPay : public TfrmTradePay {
    Q_OBJECT
public:
    explicit TfrmXSPay(QWidget *parent = nullptr);
};
