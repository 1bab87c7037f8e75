/*
 * Carries an order or a return order through its audit, un-audit and red reversal, turning the
 * settle mode into stock, progress, balance and money postings. CheckAction holds the refusals,
 * and PostAction hands modes 1 to 3 to audit, unAudit or red, which post through trade::TradeBooks
 * and ctx.post. The three share the sign from direction() and the link fields of the order: audit
 * writes the generated numbers there, and unAudit and red find the bills through them. While a
 * bill is being edited, btClick picks an order and CopyFromOrder fills a return order from it.
 */
#include "documents/trade/TradeOrder.h"

#include "documents/framework/RootSelectOrder.h"
#include "documents/trade/ClientFigures.h"
#include "documents/trade/TradeBooks.h"
#include "documents/trade/TradeCopy.h"
#include "platform/db/DataSet.h"
#include "shell/calc/Calc.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/SqlHelpers.h"

#include <QPushButton>

using doc::Action;
using doc::ActionContext;
using posting::Balance;
using posting::Marks;
using qdb::Decimal;
using trade::signOf;

// The side is kept by reference, not copied, so the TradeSide passed in has to outlive the form.
TfrmTradeOrder::TfrmTradeOrder(const doc::DocDef &def, const trade::TradeSide &side, QWidget *parent)
    : TfrmRootOrderBill(def, parent), m_side(side)
{
}

// Any mode other than 1 and 2 gets the word of mode 3, 0 included. The callers here are reached
// through PostAction, which lets only 1 to 3 through.
QString TfrmTradeOrder::modeWord(int mode) const
{
    return mode == 1 ? QStringLiteral("清货") : mode == 2 ? m_side.prepayWord : QStringLiteral("货款结清");
}

bool TfrmTradeOrder::IsTakenUp(const QString &OrderNo)
{
    // Table and column names cannot be bound as parameters and go into the text as they are, so
    // each is checked first. The order number is bound, once for each half of the union.
    CheckSqlIdentifier(strDTableName);
    CheckSqlIdentifier(m_side.progress);
    const QString bills = m_side.bills().goodsBill;
    CheckSqlIdentifier(bills);
    // One row from either half answers the question, so the limit covers the whole union. A null
    // progress counts as 0, and a bill that is red or has been reversed does not count as taking
    // up the prepayment.
    return fw::sharedConn()
               .query(QStringLiteral("Select 1 From ") + strDTableName + QStringLiteral(" Where OrderNo=? And IsNull(") +
                          m_side.progress + QStringLiteral(",0)<>0 Union All Select 1 From ") + bills +
                          QStringLiteral(" Where BillOrderNo=? And CheckFlag=1 And IsNull(RedFlag,0)=0 And IsNull(HasRed,0)=0"
                                         " And IsNull(OrderPreAmt,0)<>0 Limit 1"),
                      {OrderNo, OrderNo})
               .rowCount() > 0;
}

bool TfrmTradeOrder::IsReturnedAgainst(const QString &OrderNo)
{
    CheckSqlIdentifier(strDTableName);
    CheckSqlIdentifier(m_side.returnOrder);
    // The two halves do not cover the same cases: a return order of mode 0 or 2 moves no ReturnQty
    // in PostAction, so only the second half, which looks for the return order itself, finds it.
    return fw::sharedConn()
               .query(QStringLiteral("Select 1 From ") + strDTableName +
                          QStringLiteral(" Where OrderNo=? And IsNull(ReturnQty,0)<>0 Union All Select 1 From ") +
                          m_side.returnOrder +
                          QStringLiteral(" Where ReturnOrderNo=? And CheckFlag=1 And IsNull(RedFlag,0)=0 And IsNull(HasRed,0)=0"
                                         " Limit 1"),
                      {OrderNo, OrderNo})
               .rowCount() > 0;
}

void TfrmTradeOrder::LineAmountChanged(qdb::Field &field)
{
    // The base recalculates the line first. The guard then applies to the quantity column of an
    // order, and a return order or a side without guard text leaves here.
    TfrmRootOrderBill::LineAmountChanged(field);
    if (def().returnOrder || m_side.quantityGuard.isEmpty() ||
        field.name().compare(QLatin1String("Quantity"), Qt::CaseInsensitive) != 0)
        return;
    // A quantity equal to the received one passes, which also ends the recursion: with 5 received
    // and 3 typed the field is set to 5, the handler runs again, and 5 > 5 is false.
    const qdb::Field *received = dtsDetail->findField(m_side.progress);
    if (!received || !(received->asDecimal() > field.asDecimal()))
        return;
    ShowInfo(m_side.quantityGuard);
    dtsDetail->edit();
    field.setValue(received->value()); // recalculated again through its handler
}

void TfrmTradeOrder::SelectClient()
{
    TfrmRootOrderBill::SelectClient();
    trade::ShowClientFigures(*this, *dtsMain);
}

void TfrmTradeOrder::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    trade::ShowClientFigures(*this, *dtsMain);
}

// ================================================================ the order a return order returns against

void TfrmTradeOrder::btClick()
{
    // The copy below overwrites header fields and adds lines, so it is open to a bill being added
    // and not to one already saved.
    if (intEdit != 1) {
        ShowError(QStringLiteral("单据不是新增单据，不能选单号"));
        return;
    }
    // The flags are wrapped in IsNull because a comparison with null would drop the row: an order
    // whose StopFlag, RedFlag or HasRed was never set is still offered.
    const QString where = trade::PartyStoreCondition(*dtsMain, m_side.bills().party) +
                          QStringLiteral(" And ISNull(a.StopFlag,0)=0 And CheckFlag=1  And "
                                         "isnull(RedFlag,0)<>1 and isnull(HasRed,0)<>1 ");
    const QString finder = m_side.side == doc::Side::Sale ? QStringLiteral("frmSelectSOrder")
                                                           : QStringLiteral("frmSelectBOrder");
    const QString no = SelectOrderNo(finder, where, this);
    // An empty number means nothing was picked, and the bill stays as it was.
    if (!no.isEmpty())
        CopyFromOrder(no);
}

void TfrmTradeOrder::CopyFromOrder(const QString &OrderNo)
{
    const QString orderSql = m_side.side == doc::Side::Sale ? QStringLiteral("SQLXSOrder") : QStringLiteral("SQLJHOrder");
    const QString lineSql = m_side.side == doc::Side::Sale ? QStringLiteral("SQLXSOderDetail")
                                                            : QStringLiteral("SQLJHOrderDetail");
    trade::Filling fill(*this);
    if (!fill.open(m_side, orderSql, OrderNo, {QStringLiteral("Discount"), QStringLiteral("TaxRate")}))
        return;
    // audit, unAudit and red test this field before they move returned quantities; with it empty
    // the return order touches no other order.
    dtsMain->fieldByName(QStringLiteral("ReturnOrderNo")).setValue(OrderNo);
    dtsMain->fieldByName(QStringLiteral("Memo"))
        .setValue(QString(QStringLiteral("由") + m_side.orderWord + QStringLiteral("《") + OrderNo +
                          QStringLiteral("》生成")));
    // what was received and not yet returned
    qdb::DataSet lines(&fw::sharedConn());
    // Null counts as 0 on both sides of the subtraction: a line with 10 received and 4 returned
    // comes over with 6, one with 10 and 10 is left out.
    lines.open(GetModuleSQL(lineSql) + QStringLiteral(" Where OrderNo=? And IsNull(") + m_side.progress +
                   QStringLiteral(",0)-IsNull(ReturnQty,0)>0 Order By SerialNo"),
               {OrderNo});
    if (lines.isEmpty()) {
        ShowInfo(m_side.notReceived);
        return;
    }
    const QString amountColumn = m_side.bills().lineAmount;
    for (lines.first(); !lines.eof(); lines.next()) {
        const Decimal qty = lines.fieldByName(m_side.progress).asDecimal() -
                            lines.fieldByName(QStringLiteral("ReturnQty")).asDecimal();
        const QString goods = lines.fieldByName(QStringLiteral("GoodsNo")).asString();
        // a return order's lines are valued at the order's price; the sales
        // side keeps its cost from the goods
        trade::CopyGoodsLine(*this, lines, qty, amountColumn,
                             m_side.cost ? std::nullopt : std::optional<Decimal>(ProAndFunc::GetGoodsPrice(goods, 1)));
        dtsDetail->edit();
        // The copied line takes the serial of the order line both as its own number and as
        // OrderSerialNo, so together with RelateOrderNo it points at exactly the line it returns.
        const int serial = lines.fieldByName(QStringLiteral("SerialNo")).asInteger();
        dtsDetail->fieldByName(QStringLiteral("RelateOrderNo")).setValue(OrderNo);
        dtsDetail->fieldByName(QStringLiteral("OrderSerialNo")).setValue(serial);
        dtsDetail->fieldByName(QStringLiteral("SerialNo")).setValue(serial);
        dtsDetail->post();
        intSeria = std::max(intSeria, serial);
    }
}

// ================================================================ audit, un-audit, red reversal

void TfrmTradeOrder::CheckAction(ActionContext &ctx)
{
    qdb::DataSet &h = ctx.original();
    const int mode = h.fieldByName(QStringLiteral("SettleTypeFlag")).asInteger();
    const QString goods = h.fieldByName(m_side.bills().goodsLink).asString();
    const QString pay = h.fieldByName(m_side.bills().payLink).asString();
    switch (ctx.action) {
    case Action::Audit: {
        QString text;
        // The flags come first so that the line search runs only where the check applies. The
        // search fills text, which the refusal then shows.
        if (m_side.belowCostCheck && !def().returnOrder && ProAndFunc::UnderCostSale &&
            FindBelowCostLine(true, ctx.orderNo, text))
            ActionContext::refuse(BelowCostMessage(text));
        break;
    }
    case Action::UnAudit:
        // received lines: goods taken in by receipts made from the order, or
        // its prepayment taken over by them
        if ((mode == 0 || mode == 2) && IsTakenUp(ctx.orderNo))
            ActionContext::refuse(m_side.receivedLines);
        // goods returned against it would stay returned from an order with nothing received
        if (!def().returnOrder && IsReturnedAgainst(ctx.orderNo))
            ActionContext::refuse(QStringLiteral("该单已被退货单引用，不能反审核！"));
        if (trade::IsReversed(m_side.bills().goodsBill, goods) || trade::IsReversed(m_side.bills().payBill, pay) ||
            trade::SettledByPayments(m_side, goods, pay))
            ActionContext::refuse(trade::kGeneratedLives);
        // a payment (collection) saved with a line naming the goods bill would name nothing
        if (trade::NamedByPayments(m_side, goods, pay))
            ActionContext::refuse(QStringLiteral("该单生成的单据已被") + m_side.payWord + QStringLiteral("单引用，不能反审核！"));
        break;
    case Action::Red:
        if (mode == 3 && trade::IsReversed(m_side.bills().goodsBill, goods) &&
            !trade::IsReversed(m_side.bills().payBill, pay))
            ActionContext::refuse(QStringLiteral("该单生成的单据已单独冲红，而其结款单未冲红，不能冲红！"));
        // taking back the goods bill it generated, as its un-audit would: the
        // order keeps what it received (its red copy takes it back), so a
        // return against it would send back goods that are gone
        if (!def().returnOrder && (mode == 1 || mode == 3) && !trade::IsReversed(m_side.bills().goodsBill, goods) &&
            IsReturnedAgainst(ctx.orderNo))
            ActionContext::refuse(QStringLiteral("该单已被退货单引用，不能冲红！"));
        break;
    }
}

// Mode 0 generates no bills, so there is nothing to post or take back for it here; its refusals in
// CheckAction still apply.
void TfrmTradeOrder::PostAction(ActionContext &ctx)
{
    const int mode = ctx.original().fieldByName(QStringLiteral("SettleTypeFlag")).asInteger();
    if (mode < 1 || mode > 3)
        return;
    switch (ctx.action) {
    case Action::Audit:
        audit(ctx, mode);
        break;
    case Action::UnAudit:
        unAudit(ctx, mode);
        break;
    case Action::Red:
        red(ctx, mode);
        break;
    }
}

// Mode 1 runs the goods block, mode 2 the money block and mode 3 both. The goods block has to come
// first, because the payment of mode 3 names the number it leaves in goods; in mode 2 goods stays
// empty.
void TfrmTradeOrder::audit(ActionContext &ctx, int mode)
{
    trade::TradeBooks b(ctx, m_side, def().returnOrder);
    const doc::SideDef &s = m_side.bills();
    const int d = direction();
    qdb::DataSet &h = ctx.header();
    qdb::DataSet &lines = ctx.lines();
    const QString memo = trade::GeneratedMemo(def().returnOrder ? m_side.returnWord : m_side.orderWord, ctx.orderNo,
                                              modeWord(mode));
    QString goods;
    if (mode != 2) {
        goods = b.goodsBill(h, lines, memo);
        SetOrderField(strMTableName, ctx.orderNo, s.goodsLink, goods);
        // a return at the goods' cost: its bill takes the cost under the goods'
        // locks (after its number, in the one lock order), which its stock
        // posting below then holds
        if (d < 0 && !m_side.cost)
            ctx.post.TakeCurrentCost(s.goodsBill, goods, posting::HeaderCost::None);
        // An order posts its stock by the number of the generated bill. A return order posts its
        // own lines, with the side's goods direction flipped: where the order brings goods in, its
        // return sends them out.
        if (d > 0) {
            ctx.post.UpdateCKStock(goods, s.goodsBill, m_side.goodsIn, m_side.cost, m_side.orderJX, Marks::Keep, QString());
            if (mode == 1)
                b.pay(goods, {0, 0, 0, 1, 0});
        } else {
            ctx.post.PostLinesStock(lines, b.text(QStringLiteral("StoreNo")), trade::flip(m_side.goodsIn), m_side.cost);
            if (mode == 1)
                b.partner(Balance::Payable, b.amount(QStringLiteral("Amount")), signOf(d));
            ctx.post.UpdateOrderFinish(lines, 0, m_side.returnJX, posting::OrderLine::Own);
            if (!b.text(QStringLiteral("ReturnOrderNo")).isEmpty())
                ctx.post.UpdateOrderReturnQty(m_side.returnKind, lines, true);
        }
    }
    if (mode != 1) {
        const QString pay = b.payBill(h, memo, mode == 2 ? 2 : 1, d > 0, goods);
        SetOrderField(strMTableName, ctx.orderNo, s.payLink, pay);
        // The goods bill names its payment too. TfrmTradePay::CheckAction looks for this link and
        // refuses to un-audit a payment that a goods bill generated.
        if (mode == 3)
            SetOrderField(s.goodsBill, goods, s.payLink, pay);
        // With an Amount of 1000 and a PreAmount of 200, mode 2 moves 200 and mode 3 moves 1000.
        const Decimal amount = b.amount(mode == 2 ? QStringLiteral("PreAmount") : QStringLiteral("Amount"));
        if (d > 0) {
            b.pay(pay, {mode == 2 ? 1 : 2, 1, 0, 1, 1});
        } else {
            b.account(d, amount);
            if (mode == 2)
                b.partner(Balance::Prepay, amount, signOf(d));
        }
        // the goods bill settled by the payment's line (negative from a return order)
        if (mode == 3)
            b.settle(goods, d > 0 ? b.amount(QStringLiteral("Amount")) : -b.amount(QStringLiteral("Amount")), Decimal());
    }
}

// Mirrors audit block by block, with d negated or the direction flipped. A change to a posting in
// audit needs its counterpart here, or an audit followed by an un-audit leaves a remainder in
// stock or balances.
void TfrmTradeOrder::unAudit(ActionContext &ctx, int mode)
{
    trade::TradeBooks b(ctx, m_side);
    const doc::SideDef &s = m_side.bills();
    const int d = direction();
    qdb::DataSet &lines = ctx.lines();
    const QString goods = b.text(s.goodsLink), pay = b.text(s.payLink);
    // The link is cleared even when there was no bill to delete, so the order does not keep the
    // number of a bill that is gone and a later audit starts with empty links.
    const auto drop = [&](const QString &table, const QString &no, const QString &link) {
        if (!no.isEmpty())
            DeleteGeneratedBill(table, m_side.lines(table), no, strMTableName, ctx.orderNo, link);
        SetOrderField(strMTableName, ctx.orderNo, link, QString());
    };
    if (mode != 2) {
        if (d > 0) {
            // Stock and money are taken back by the number of the generated bill, so both postings
            // have to run before drop deletes it.
            ctx.post.UpdateCKStock(goods, s.goodsBill, trade::flip(m_side.goodsIn), m_side.cost, m_side.takeBackJX,
                                   Marks::Keep, QString());
            // The same call as in audit with the third and fourth values exchanged; the call for
            // the payment further down follows the same pattern.
            if (mode == 1)
                b.pay(goods, {0, 0, 1, 0, 0});
            drop(s.goodsBill, goods, s.goodsLink);
        } else {
            // The cost that was moved stands on the lines of the generated bill, so they are read
            // before the drop below. Without a linked bill the order's own lines are posted
            // instead.
            if (!m_side.cost && !goods.isEmpty())
                postCarried(ctx, goods, m_side.goodsIn);
            else
                ctx.post.PostLinesStock(lines, b.text(QStringLiteral("StoreNo")), m_side.goodsIn, m_side.cost);
            drop(s.goodsBill, goods, s.goodsLink);
            if (mode == 1)
                b.partner(Balance::Payable, b.amount(QStringLiteral("Amount")), signOf(-d));
            ctx.post.UpdateOrderFinish(lines, 1, m_side.returnJX, posting::OrderLine::Own);
        }
    }
    if (mode != 1) {
        const Decimal amount = b.amount(mode == 2 ? QStringLiteral("PreAmount") : QStringLiteral("Amount"));
        if (d > 0) {
            b.pay(pay, {mode == 2 ? 1 : 2, 1, 1, 0, 1});
            drop(s.payBill, pay, s.payLink);
        } else {
            drop(s.payBill, pay, s.payLink);
            b.account(-d, amount);
            if (mode == 2)
                b.partner(Balance::Prepay, amount, signOf(-d));
        }
    }
    // Gives back what audit posted with true. Mode 2 is excluded because its audit moved no goods
    // and so no returned quantities.
    if (d < 0 && mode != 2 && !b.text(QStringLiteral("ReturnOrderNo")).isEmpty())
        ctx.post.UpdateOrderReturnQty(m_side.returnKind, lines, false);
}

// Goods at their cost that a generated bill moved go back (its take-back) or
// come back (its red copy, which carries that cost) at the cost its lines
// carry, folded into the average as every take-back folds it.
void TfrmTradeOrder::postCarried(ActionContext &ctx, const QString &goodsBill, posting::InOut way)
{
    // Reads over the action's own connection, as red() calls this right after generating the bill.
    // Lines without goods are left out, and the store comes from the order's header because the
    // query brings none.
    qdb::DataSet generated(&ctx.conn);
    generated.open(QStringLiteral("select GoodsNo, Quantity, CKPrice from ") + m_side.lines(m_side.bills().goodsBill) +
                       QStringLiteral(" where OrderNo=$1 and GoodsNo is not null order by SerialNo"),
                   {goodsBill});
    ctx.post.PostLinesStock(generated, ctx.header().fieldByName(QStringLiteral("StoreNo")).asString(), way,
                            posting::LineCost::Carried);
}

// Works on the red copy, whose amounts are negative, so the signs and directions are those of
// audit and not of unAudit. The links to the old bills come from the original order.
void TfrmTradeOrder::red(ActionContext &ctx, int mode)
{
    trade::TradeBooks b(ctx, m_side, def().returnOrder);
    const doc::SideDef &s = m_side.bills();
    const int d = direction();
    qdb::DataSet &h = ctx.header();
    qdb::DataSet &lines = ctx.lines();
    const QString memo = trade::GeneratedMemo((mode == 2 && d > 0 && m_side.plainPrepayRedMemo ? QString()
                                                                                                 : QStringLiteral("冲红")) +
                                                  (d > 0 ? m_side.orderWord : m_side.returnWord),
                                              ctx.redNo, modeWord(mode));
    const QString oldGoods = ctx.original().fieldByName(s.goodsLink).asString();
    const QString oldPay = ctx.original().fieldByName(s.payLink).asString();
    const Decimal amount = b.amount(QStringLiteral("Amount"));
    QString goods;
    if (mode != 2) {
        // A goods bill reversed on its own has had its stock posted back already; posting it again
        // would count the goods twice. goods then stays empty, which the money block below relies
        // on.
        if (!trade::IsReversed(s.goodsBill, oldGoods)) {
            goods = b.goodsBill(h, lines, memo, oldGoods);
            const posting::InOut way = d > 0 ? m_side.goodsIn : trade::flip(m_side.goodsIn);
            if (m_side.cost) {
                ctx.post.PostLinesStock(lines, b.text(QStringLiteral("StoreNo")), way, posting::LineCost::Own);
            } else {
                // (a goods bill of an earlier build not linked: the cost of the
                // moment, taken under the goods' locks as in the audit)
                if (oldGoods.isEmpty())
                    ctx.post.TakeCurrentCost(s.goodsBill, goods, posting::HeaderCost::None);
                postCarried(ctx, goods, way);
            }
            if (mode == 1)
                b.partner(Balance::Payable, amount, signOf(d));
            if (!oldGoods.isEmpty()) {
                SetHasRed(s.goodsBill, oldGoods);
                // the reversed receipt no longer sets the last purchase price
                if (m_side.lastBuyPrice && d > 0)
                    ctx.post.RestoreLastBuyPrice(oldGoods);
            }
            // a return bill reversed on its own has given the returned
            // quantities back already
            if (d < 0 && !b.text(QStringLiteral("ReturnOrderNo")).isEmpty())
                ctx.post.UpdateOrderReturnQty(m_side.returnKind, lines, true);
        }
        // Stands outside the test above: the progress of the order's own lines is moved even when
        // the goods bill was reversed earlier on its own.
        ctx.post.UpdateOrderFinish(lines, 0, d > 0 ? m_side.orderJX : m_side.returnJX, posting::OrderLine::Own);
    }
    if (mode != 1) {
        // Mode 3 has four cases. Neither bill reversed: both get red counterparts. Payment
        // reversed alone: red goods, and the payable is moved below. Both reversed: only the
        // progress moves. Goods reversed alone: refused.
        if (!trade::IsReversed(s.payBill, oldPay)) {
            // Same condition as the refusal in CheckAction, met here as an empty goods: the red
            // payment would have no bill for settle to work on.
            if (mode == 3 && goods.isEmpty())
                ActionContext::refuse(QStringLiteral("该单生成的单据已单独冲红，而其结款单未冲红，不能冲红！"));
            b.payBill(h, memo, mode == 2 ? 2 : 1, d > 0, goods);
            const Decimal money = mode == 2 ? b.amount(QStringLiteral("PreAmount")) : amount;
            b.account(d, money);
            if (mode == 2)
                b.partner(Balance::Prepay, money, signOf(d));
            else
                b.settle(goods, d > 0 ? amount : -amount, Decimal());
            // An order without a stored link has no old bill to mark. With one, the mark makes
            // later checks see the bill as reversed.
            if (!oldPay.isEmpty())
                SetHasRed(s.payBill, oldPay);
        } else if (mode == 3 && !goods.isEmpty()) {
            // the payment reversed on its own gave the payable back: the red
            // goods take it off again (goods reversed on their own have
            // settled their part with their own red reversal)
            b.partner(Balance::Payable, amount, signOf(d));
        }
    }
}
