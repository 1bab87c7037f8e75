#pragma once
// Bank deposits and withdrawals (银行存取款): each line moves its amount out of
// one settlement account (OutRePayType) into another (InRePayType); a line
// counts only with both named (a half-filled line is neither stored nor
// posted). The header's Amount is the lines' total, shown read-only. The
// audit moves every line, the un-audit moves them back, the red copy moves its
// negative lines as the audit; all accounts are locked first, in one go.
#include "documents/stock/StockBill.h"

extern const doc::DocDef kCWBank;

class TfrmCWBank : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmCWBank(QWidget *parent = nullptr);
    void SetsuiToolar(int intType) override;

protected:
    void dtsMainAfterOpen() override;

private:
    void fixAmount();
};
