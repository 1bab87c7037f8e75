/*
 * Gives the trade documents one set of posting calls for both sides. A TradeBooks is made for one
 * action, takes table and column names from the TradeSide and passes each posting through ctx.post
 * to the purchase or the sales procedure. Bills generated on the way get their number first, and
 * that number is returned so that the caller can link them. The free functions at the end only
 * read, over the shared connection, whether a bill was reversed or is tied to a payment.
 */
#include "documents/trade/TradeBooks.h"

#include "platform/db/DataSet.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/SqlHelpers.h"

namespace trade {

const QString kGeneratedLives = QStringLiteral("该单生成的单据已冲红或已结款，不能反审核！");

// The operator and the action's day are taken once here and go into the bills this object
// generates. ctx and side are kept as references and must outlive it.
TradeBooks::TradeBooks(doc::ActionContext &c, const TradeSide &s, bool fromReturn)
    : ctx(c), side(s), m_gen{s.bills(), fromReturn, ProAndFunc::UserName, c.when.date()}
{
}

void TradeBooks::pay(const QString &orderNo, const posting::PayFlags &flags)
{
    if (side.side == doc::Side::Sale)
        ctx.post.UpdateXSPay(orderNo, flags, ProAndFunc::UserName);
    else
        ctx.post.UpdateJHPay(orderNo, flags, ProAndFunc::UserName);
}

void TradeBooks::settle(const QString &goodsBill, const qdb::Decimal &payAmount, const qdb::Decimal &adjustAmount)
{
    ctx.post.SettleBill(side.bills().goodsBill, goodsBill, payAmount, adjustAmount, posting::Settling::New);
}

void TradeBooks::partner(posting::Balance balance, const qdb::Decimal &amount, posting::Sign sign)
{
    partner(text(side.bills().party), balance, amount, sign);
}

void TradeBooks::partner(const QString &partyNo, posting::Balance balance, const qdb::Decimal &amount,
                         posting::Sign sign)
{
    if (side.side == doc::Side::Sale)
        ctx.post.UpdateClientBalance(partyNo, balance, amount, sign);
    else
        ctx.post.UpdateSupplierBalance(partyNo, balance, amount, sign);
}

void TradeBooks::account(int d, const qdb::Decimal &amount) { account(text(QStringLiteral("RePayType")), d, amount); }

// d gives only the direction, which side.money turns into a sign. The amount keeps its own sign,
// so a red copy's negative amount with an unchanged d undoes the first posting.
void TradeBooks::account(const QString &accSubjectNo, int d, const qdb::Decimal &amount)
{
    ctx.post.UpdateAccountBalance(accSubjectNo, side.money(d), amount);
}

void TradeBooks::writeOff(qdb::DataSet &lines, posting::Sign sign, posting::Settling how)
{
    if (side.side == doc::Side::Sale)
        ctx.post.WriteOffReceiveLines(lines, sign, how);
    else
        ctx.post.WriteOffPayLines(lines, sign, how);
}

QString TradeBooks::draw(const QString &billName)
{
    return doc::ActionContext::drawNumber(billName);
}

QString TradeBooks::goodsBill(qdb::DataSet &source, qdb::DataSet &lines, const QString &memo,
                              const QString &reverses)
{
    const QString no = draw(side.bills().goodsBill);
    // The reversed number goes into a copy of the generator, so a later bill made by the same
    // object does not inherit it.
    doc::Generator gen = m_gen;
    gen.reverses = reverses;
    doc::InsertGoodsBill(ctx.conn, gen, source, no, memo);
    doc::InsertGoodsBillLines(ctx.conn, gen, lines, no);
    return no;
}

QString TradeBooks::payBill(qdb::DataSet &source, const QString &memo, int payType, bool positive,
                            const QString &settles)
{
    const QString no = draw(side.bills().payBill);
    doc::InsertPayBill(ctx.conn, m_gen, source, no, memo, payType, positive);
    // With no bill to settle, the payment is written as a header without a line.
    if (!settles.isEmpty())
        doc::InsertPayBillLine(ctx.conn, m_gen, source, no, settles, QString(), positive);
    return no;
}

// A column the header lacks reads as an empty text, not as an error, so headers of different
// layouts can be asked alike.
QString TradeBooks::text(const QString &field)
{
    const qdb::Field *f = ctx.header().findField(field);
    return f ? f->asString() : QString();
}

qdb::Decimal TradeBooks::amount(const QString &field)
{
    const qdb::Field *f = ctx.header().findField(field);
    return f ? f->asDecimal() : qdb::Decimal();
}

bool IsReversed(const QString &table, const QString &orderNo)
{
    if (orderNo.isEmpty())
        return false;
    // A table name cannot be bound as a parameter and is joined into the statement, so it is
    // checked first.
    CheckSqlIdentifier(table);
    return fw::sharedConn()
               .scalar(QStringLiteral("Select IsNull(HasRed,0) From ") + table + QStringLiteral(" Where OrderNo=?"),
                       {orderNo})
               .toInt() == 1;
}

// Joins the payment's header because CheckFlag stands there: a payment saved but not audited does
// not count. ownPay is left out so that a bill's own settlement does not block its un-audit.
bool SettledByPayments(const TradeSide &side, const QString &billNo, const QString &ownPay)
{
    if (billNo.isEmpty())
        return false;
    const QString pay = side.bills().payBill;
    CheckSqlIdentifier(pay);
    return fw::sharedConn()
               .query(QStringLiteral("Select 1 From ") + pay + QStringLiteral("Detail d Join ") + pay +
                          QStringLiteral(" p On p.OrderNo=d.OrderNo Where d.PayOrderNo=? And p.OrderNo<>? And "
                                         "IsNull(p.CheckFlag,0)=1 Limit 1"),
                      {billNo, ownPay})
               .rowCount() > 0;
}

// Stricter than SettledByPayments: it reads the payment lines alone, without CheckFlag, so a draft
// naming the bill counts already.
bool NamedByPayments(const TradeSide &side, const QString &billNo, const QString &ownPay)
{
    if (billNo.isEmpty())
        return false;
    const QString pay = side.lines(side.bills().payBill);
    CheckSqlIdentifier(pay);
    return fw::sharedConn()
               .query(QStringLiteral("Select 1 From ") + pay + QStringLiteral(" Where PayOrderNo=? And OrderNo<>? Limit 1"),
                      {billNo, ownPay})
               .rowCount() > 0;
}

} // namespace trade
