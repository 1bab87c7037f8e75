#pragma once
// What the trade engines share inside an action's transaction: the postings
// that differ between the sides only by name (the pay procedure, the paid
// amounts of the goods bill, the party's balance, the write-off of payment
// lines), the bills generated on the side's tables, numbers drawn for them,
// and the state reads every un-audit makes of the bills a bill generated.
#include "documents/framework/GeneratedBills.h"
#include "documents/framework/RootOrder.h"
#include "documents/trade/TradeSide.h"

namespace trade {

class TradeBooks {
public:
    TradeBooks(doc::ActionContext &ctx, const TradeSide &side, bool fromReturn = false);

    doc::ActionContext &ctx;
    const TradeSide &side;

    // P_UpdateJHPay / P_UpdateXSPay on a bill with the operator as CheckMan.
    void pay(const QString &orderNo, const posting::PayFlags &flags);
    // The side's goods bill settled by a line of the signed amounts (a new settlement).
    void settle(const QString &goodsBill, const qdb::Decimal &payAmount, const qdb::Decimal &adjustAmount);
    // The party (of the acted-on header) by an amount: payable / receivable or prepayment.
    void partner(posting::Balance balance, const qdb::Decimal &amount, posting::Sign sign);
    void partner(const QString &partyNo, posting::Balance balance, const qdb::Decimal &amount, posting::Sign sign);
    // Money of a payment of direction d on the header's account (RePayType).
    void account(int d, const qdb::Decimal &amount);
    void account(const QString &accSubjectNo, int d, const qdb::Decimal &amount);
    // WriteOffPayLines / WriteOffReceiveLines.
    void writeOff(qdb::DataSet &lines, posting::Sign sign, posting::Settling how);

    // ---- generated bills: a number drawn inside the transaction ("取单号失败！")
    QString draw(const QString &billName);
    // An audited receipt (delivery) with its lines from a source header and lines;
    // a red copy names the generated bill it reverses, whose cost it carries.
    QString goodsBill(qdb::DataSet &source, qdb::DataSet &lines, const QString &memo,
                      const QString &reverses = QString());
    // An audited payment (collection) from a source header; with settles, its
    // one line settling that bill.
    QString payBill(qdb::DataSet &source, const QString &memo, int payType, bool positive,
                    const QString &settles = QString());

    // ---- values of the acted-on header
    QString text(const QString &field);
    qdb::Decimal amount(const QString &field);

private:
    doc::Generator m_gen;
};

// HasRed of a bill is 1 (no bill: false).
bool IsReversed(const QString &table, const QString &orderNo);
// An audited payment (collection) other than ownPay has a line settling the bill.
bool SettledByPayments(const TradeSide &side, const QString &billNo, const QString &ownPay);
// A payment (collection) other than ownPay, saved or audited, has a line naming the bill.
bool NamedByPayments(const TradeSide &side, const QString &billNo, const QString &ownPay);
// The refusal of an un-audit whose generated bills have a life of their own.
extern const QString kGeneratedLives;

} // namespace trade
