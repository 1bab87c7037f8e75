/*
 * Carries a goods bill from entry to reversal for both the purchase and the sales side, taking
 * what differs from the TradeSide handed in. During entry the type box decides which kind of order
 * the bill can be filled from, and saving stores that type. After that the stored InOutTypeNo, not
 * the box, selects posting rows and checks. An audit may lower the order's prepayment in
 * OrderPreAmt, keeping the former figure in CopiedPreAmt for the un-audit. A red reversal moves
 * goods through the posting rows and money through redMoney.
 */
#include "documents/trade/TradeBill.h"

#include "documents/framework/RootSelectOrder.h"
#include "documents/trade/ClientFigures.h"
#include "documents/trade/TradeBooks.h"
#include "documents/trade/TradeCopy.h"
#include "platform/db/DataSet.h"
#include "shell/calc/Calc.h"
#include "shell/framework/BillNo.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/DataSetUtils.h"
#include "shell/framework/ModuleMeta.h"
#include "shell/framework/SqlHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using doc::Action;
using doc::ActionContext;
using posting::Balance;
using posting::Sign;
using qdb::Decimal;

namespace trade {

// Each row applies when its action runs and its condition fits the bill. The un-audit rows repeat
// the audit's with the stock direction turned round, so a change to one needs its counterpart
// changed too.
std::vector<doc::PostRow> BillPostings(const TradeSide &side)
{
    using namespace doc::step;
    // A bill with any other InOutTypeNo matches no row and would post nothing, which is why
    // CheckAction refuses to audit it.
    const QString in = QStringLiteral("InOutTypeNo=1"), back = QStringLiteral("InOutTypeNo=2");
    // The side names the direction of an ordinary bill and the return takes the opposite. Where
    // goodsIn means out of the store, auditing type 1 takes goods out, and both its un-audit and
    // the audit of a return bring them in.
    const posting::InOut goods = side.goodsIn, other = flip(side.goodsIn);
    std::vector<doc::PostRow> rows{
        {Action::Audit, in, BillStock{goods, side.cost, side.orderJX}},
        {Action::Audit, in, BillPay{{0, 0, 0, 1, 0}, true}},
        {Action::Audit, back, BillStock{other, side.cost, side.returnJX}},
        {Action::Audit, back, BillPay{{0, 0, 0, 0, 0}, true}},
        // a return made from a return order: the quantities returned on the
        // order lines the return order names (its red reversal takes them back)
        {Action::Audit, back, ReturnQty{side.returnKind, true, true}},
        {Action::UnAudit, in, BillStock{other, side.cost, side.orderJX}},
        {Action::UnAudit, in, BillPay{{0, 0, 1, 0, 0}, true}},
        {Action::UnAudit, back, BillStock{goods, side.cost, side.returnJX}},
        {Action::UnAudit, back, BillPay{{0, 0, 1, 1, 0}, true}},
        {Action::UnAudit, back, ReturnQty{side.returnKind, false, true}},
        // the red copy's negative lines: stock and cost, the source's progress
        {Action::Red, in, LinesStock{goods, side.cost}},
        {Action::Red, in, Progress{0, side.orderJX, posting::OrderLine::Source}},
        {Action::Red, back, LinesStock{other, side.cost}},
        {Action::Red, back, Progress{0, side.returnJX, posting::OrderLine::Source}},
        {Action::Red, back, ReturnQty{side.returnKind, true, true}},
    };
    // Added for type 1 alone and only on a side that keeps a last purchase price.
    if (side.lastBuyPrice)
        rows.push_back({Action::Red, in, LastBuyPrice{}});
    return rows;
}

// Quantities and amounts change sign together: a line of 5 making 50 becomes -5 making -50.
// OrderPreAmt is not among the negated fields; redMoney reads the prepayment from the original
// bill.
doc::RedCopy BillRedCopy(const TradeSide &side)
{
    // The name of this line amount column depends on the side, so it cannot be a literal like the
    // others.
    const QString before = side.bills().lineAmount;
    return {.negate = {QStringLiteral("Amount"), QStringLiteral("CKAmount"), QStringLiteral("PayAmount"),
                       QStringLiteral("AdjustAmount")},
            .reset = {},
            .lineNegate = {QStringLiteral("Quantity"), QStringLiteral("UnitQuantity"), QStringLiteral("Amount"),
                           QStringLiteral("TaxAmount"), before, QStringLiteral("CKAmount")}};
}

} // namespace trade

TfrmTradeBill::TfrmTradeBill(const doc::DocDef &def, const trade::TradeSide &side, QWidget *parent)
    : TfrmRootOrderBill(def, parent), m_side(side)
{
}

// Needs the finished header, since the order button is found by name among the window's children.
// The button is optional.
void TfrmTradeBill::setUpTypeBox(QComboBox *box)
{
    suiCmbInStoreType = box;
    box->clear();
    box->addItems({m_side.inWord, m_side.backWord});
    box->setEnabled(false);
    // Connected after the box is filled; otherwise adding the first item to the empty box would
    // already call typeChanged.
    connect(box, &QComboBox::currentIndexChanged, this, &TfrmTradeBill::typeChanged);
    if (auto *bt = findChild<QPushButton *>(QStringLiteral("bt")))
        connect(bt, &QPushButton::clicked, this, &TfrmTradeBill::btClick);
}

void TfrmTradeBill::typeChanged()
{
    // the name the bill prints under follows the type while it is entered
    qdb::Field *title = dtsMain->findField(QStringLiteral("BillTitle"));
    // Opening a stored bill also moves the type box, so without the state test merely showing a
    // bill would try to write to its header.
    if (!title || (dtsMain->state() != qdb::DataSet::Edit && dtsMain->state() != qdb::DataSet::Insert))
        return;
    title->setValue(boxType() == 2 ? m_side.backWord : windowTitle());
}

// Compares the shown text with the side's two words and gives 1, 2, or 0 when there is no box or
// nothing is selected. These are the values stored in InOutTypeNo.
int TfrmTradeBill::boxType() const
{
    const QString t = suiCmbInStoreType ? suiCmbInStoreType->currentText().trimmed() : QString();
    return t == m_side.inWord ? 1 : t == m_side.backWord ? 2 : 0;
}

// The base goes first, so that whatever it does to the edits, the type box and the read-only
// fields end up as set here.
void TfrmTradeBill::SetsuiToolar(int intType)
{
    TfrmRootOrderBill::SetsuiToolar(intType);
    if (suiCmbInStoreType)
        suiCmbInStoreType->setEnabled(intType == 1 || intType == 2);
    // what the bill shows and the operator does not type
    for (const char *n : {"suidbBuyOrder", "lblThisPayAmount", "lblDBPayAmount", "lblOrderPreAmount"})
        if (auto *e = findChild<QLineEdit *>(QLatin1String(n)))
            e->setReadOnly(true);
}

void TfrmTradeBill::bAddExecute()
{
    TfrmRootOrderBill::bAddExecute();
    if (suiCmbInStoreType)
        suiCmbInStoreType->setCurrentIndex(0);
    // Called outright because the box sends no signal when its index was already 0, and the new
    // bill would then keep an empty title.
    typeChanged();
    if (auto *c = findChild<QCheckBox *>(QStringLiteral("chkCollateMoney")))
        c->setChecked(false);
}

// Brings the controls that are not filled by the header itself into line with the stored bill.
// Missing fields read as an empty value, so a missing or null CollateType leaves the box
// unchecked.
void TfrmTradeBill::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    const auto value = [this](const char *n) {
        const qdb::Field *f = dtsMain->findField(QLatin1String(n));
        return f ? f->value() : QVariant();
    };
    // A null type leaves the box as it stands, while a value other than 1 or 2 clears the
    // selection, so that boxType reports 0.
    if (suiCmbInStoreType && !value("InOutTypeNo").isNull()) {
        const int type = value("InOutTypeNo").toInt();
        suiCmbInStoreType->setCurrentIndex(type == 1 ? 0 : type == 2 ? 1 : -1);
    }
    if (auto *c = findChild<QCheckBox *>(QStringLiteral("chkCollateMoney")))
        c->setChecked(value("CollateType").toInt() == 1);
    const qdb::Field *pre = dtsMain->findField(QStringLiteral("OrderPreAmt"));
    // The prepayment shows only for a bill made from an order and only when it is not zero;
    // copyFrom sets the same two widgets when the bill is filled.
    const bool showPre = !value("BillOrderNo").toString().isEmpty() && pre && !pre->asDecimal().isZero();
    for (const char *n : {"lblOrderPr", "lblOrderPreAmount"})
        if (auto *w = findChild<QWidget *>(QLatin1String(n)))
            w->setVisible(showPre);
    trade::ShowClientFigures(*this, *dtsMain);
}

void TfrmTradeBill::SelectClient()
{
    TfrmRootOrderBill::SelectClient();
    trade::ShowClientFigures(*this, *dtsMain);
}

// Puts the type and the prepayment into the header before the base stores it, so the base call has
// to stay last. If the pending edits cannot be posted, nothing is saved and ErrText tells why.
void TfrmTradeBill::SaveOrder(int Flag, QString &ErrText)
{
    if (!postPendingEdits(ErrText))
        return;
    if (dtsMain->active() && !dtsMain->isEmpty()) {
        dtsMain->edit();
        const int type = boxType();
        // An unselected type is stored as null rather than 0.
        dtsMain->fieldByName(QStringLiteral("InOutTypeNo")).setValue(type ? QVariant(type) : QVariant());
        // only a bill settled at once takes over the order's prepayment
        if (dtsMain->fieldByName(QStringLiteral("CollateType")).asInteger() != 1)
            if (qdb::Field *pre = dtsMain->findField(QStringLiteral("OrderPreAmt")))
                pre->setValue(QVariant::fromValue(Decimal()));
    }
    TfrmRootOrderBill::SaveOrder(Flag, ErrText);
}

// ================================================================ the source bill

void TfrmTradeBill::btClick()
{
    if (intEdit != 1) {
        ShowError(QStringLiteral("单据不是新增单据，不能选单号"));
        return;
    }
    const int type = boxType();
    if (type == 0) {
        ShowError(m_side.typeMissing);
        if (suiCmbInStoreType)
            suiCmbInStoreType->setFocus();
        return;
    }
    // Offers only audited orders of the header's party and store that are unfinished, not stopped,
    // and neither a red bill nor reversed. Null flags count as unset, but a null CheckFlag fails
    // the comparison and leaves the order out.
    const QString where = trade::PartyStoreCondition(*dtsMain, m_side.bills().party) +
                          QStringLiteral(" And IsNull(FinishFlag,0)=0 And ISNull(a.StopFlag,0)=0 And CheckFlag=1 And "
                                         "isnull(RedFlag,0)<>1 and isnull(HasRed,0)<>1 ");
    const bool sale = m_side.side == doc::Side::Sale;
    const QString finder = type == 1 ? (sale ? QStringLiteral("frmSelectSOrder") : QStringLiteral("frmSelectBOrder"))
                                     : (sale ? QStringLiteral("frmSelectReSOrder") : QStringLiteral("frmSelectReBOrder"));
    const QString no = SelectOrderNo(finder, where, this);
    if (no.isEmpty())
        return;
    if (type == 1)
        CopyFromOrder(no);
    else
        CopyFromReturnOrder(no);
    trade::ShowClientFigures(*this, *dtsMain);
}

void TfrmTradeBill::CopyFromOrder(const QString &OrderNo) { copyFrom(OrderNo, false); }

void TfrmTradeBill::CopyFromReturnOrder(const QString &OrderNo) { copyFrom(OrderNo, true); }

// Copies the order's header and then its open lines. The prepayment, the order number and the memo
// are written before the lines, and the rest of the header comes from the Filling helper. A source
// that does not open ends the copy.
void TfrmTradeBill::copyFrom(const QString &OrderNo, bool fromReturn)
{
    const bool sale = m_side.side == doc::Side::Sale;
    const QString headSql = fromReturn ? (sale ? QStringLiteral("SQLXSReOrder") : QStringLiteral("SQLJHReOrder"))
                                       : (sale ? QStringLiteral("SQLXSOrder") : QStringLiteral("SQLJHOrder"));
    const QString lineSql = fromReturn
                                ? (sale ? QStringLiteral("SQLXSReOrderDetail") : QStringLiteral("SQLJHReORderDetail"))
                                : (sale ? QStringLiteral("SQLXSOderDetail") : QStringLiteral("SQLJHOrderDetail"));
    trade::Filling fill(*this);
    if (!fill.open(m_side, headSql, OrderNo))
        return;
    // A reference into fill, which therefore has to live as long as the order is read.
    qdb::DataSet &order = fill.source;
    // Starts at zero and stays so for a return order. It is written in any case, so a figure left
    // by an order picked earlier does not survive. The audit tests the prepayment again, since
    // another bill may take it in between.
    Decimal pre;
    if (!fromReturn) {
        const Decimal prepaid = order.fieldByName(QStringLiteral("PreAmount")).asDecimal();
        const QString own = dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
        if (!prepaid.isZero() && IsPrepaymentUnused(OrderNo, own))
            pre = prepaid;
    }
    dtsMain->fieldByName(QStringLiteral("OrderPreAmt")).setValue(QVariant::fromValue(pre));
    for (const char *n : {"lblOrderPr", "lblOrderPreAmount"})
        if (auto *w = findChild<QWidget *>(QLatin1String(n)))
            w->setVisible(!pre.isZero());
    dtsMain->fieldByName(QStringLiteral("BillOrderNo")).setValue(OrderNo);
    dtsMain->fieldByName(QStringLiteral("Memo"))
        .setValue(QString(QStringLiteral("由") + (fromReturn ? m_side.returnWord : m_side.orderWord) +
                          QStringLiteral("《") + OrderNo + QStringLiteral("》生成")));
    // the lines not yet fully received (delivered)
    CheckSqlIdentifier(m_side.progress);
    // A column name cannot be bound as a parameter, so progress is joined into the text after the
    // check above, while the order number is bound. Abs treats negative lines alike: -10 with -4
    // done leaves 6 and is kept, 10 with 10 done leaves 0 and is dropped.
    qdb::DataSet lines(&fw::sharedConn());
    lines.open(GetModuleSQL(lineSql) + QStringLiteral(" Where a.OrderNo=? And (Abs(a.Quantity)-Abs(IsNull(a.") +
                   m_side.progress + QStringLiteral(",0)))>0 Order By a.SerialNo"),
               {OrderNo});
    const QString amountColumn = m_side.bills().lineAmount;
    for (lines.first(); !lines.eof(); lines.next()) {
        // Subtracted with their signs, so the open part keeps the sign of the line: 10 less 4
        // gives 6, and -10 less -4 gives -6.
        const Decimal qty = lines.fieldByName(QStringLiteral("Quantity")).asDecimal() -
                            lines.fieldByName(m_side.progress).asDecimal();
        const QString goods = lines.fieldByName(QStringLiteral("GoodsNo")).asString();
        // a return goes out at the goods' current cost; the sales side keeps
        // its cost from the goods
        const bool goodsCost = fromReturn || m_side.bills().costFromGoods;
        // Without a goods cost, as for a purchase from an order, an empty optional is passed
        // rather than a zero, which would be a cost of its own.
        trade::CopyGoodsLine(*this, lines, qty, amountColumn,
                             goodsCost ? std::optional<Decimal>(ProAndFunc::GetGoodsPrice(goods, 1)) : std::nullopt);
        // Works on the line just copied, which has to be the current one still. RelatedOrderNo and
        // OrderSerialNo together name the source line; SerialNo continues the bill's own count.
        dtsDetail->edit();
        dtsDetail->fieldByName(QStringLiteral("SerialNo")).setValue(++intSeria);
        dtsDetail->fieldByName(QStringLiteral("RelatedOrderNo")).setValue(OrderNo);
        dtsDetail->fieldByName(QStringLiteral("OrderSerialNo")).setValue(lines.fieldByName(QStringLiteral("SerialNo")).value());
        dtsDetail->post();
    }
}

bool TfrmTradeBill::HasPaymentLines(const QString &OrderNo, const QString &OwnPay)
{
    return trade::NamedByPayments(m_side, OrderNo, OwnPay);
}

// ================================================================ audit, un-audit, red reversal

std::vector<posting::BillRef> TfrmTradeBill::RelatedBills(Action action, qdb::DataSet &header, qdb::DataSet &lines)
{
    std::vector<posting::BillRef> out = TfrmRootOrderBill::RelatedBills(action, header, lines);
    const QString returnOrder = header.fieldByName(QStringLiteral("BillOrderNo")).asString();
    if (header.fieldByName(QStringLiteral("InOutTypeNo")).asInteger() == 2 && !returnOrder.isEmpty()) {
        QString order;
        if (!GetOrderFieldText(m_side.returnOrder, QStringLiteral("ReturnOrderNo"), order, returnOrder).isEmpty())
            out.push_back({m_side.order, order});
    }
    return out;
}

// Reads the stored bill rather than the window's controls. The type is tested before anything else
// in an audit, as the posting rows depend on it.
void TfrmTradeBill::CheckAction(ActionContext &ctx)
{
    qdb::DataSet &h = ctx.original();
    const int type = h.fieldByName(QStringLiteral("InOutTypeNo")).asInteger();
    switch (ctx.action) {
    case Action::Audit:
        if (type != 1 && type != 2)
            ActionContext::refuse(m_side.typeMissing);
        // a side that refuses a sale below cost (returns from clients included)
        if (QString text; m_side.belowCostCheck && ProAndFunc::UnderCostSale && FindBelowCostLine(true, ctx.orderNo, text))
            ActionContext::refuse(BelowCostMessage(text));
        // Only an ordinary bill settled at once takes a prepayment; returns are filled with zero.
        if (type == 1 && h.fieldByName(QStringLiteral("CollateType")).asInteger() != 0)
            takePrepayment(ctx);
        break;
    case Action::UnAudit:
        // The bill's own settlement payment is passed along with its number, so the test can tell
        // it from other payments.
        if (HasPaymentLines(ctx.orderNo, h.fieldByName(m_side.bills().payLink).asString()))
            ActionContext::refuse(QStringLiteral("该单已发生") + m_side.payWord + QStringLiteral("单结款，不能反审核。"));
        break;
    case Action::Red:
        break;
    }
}

// Both kinds of order are searched whatever the bill's type, so one refusal covers bills generated
// by either.
void TfrmTradeBill::CheckBillState(ActionContext &ctx)
{
    // a bill an order generated goes back with that order alone: said before
    // what the order's lines would still let go back
    if (ctx.action == Action::UnAudit &&
        (IsGeneratedBySettledOrder(strMTableName, m_side.order, m_side.bills().goodsLink, ctx.orderNo) ||
         IsGeneratedBySettledOrder(strMTableName, m_side.returnOrder, m_side.bills().goodsLink, ctx.orderNo)))
        ActionContext::refuse(QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！"));
}

// Takes the smaller of what the bill was filled with and what the order still has, or nothing if
// another bill holds it. Filled with 500 while the order now has 300, the bill takes 300, keeps
// 500 in CopiedPreAmt and the operator is told.
void TfrmTradeBill::takePrepayment(ActionContext &ctx)
{
    qdb::DataSet &h = ctx.original();
    const QString order = h.fieldByName(QStringLiteral("BillOrderNo")).asString();
    const Decimal copied = h.fieldByName(QStringLiteral("OrderPreAmt")).asDecimal();
    if (copied.isZero())
        return; // (a bill takes no prepayment it was not filled with)
    // the order's prepayment as it stands under the order's lock (a declared
    // source): still paid (its payment not reversed on its own) and held by no
    // other audited bill made from it that stands
    const doc::SideDef &s = m_side.bills();
    CheckSqlIdentifier(m_side.order);
    CheckSqlIdentifier(s.payLink);
    // The left join keeps an order without a payment row, whose null HasRed counts as not
    // reversed. The second query excludes this bill by its number, and one row is enough to show
    // that the prepayment is held.
    const std::vector<qdb::Result> r = ctx.conn.queryAll(
        {{QStringLiteral("Select IsNull(o.PreAmount,0) From ") + m_side.order + QStringLiteral(" o Left Join ") + s.payBill +
              QStringLiteral(" p On p.OrderNo=o.") + s.payLink +
              QStringLiteral(" Where o.OrderNo=? And o.SettleTypeFlag=2 And IsNull(p.HasRed,0)=0"),
          {order}},
         {QStringLiteral("Select 1 From ") + strMTableName +
              QStringLiteral(" Where BillOrderNo=? And OrderNo<>? And CheckFlag=1 And IsNull(RedFlag,0)=0 And "
                             "IsNull(HasRed,0)=0 And IsNull(OrderPreAmt,0)<>0 Limit 1"),
          {order, ctx.orderNo}}});
    const Decimal prepaid = r[0].rowCount() ? Decimal::fromVariant(r[0].value(0, 0)).value_or(Decimal()) : Decimal();
    const Decimal take = r[1].rowCount() ? Decimal() : std::min(copied, prepaid);
    // Nothing is written when the figure stands, so CopiedPreAmt stays null; PostAction takes that
    // as nothing to give back.
    if (take == copied)
        return;
    // (what the bill was filled with is kept for its un-audit)
    ctx.conn.execute(QStringLiteral("Update ") + strMTableName +
                         QStringLiteral(" Set CopiedPreAmt=OrderPreAmt, OrderPreAmt=$2 Where OrderNo=$1"),
                     {ctx.orderNo, QVariant::fromValue(take)});
    const QString prepayment = QStringLiteral("订单《") + order + QStringLiteral("》的") + m_side.prepayWord + QStringLiteral("款");
    ctx.tell(take.isZero() ? QString(prepayment + QStringLiteral("已被其他单据冲抵或已不存在，本单不再冲抵。"))
                           : QString(prepayment + QStringLiteral("为") + take.toPlainString() + QStringLiteral("，本单按此冲抵。")));
}

void TfrmTradeBill::PostAction(ActionContext &ctx)
{
    // A return turns the signs of all the money round, hence -1 for type 2.
    if (ctx.action == Action::Red)
        redMoney(ctx, ctx.original().fieldByName(QStringLiteral("InOutTypeNo")).asInteger() == 2 ? -1 : 1);
    // an audit that took less of the order's prepayment than the bill was
    // filled with: the un-audit gives the bill that figure back (after the
    // settlement, which takes back what the audit took)
    const qdb::Field *copied = ctx.original().findField(QStringLiteral("CopiedPreAmt"));
    // Clearing CopiedPreAmt along with the restore lets the bill be audited afresh, with the
    // figure it was first filled with.
    if (ctx.action == Action::UnAudit && copied && !copied->isNull())
        ctx.conn.executeLater(QStringLiteral("Update ") + strMTableName +
                                  QStringLiteral(" Set OrderPreAmt=CopiedPreAmt, CopiedPreAmt=Null Where OrderNo=$1"),
                              {ctx.orderNo});
}

// The money of a red reversal. The audit moved the partner's balance by
// d·(A − P − J − R), the prepayment by −d·R and the account by d·P (paid P,
// written off J, prepayment taken R); the settlement payment it generated
// carries d·(P + J) with d·J written off. The red bill (amount −A) takes all
// of that back: a red settlement of the stored payment's figures negated while
// that payment stands, and the partner's balances the rest.
void TfrmTradeBill::redMoney(ActionContext &ctx, int d)
{
    trade::TradeBooks b(ctx, m_side);
    const doc::SideDef &s = m_side.bills();
    qdb::DataSet &orig = ctx.original();
    const bool collate = orig.fieldByName(QStringLiteral("CollateType")).asInteger() != 0;
    const auto times = [d](const Decimal &v) { return d > 0 ? v : -v; };
    // A bill not settled at once took no prepayment, so whatever OrderPreAmt holds is ignored.
    const Decimal pre = collate ? orig.fieldByName(QStringLiteral("OrderPreAmt")).asDecimal() : Decimal();
    Decimal payable = times(b.amount(QStringLiteral("Amount")) + pre);
    const QString ownPay = orig.fieldByName(s.payLink).asString();
    // Without a settlement, or with one already reversed, the block is skipped and payable keeps
    // its full figure, -80 in the example.
    if (collate && !ownPay.isEmpty() && !trade::IsReversed(s.payBill, ownPay)) {
        CheckSqlIdentifier(s.payBill);
        const qdb::Result stored = ctx.conn.query(
            QStringLiteral("Select IsNull(Amount,0), IsNull(TAdjustAmount,0) From ") + s.payBill +
                QStringLiteral(" Where OrderNo=?"),
            {ownPay});
        // A missing payment row or an unreadable figure counts as zero.
        const auto figure = [&](int c) {
            return stored.rowCount() ? Decimal::fromVariant(stored.value(0, c)).value_or(Decimal()) : Decimal();
        };
        const Decimal settled = figure(0), adjusted = figure(1);
        const QString memo = QStringLiteral("由冲红") + m_side.billWord + QStringLiteral("《") + ctx.redNo +
                             QStringLiteral("》") + (d > 0 ? m_side.inWord : m_side.backWord) +
                             QStringLiteral("的<结款>方式生成");
        const QString red = b.payBill(ctx.header(), memo, 1, true, ctx.redNo);
        // the stored figures, negated
        ctx.conn.execute(QStringLiteral("Update ") + s.payBill +
                             QStringLiteral(" Set Amount=-($2::numeric), TAdjustAmount=-($3::numeric) Where OrderNo=$1"),
                         {red, QVariant::fromValue(settled), QVariant::fromValue(adjusted)});
        // The line splits the settled sum: 65 with 5 written off gives NowCollated -60, Adjust -5
        // and Amount -65. The casts give the bare parameters a numeric type under the minus.
        ctx.conn.execute(QStringLiteral("Update ") + s.payBill +
                             QStringLiteral("Detail Set NowCollated=-($2::numeric-$3::numeric), Adjust=-($3::numeric), "
                                            "Amount=-($2::numeric), Memo=$4 Where OrderNo=$1"),
                         {red, QVariant::fromValue(settled), QVariant::fromValue(adjusted), memo});
        b.account(orig.fieldByName(QStringLiteral("RePayType")).asString(), -1, settled - adjusted);
        // Marks the stored payment as reversed, which the condition above relies on to negate it
        // only once.
        SetHasRed(s.payBill, ownPay);
        payable = payable + settled;
    }
    // Booked after the block, because payable is complete only once the settled sum is added.
    b.partner(Balance::Payable, payable, Sign::Add);
    if (!pre.isZero())
        b.partner(Balance::Prepay, times(pre), Sign::Add);
}
