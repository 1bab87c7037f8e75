#pragma once
// TfrmTradeExpense: the expense bill of either side, money lines of expense
// items (ExpenseNo) for one party, of a type (ExpenseType):
//  - "我方垫付" the firm advanced the money for the party,
//  - "对方垫付" the party advanced it for the firm,
//  - "自营费用" the firm's own cost (any other text counts as this one):
//    nothing is posted.
// Not settled, the audit moves the party's balance (TradeSide::expenseParty);
// settled at once ("结款"), it writes an audited payment (collection) of the
// amount settling the bill, moves the account and marks the bill paid.
// The un-audit takes it all back; it is refused for an unsettled bill a
// payment has settled, and for a settled one whose generated payment was
// reversed on its own or whose bill another payment settles. The red
// reversal posts the red copy's negative amount the same way, or, when the
// generated payment was reversed on its own, moves the balance only.
#include "documents/framework/RootOrderBill.h"
#include "documents/trade/TradeSide.h"

class TfrmTradeExpense : public TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmTradeExpense(const doc::DocDef &def, const trade::TradeSide &side, QWidget *parent = nullptr);

    // 1 "我方垫付", -1 "对方垫付", 0 "自营费用" and any other text.
    static int ExpenseDirection(const QString &type);
    // A payment has settled or written off part of the bill.
    bool IsSettled(const QString &OrderNo);

    void bAddExecute() override;
    void BindCalcEvents() override {}

protected:
    void dtsMainAfterOpen() override;
    void CheckAction(doc::ActionContext &ctx) override;
    void PostAction(doc::ActionContext &ctx) override;

private:
    // The memo of the settlement it generates (d: who advanced the money).
    QString memo(doc::ActionContext &ctx, int d) const;
    const trade::TradeSide &m_side;
};
