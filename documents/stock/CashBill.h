#pragma once
// The other expense (其他费用单) and the other income (其他收入单): money lines of
// expense or income items paid out of or taken into the settlement account of
// the header (the workstation's default account on a new bill). The audit moves
// the account by the bill's amount, the un-audit moves it back, the red copy
// moves it by its negative amount. No goods: no line recalculation, no barcode
// entry.
#include "documents/stock/StockBill.h"

extern const doc::DocDef kCWExpense;
extern const doc::DocDef kCWIncome;

class TfrmCashBill : public TfrmStockBill {
    Q_OBJECT
public:
    TfrmCashBill(const doc::DocDef &def, const QString &title, QWidget *parent = nullptr);
};

class TfrmCWExpense : public TfrmCashBill {
    Q_OBJECT
public:
    explicit TfrmCWExpense(QWidget *parent = nullptr);
};

class TfrmCWIncome : public TfrmCashBill {
    Q_OBJECT
public:
    explicit TfrmCWIncome(QWidget *parent = nullptr);
};
