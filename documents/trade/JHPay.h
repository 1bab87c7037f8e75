#pragma once
// The supplier payment (进货付款单): money paid to one supplier against its
// open receipts and purchase expenses, as a prepayment, set off against the
// prepayment, the payable turned into a prepayment, or without bills. The
// rules are the payment's of TradePay.h; its chooser is "frmSelectPayDetail"
// ("付款选择进货单").
#include "documents/trade/TradePay.h"

extern const doc::DocDef kJHPay;

class TfrmJHPay : public TfrmTradePay {
    Q_OBJECT
public:
    explicit TfrmJHPay(QWidget *parent = nullptr);
};
