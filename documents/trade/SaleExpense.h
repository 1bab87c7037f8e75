#pragma once
// The sales expense (销售费用单): costs of a sale advanced by the client
// ("对方垫付", lowering what it owes), by the firm for the client ("我方垫付",
// raising it) or the firm's own ("自营费用"); settled at once by a collection.
// The rules are the expense bill's of TradeExpense.h.
#include "documents/trade/TradeExpense.h"

extern const doc::DocDef kSaleExpense;

class TfrmXSExpense : public TfrmTradeExpense {
    Q_OBJECT
public:
    explicit TfrmXSExpense(QWidget *parent = nullptr);
};
