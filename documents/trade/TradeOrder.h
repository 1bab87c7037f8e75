#pragma once
// TfrmTradeOrder: the order and the return order of either side with their
// settle modes (SettleTypeFlag): 0 nothing; 1 "清货" an audited goods bill
// (receipt or delivery; from a return order a return of type 2 at the goods'
// cost); 2 "预付"/"预收" an audited payment of the prepayment PreAmount; 3
// "货款结清" both, the payment settling the goods bill. The audit generates
// and posts them and links them to the order (goodsLink, payLink of the side);
// the un-audit posts them back and deletes them; the red reversal generates
// their red counterparts, each only while the bill it reverses has not been
// reversed on its own. Goods at their cost (the sales side) go back, on the
// un-audit and the red reversal alike, at the cost the generated bill's lines
// carry, which its red counterpart carries too: an order and its red copy net
// to nothing in the stock, the margins and the cost price.
//
// The rules that hold beyond the settle modes:
//  - an order whose lines have been received (modes 0 and 2: receipts made
//    from it, or the prepayment they took over) is not un-audited;
//  - an order whose generated bills have a life of their own (reversed on
//    their own, or settled by another payment) is not un-audited
//    (kGeneratedLives): deleting them would leave a red bill or a payment
//    line naming nothing;
//  - a goods-and-money order whose generated payment was reversed on its own
//    leaves the payable to its red reversal; one whose goods bill was reversed
//    on its own while its payment was not is refused (the red payment would
//    name no bill).
//
// A return order (DocDef::returnOrder) posts its goods bill's stock, progress,
// payable and money itself, moves the returned quantities of the order it
// names (ReturnOrderNo) and is filled from that order's received lines (bt).
#include "documents/framework/RootOrderBill.h"
#include "documents/trade/TradeSide.h"

class TfrmTradeOrder : public TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmTradeOrder(const doc::DocDef &def, const trade::TradeSide &side, QWidget *parent = nullptr);

    const trade::TradeSide &side() const { return m_side; }

    // Receipts (deliveries) made from the order took some of it up: goods
    // received (delivered) on a line, or its prepayment, taken over by a bill
    // that stands.
    bool IsTakenUp(const QString &OrderNo);
    // The order's goods went back against it: a line with a returned quantity,
    // or an audited return order that stands names it.
    bool IsReturnedAgainst(const QString &OrderNo);
    // The order's guard: a line quantity below what was received goes back to
    // the received quantity (a side with a quantityGuard).
    void LineAmountChanged(qdb::Field &field) override;
    // The client choice; a layout with the client's figures shows them again.
    void SelectClient() override;

    // ---- a return order: the order it returns against
    // "订单号" button: the order finder on audited, unstopped orders that are
    // neither red nor reversed, of the header's party and store.
    void btClick();
    // Header and lines from the order: each line with what was received and
    // not yet returned (progress - ReturnQty); none: "该进货订单商品未入库！".
    void CopyFromOrder(const QString &OrderNo);

protected:
    void dtsMainAfterOpen() override;
    void CheckAction(doc::ActionContext &ctx) override;
    void PostAction(doc::ActionContext &ctx) override;

private:
    int direction() const { return def().returnOrder ? -1 : 1; }
    QString modeWord(int mode) const;
    void audit(doc::ActionContext &ctx, int mode);
    void unAudit(doc::ActionContext &ctx, int mode);
    void red(doc::ActionContext &ctx, int mode);
    void postCarried(doc::ActionContext &ctx, const QString &goodsBill, posting::InOut way);

    const trade::TradeSide &m_side;
};
