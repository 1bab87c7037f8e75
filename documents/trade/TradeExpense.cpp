/*
 * Posts expense bills of both sides. PostAction turns the expense type into a direction d and,
 * with the side's expenseParty, into the sign of the posting; then it either moves the party's
 * balance or, for a bill settled at once, generates a payment, links it in the payLink column and
 * moves the account. Un-audit and red reversal find that payment again through the original bill's
 * link. CheckAction refuses an un-audit when later payments have built on the bill.
 */
#include "documents/trade/TradeExpense.h"

#include "documents/trade/TradeBooks.h"
#include "platform/db/DataSet.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/SqlHelpers.h"

#include <QCheckBox>
#include <QSignalBlocker>

using doc::Action;
using doc::ActionContext;
using posting::Balance;
using posting::Sign;
using qdb::Decimal;

TfrmTradeExpense::TfrmTradeExpense(const doc::DocDef &def, const trade::TradeSide &side, QWidget *parent)
    : TfrmRootOrderBill(def, parent), m_side(side)
{
}

int TfrmTradeExpense::ExpenseDirection(const QString &type)
{
    const QString t = type.trimmed();
    return t == QStringLiteral("我方垫付") ? 1 : t == QStringLiteral("对方垫付") ? -1 : 0;
}

// The two amounts are tested apart, not as a sum, so a payment of 10 with an adjustment of -10
// still counts as settled.
bool TfrmTradeExpense::IsSettled(const QString &OrderNo)
{
    CheckSqlIdentifier(strMTableName);
    return fw::sharedConn()
               .query(QStringLiteral("Select 1 From ") + strMTableName +
                          QStringLiteral(" Where OrderNo=? And (IsNull(PayAmount,0)<>0 Or IsNull(AdjustAmount,0)<>0)"),
                      {OrderNo})
               .rowCount() > 0;
}

void TfrmTradeExpense::bAddExecute()
{
    TfrmRootOrderBill::bAddExecute();
    if (auto *box = findChild<QCheckBox *>(QStringLiteral("chkCollateMoney"))) {
        // Signals are blocked so that setting the box from code does not run its handler as if the
        // operator had clicked it.
        const QSignalBlocker quiet(box);
        box->setChecked(false);
    }
}

void TfrmTradeExpense::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    if (auto *box = findChild<QCheckBox *>(QStringLiteral("chkCollateMoney")))
        if (const qdb::Field *c = dtsMain->findField(QStringLiteral("CollateType"))) {
            const QSignalBlocker quiet(box);
            box->setChecked(c->asInteger() == 1);
        }
}

// A red settlement names the red copy, unless the side's redMemoNamesReversed asks for the
// reversed bill. d is never 0 here, because PostAction returns earlier for such a bill.
QString TfrmTradeExpense::memo(doc::ActionContext &ctx, int d) const
{
    const bool red = ctx.action == Action::Red;
    const QString &no = red && !m_side.redMemoNamesReversed ? ctx.redNo : ctx.orderNo;
    return QStringLiteral("由") + (red ? QStringLiteral("冲红") : QString()) + m_side.expenseWord +
           QStringLiteral("《") + no + QStringLiteral("》") + (d > 0 ? m_side.firmAdvanceWord : m_side.partnerAdvanceWord) +
           QStringLiteral("<结款>方式生成");
}

void TfrmTradeExpense::CheckAction(ActionContext &ctx)
{
    if (ctx.action != Action::UnAudit)
        return;
    qdb::DataSet &h = ctx.original();
    const QString pay = h.fieldByName(m_side.bills().payLink).asString();
    // IsSettled serves only bills not settled at once. The audit of the others settles them
    // itself, so their paid amount says nothing about foreign payments; there the state of the
    // generated payment and the lines of other payments decide.
    if (h.fieldByName(QStringLiteral("CollateType")).asInteger() == 0) {
        if (IsSettled(ctx.orderNo))
            ActionContext::refuse(QStringLiteral("该单已结款，不能反审核。"));
    } else if (trade::IsReversed(m_side.bills().payBill, pay) || trade::SettledByPayments(m_side, ctx.orderNo, pay)) {
        ActionContext::refuse(trade::kGeneratedLives);
    }
}

void TfrmTradeExpense::PostAction(ActionContext &ctx)
{
    trade::TradeBooks b(ctx, m_side);
    const doc::SideDef &s = m_side.bills();
    qdb::DataSet &h = ctx.header();
    const int d = ExpenseDirection(h.fieldByName(QStringLiteral("ExpenseType")).asString());
    const bool settled = h.fieldByName(QStringLiteral("CollateType")).asInteger() != 0;
    // the amount of the bill acted on (the red copy's is negative)
    const Decimal amount = h.fieldByName(QStringLiteral("Amount")).asDecimal();
    const Sign party = trade::signOf(d * m_side.expenseParty);
    // the settling payment's direction: money to the party when it is owed
    // (a purchase expense the supplier advanced, a sales expense the firm
    // advanced for the client is money from it)
    const int e = d * m_side.expenseParty;
    // The links and marks below belong to the bill being posted, which for a red reversal is the
    // red copy.
    const QString no = ctx.action == Action::Red ? ctx.redNo : ctx.orderNo;
    // For an amount of 100, the un-audit posts 100 with the sign flipped, while the red reversal
    // posts -100 with the audit's sign; either way the balance returns to where it was. With d 0
    // nothing is posted, and a settled bill only has its link emptied.
    if (!settled || d == 0) {
        if (d != 0)
            b.partner(Balance::Payable, amount, ctx.action == Action::UnAudit ? trade::flip(party) : party);
        if (settled && ctx.action != Action::Red)
            SetOrderField(strMTableName, no, s.payLink, QString());
        return;
    }
    // Read from the original, since the payment generated by the audit is linked there; the
    // un-audit deletes it and the red reversal marks it.
    const QString own = ctx.original().fieldByName(s.payLink).asString();
    switch (ctx.action) {
    case Action::Audit: {
        // The payment comes first because its number is what the link stores. With an amount of
        // 100 and e = -1, the bill is settled by -100 and the account moves by 100 in direction
        // -1.
        const QString pay = b.payBill(h, memo(ctx, d), 1, e > 0, no);
        SetOrderField(strMTableName, no, s.payLink, pay);
        // settled by the payment's one line, of e × the amount
        ctx.post.SettleBill(strMTableName, no, e > 0 ? amount : -amount, Decimal(), posting::Settling::New);
        b.account(e, amount);
        break;
    }
    case Action::UnAudit:
        if (!own.isEmpty())
            DeleteGeneratedBill(s.payBill, m_side.lines(s.payBill), own, strMTableName, no, s.payLink);
        SetOrderField(strMTableName, no, s.payLink, QString());
        // The exact mirror of the audit: for e = 1 and 100 it settled 100 and now takes back -100,
        // and the account moves in direction -e. Change both cases together.
        ctx.post.SettleBill(strMTableName, no, e > 0 ? -amount : amount, Decimal(), posting::Settling::TakenBack);
        b.account(-e, amount);
        break;
    case Action::Red:
        if (trade::IsReversed(s.payBill, own)) {
            // the payment's own reversal took the money back: the balance takes the rest
            b.partner(Balance::Payable, amount, party);
            break;
        }
        {
            const QString pay = b.payBill(h, memo(ctx, d), 1, e > 0, no);
            // (the red copy's paid amount, negated, is what its red payment settles)
            SetOrderField(strMTableName, no, s.payLink, pay);
            // e stays as in the audit because the red amount is already negative; turning it as
            // well would post the money a second time instead of returning it.
            b.account(e, amount);
            // Marks the original payment as reversed, so that IsReversed answers true for it from
            // now on.
            if (!own.isEmpty())
                SetHasRed(s.payBill, own);
        }
        break;
    }
}
