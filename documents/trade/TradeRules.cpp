/*
 * Turns a TradeSide into the data that drives the trade documents: footer columns, header totals,
 * checks, red-copy columns and the source lines a bill may draw on. Each function builds a fresh
 * value from the side and the caller's messages and keeps no state. Conditions and quantities are
 * composed as text from column names, so the compiler does not catch a misspelt column. The party
 * and amount columns come from side.bills(), which lets one function serve both purchase and
 * sales.
 */
#include "documents/trade/TradeRules.h"


namespace trade {

QStringList GoodsFooter(const TradeSide &side)
{
    return {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), side.bills().lineAmount,
            QStringLiteral("TaxAmount"), QStringLiteral("Amount")};
}

std::vector<std::pair<QString, QString>> OrderTotals(const TradeSide &side)
{
    const QString before = side.bills().lineAmount;
    // Both names of a pair are equal because the header total and the summed line column are
    // called the same. The cost joins only when its name differs from the amount before tax;
    // otherwise that column would be listed twice.
    std::vector<std::pair<QString, QString>> totals = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                                                        {before, before},
                                                        {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")}};
    // the cost of the goods sold (sales) is a total of its own
    if (const QString cost = side.bills().goodsCost; cost != before)
        totals.emplace_back(cost, cost);
    return totals;
}

std::vector<doc::Rule> OrderRules(const TradeSide &side, const OrderTexts &t)
{
    const QString party = side.bills().party;
    std::vector<doc::Rule> rules = doc::NumberAndDateRules();
    // Null and empty text both count as a missing party; the column differs by side, so its name
    // is spliced into the condition twice.
    rules.push_back({party + QStringLiteral("=Null Or ") + party + QStringLiteral("=''"), t.party, side.partyEdit});
    // Modes 1 and 3 need a store, modes 2 and 3 an account, so mode 3 needs both and mode 2 passes
    // without a store.
    rules.push_back({QStringLiteral("(SettleTypeFlag=1 Or SettleTypeFlag=3) And (StoreNo=Null Or StoreNo='')"), t.store,
                     QStringLiteral("suidbStoreName")});
    rules.push_back({.message = t.noLines, .noLines = true});
    rules.push_back({QStringLiteral("SettleTypeFlag=2 And PreAmount=Null"), t.prepay, QStringLiteral("suidbPreAmount")});
    rules.push_back({QStringLiteral("(SettleTypeFlag=2 Or SettleTypeFlag=3) And (RePayType=Null Or RePayType='')"),
                     t.account, QStringLiteral("suidbRePayType")});
    return rules;
}

namespace {

// Number, date, party, the second column's check, lines, account.
std::vector<doc::Rule> billRules(const TradeSide &side, const BillTexts &t, const QString &column, const QString &focus)
{
    // Shared by goods bills and expenses, which differ only in the column checked after the party
    // and the box that goes with it. t.store is the message for that column whatever it holds.
    const QString party = side.bills().party;
    std::vector<doc::Rule> rules = doc::NumberAndDateRules();
    rules.push_back({party + QStringLiteral("=Null Or ") + party + QStringLiteral("=''"), t.party, side.partyEdit});
    rules.push_back({column + QStringLiteral("=Null Or ") + column + QStringLiteral("=''"), t.store, focus});
    rules.push_back({.message = t.noLines, .noLines = true});
    // The account is demanded only for CollateType 1; with another value an empty RePayType
    // passes.
    rules.push_back({QStringLiteral("CollateType=1 And (RePayType=Null Or RePayType='')"), t.account,
                     QStringLiteral("suidbRePayType")});
    return rules;
}

} // namespace

std::vector<doc::Rule> BillRules(const TradeSide &side, const BillTexts &t)
{
    return billRules(side, t, QStringLiteral("StoreNo"), QStringLiteral("suidbStoreName"));
}

std::vector<doc::Rule> ExpenseRules(const TradeSide &side, const BillTexts &t)
{
    return billRules(side, t, QStringLiteral("ExpenseType"), QStringLiteral("suidbExpenseType"));
}

std::vector<doc::Rule> PayRules(const TradeSide &side, const PayRuleTexts &t)
{
    const QString party = side.bills().party;
    std::vector<doc::Rule> rules = doc::NumberAndDateRules();
    rules.push_back({party + QStringLiteral("=Null Or ") + party + QStringLiteral("=''"), t.party, side.partyEdit});
    rules.push_back({QStringLiteral("PayType=Null"), t.type, QStringLiteral("suicmbPayType")});
    // Types 3 and 4 only shift value between prepayment and open balance, so they need no account.
    // Types 1, 2 and 5 do. A missing type is already covered by the rule before.
    rules.push_back({QStringLiteral("PayType<>3 And PayType<>4 And (RePayType=Null Or RePayType='')"), t.account,
                     QStringLiteral("suidbRePayType")});
    // Only Null is refused here; an amount of 0 passes this rule.
    rules.push_back({QStringLiteral("Amount=Null"), t.amount, QStringLiteral("suidbPayAmount")});
    return rules;
}

doc::RedCopy OrderRedCopy(const TradeSide &side)
{
    const QString before = side.bills().lineAmount;
    // Negated columns keep their size with the sign turned, so a quantity of 10 becomes -10.
    // Progress and ReturnQty are reset instead, since they record what happened to the original
    // order and not to its red copy.
    doc::RedCopy copy{.negate = {QStringLiteral("Amount"), QStringLiteral("PreAmount"), QStringLiteral("TaxAmount"), before},
                      .reset = {QStringLiteral("FinishFlag")},
                      .lineNegate = {QStringLiteral("Quantity"), QStringLiteral("UnitQuantity"), QStringLiteral("Amount"),
                                     QStringLiteral("TaxAmount"), before},
                      .lineReset = {side.progress, QStringLiteral("ReturnQty")}};
    // Where cost and amount before tax share a column, it is already in both lists and must not be
    // entered again.
    if (const QString cost = side.bills().goodsCost; cost != before) {
        copy.negate << cost;
        copy.lineNegate << cost;
    }
    return copy;
}

std::vector<doc::Source> BillSources(const TradeSide &side)
{
    // a line of the bill takes at most what its source line has not yet
    // received (delivered); a return made from a return order besides at most
    // what the order it returns against received and has not had back yet.
    // Taking a receipt (delivery) back leaves the order line no less received
    // than it has had back: it gives back at most what the line holds.
    const QString open = QStringLiteral("Abs(IsNull(Quantity,0))-Abs(IsNull(") + side.progress + QStringLiteral(",0))");
    // With 4 received and 1 of them returned, 3 are held. The open quantity above uses Abs on both
    // parts, so 10 ordered with 4 received, or -10 with -4, leaves 6 open alike.
    const QString held = QStringLiteral("IsNull(") + side.progress + QStringLiteral(",0)-IsNull(ReturnQty,0)");
    const QString orderLines = side.lines(side.order), returnLines = side.lines(side.returnOrder);
    // The smaller of two limits. A return line of 5 with 1 already moved has 4 open; if its order
    // line received 8 and has had 6 back, only 2 remain there, so the result is 2. When no order
    // line matches, the subselect gives Null and Coalesce falls back to the line's own open
    // quantity.
    const QString returnOpen = QStringLiteral("Least(") + open + QStringLiteral(", Coalesce((Select IsNull(o.") +
                               side.progress + QStringLiteral(",0)-IsNull(o.ReturnQty,0) From ") + orderLines +
                               QStringLiteral(" o Where o.OrderNo=") + returnLines + QStringLiteral(".RelateOrderNo And o.SerialNo=") +
                               returnLines + QStringLiteral(".OrderSerialNo), ") + open + QStringLiteral("))");
    // Both sources link through the same BillOrderNo, RelatedOrderNo and OrderSerialNo columns.
    // Only the InOutTypeNo condition tells whether the number belongs to an order or a return
    // order, so the two types must stay distinct.
    const auto source = [&](const QString &table, const QString &type, const QString &word, const QString &openQty,
                            const QString &openWord, const QString &heldQty, const QString &heldWord) {
        return doc::Source{.link = QStringLiteral("BillOrderNo"),
                           .table = table,
                           .when = QStringLiteral("InOutTypeNo=") + type,
                           .word = word,
                           .finished = side.sourceFinished,
                           .stopped = side.sourceStopped,
                           .lineOrder = QStringLiteral("RelatedOrderNo"),
                           .lineSerial = QStringLiteral("OrderSerialNo"),
                           .open = openQty,
                           .openWord = openWord,
                           .held = heldQty,
                           .heldWord = heldWord};
    };
    // Only the order source carries a held quantity; the return order source leaves it and its
    // word empty.
    return {source(side.order, QStringLiteral("1"), side.orderWord, open, side.notYetMoved, held, side.keptMoved),
            source(side.returnOrder, QStringLiteral("2"), side.returnWord, returnOpen, QStringLiteral("未退货"), {}, {})};
}

// Return order lines name their order in RelateOrderNo, while goods bill lines use RelatedOrderNo;
// the two spellings are not interchangeable. With 8 received and 3 returned, 5 can still go back.
std::vector<doc::Source> ReturnOrderSources(const TradeSide &side)
{
    // what was received (delivered) on the order's line and not yet returned
    return {{.link = QStringLiteral("ReturnOrderNo"),
             .table = side.order,
             .word = side.orderWord,
             .lineOrder = QStringLiteral("RelateOrderNo"),
             .lineSerial = QStringLiteral("OrderSerialNo"),
             .open = QStringLiteral("IsNull(") + side.progress + QStringLiteral(",0)-IsNull(ReturnQty,0)"),
             .openWord = QStringLiteral("可退货")}};
}

} // namespace trade
