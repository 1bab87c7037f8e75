#pragma once
// The purchase expense (进货费用单): costs of a purchase advanced by the
// supplier ("对方垫付", raising what the firm owes it), by the firm for the
// supplier ("我方垫付", lowering it) or the firm's own ("自营费用"); settled at
// once by a payment. The rules are the expense bill's of TradeExpense.h.
#include "documents/trade/TradeExpense.h"

extern const doc::DocDef kJHExpense;

class TfrmJHExpense : public TfrmTradeExpense {
    Q_OBJECT
public:
    explicit TfrmJHExpense(QWidget *parent = nullptr);
};
