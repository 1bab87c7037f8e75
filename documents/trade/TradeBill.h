#pragma once
// TfrmTradeBill: the goods bill of either side, the purchase receipt or the
// sales delivery, of two types (InOutTypeNo): 1 goods from (to) the partner,
// 2 goods back (the return to the supplier, the return from the client). The
// type is chosen in the type box while the bill is entered and fixed by the
// save. A new bill may be filled from an audited order (type 1) or return
// order (type 2) through the source button; the order's prepayment goes to the
// first bill made from it only. Ticking "结款" settles the bill at once: its
// audit generates the settling payment (docs/posting.md, "Settled at once").
//
// The audit and un-audit post through the side's procedures (the rows of
// BillPostings); the procedures write the audit marks and the settling
// payment. The un-audit is refused while a payment line other than the bill's
// own settlement names it, and for a bill an order or return order generated.
// The red reversal posts the red lines, the source progress and the money: the
// red settlement carries the negated figures of the stored settlement payment
// (paid, written off) and the partner's balances take the rest, so that audit
// and red reversal net to zero whatever was paid, written off or taken from
// the order's prepayment; when that payment was reversed on its own, only the
// balances move.
#include "documents/framework/RootOrderBill.h"
#include "documents/trade/TradeSide.h"

class QComboBox;

namespace trade {
// The audit and un-audit rows of a goods bill of the side, by its type.
std::vector<doc::PostRow> BillPostings(const TradeSide &side);
// The red copy of a goods bill: amounts, paid amounts and line quantities negated.
doc::RedCopy BillRedCopy(const TradeSide &side);
} // namespace trade

class TfrmTradeBill : public TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmTradeBill(const doc::DocDef &def, const trade::TradeSide &side, QWidget *parent = nullptr);

    const trade::TradeSide &side() const { return m_side; }

    // The type box: "进货收货"/"销售出货" (1), "进货退回"/"销售退回" (2); set up
    // by the document once its layout is in place.
    QComboBox *suiCmbInStoreType = nullptr;
    void setUpTypeBox(QComboBox *box);

    // The source button: a new bill only, a type first; the order (return
    // order) finder on audited, unfinished, unstopped bills of the header's
    // party and store that are neither red nor reversed.
    void btClick();
    void CopyFromOrder(const QString &OrderNo);
    void CopyFromReturnOrder(const QString &OrderNo);
    // A payment line other than the bill's own settlement names the bill.
    bool HasPaymentLines(const QString &OrderNo, const QString &OwnPay);

    // The client choice; a layout with the client's figures shows them again.
    void SelectClient() override;
    void SaveOrder(int Flag, QString &ErrText) override;
    void SetsuiToolar(int intType) override;
    void bAddExecute() override;

protected:
    void dtsMainAfterOpen() override;
    // A return made from a return order: the order that return order returns
    // against, whose returned quantities it moves.
    std::vector<posting::BillRef> RelatedBills(doc::Action action, qdb::DataSet &header, qdb::DataSet &lines) override;
    void CheckBillState(doc::ActionContext &ctx) override;
    void CheckAction(doc::ActionContext &ctx) override;
    void PostAction(doc::ActionContext &ctx) override;

private:
    // 1 or 2 by the type box's text, 0 for anything else.
    int boxType() const;
    // The type box changed: BillTitle of a bill being entered follows it.
    void typeChanged();
    void copyFrom(const QString &OrderNo, bool fromReturn);
    void redMoney(doc::ActionContext &ctx, int d);
    // A bill settled at once takes over its order's prepayment only while the
    // order still has it and no other bill made from it holds it (re-read
    // under the order's lock); otherwise the bill's OrderPreAmt follows what
    // stands (what it was filled with kept in CopiedPreAmt, given back by the
    // un-audit), and the operator is told.
    void takePrepayment(doc::ActionContext &ctx);

    const trade::TradeSide &m_side;
};
