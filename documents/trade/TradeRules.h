#pragma once
// The parts of the trade documents' definitions that the two sides share: the
// goods footer and header totals, the validation rules of orders and return
// orders (their messages are each document's own) and the columns a red copy
// negates.
#include "documents/framework/DocDef.h"
#include "documents/trade/TradeSide.h"

namespace trade {

// "合计" under GoodsCode, sums of Quantity, the amount before tax, TaxAmount, Amount.
QStringList GoodsFooter(const TradeSide &side);
// Amount, the amount before tax and TaxAmount from the lines.
std::vector<std::pair<QString, QString>> OrderTotals(const TradeSide &side);

// The messages of an order's checks, as each document words them.
struct OrderTexts {
    QString party;   // no party
    QString store;   // settle mode 1 or 3 without a store
    QString noLines; // no line left
    QString prepay;  // settle mode 2 without a prepayment typed (0 passes)
    QString account; // settle mode 2 or 3 without an account
};
// Number, date, party, store, lines, prepayment, account: in this order.
std::vector<doc::Rule> OrderRules(const TradeSide &side, const OrderTexts &texts);
// The messages of a goods bill's checks (receipt, delivery).
struct BillTexts {
    QString party;   // no party
    QString store;   // no store
    QString noLines; // no line left
    QString account; // settled at once ("结款") without an account
};
// Number, date, party, store, lines, account: in this order.
std::vector<doc::Rule> BillRules(const TradeSide &side, const BillTexts &texts);
// An expense bill's checks: number, date, party, type, lines, account (the
// BillTexts' store is the message of a missing type).
std::vector<doc::Rule> ExpenseRules(const TradeSide &side, const BillTexts &texts);
// A payment's checks: number, date, party, type, account (not for the types 3
// and 4), amount.
struct PayRuleTexts {
    QString party, type, account, amount;
};
std::vector<doc::Rule> PayRules(const TradeSide &side, const PayRuleTexts &texts);
// An order's red copy: amounts and quantities negated, progress reset.
doc::RedCopy OrderRedCopy(const TradeSide &side);
// The sources of a goods bill (receipt, delivery): the order a bill of type 1
// was filled from, the return order of a bill of type 2 (BillOrderNo).
std::vector<doc::Source> BillSources(const TradeSide &side);
// The source of a return order: the order it returns against (ReturnOrderNo).
std::vector<doc::Source> ReturnOrderSources(const TradeSide &side);

} // namespace trade
