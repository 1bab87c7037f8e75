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
    return {{QStringLiteral("Amount"), QStringLiteral("Amount")},
            {before, before},
            {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")}};
}

std::vector<doc::Rule> NumberAndDateRules()
{
    return {{QStringLiteral("OrderNo=Null Or OrderNo=''"), QStringLiteral("单据编号不能为空！"), QStringLiteral("dbOrderNo")},
            {QStringLiteral("OrderDate=Null"), QStringLiteral("开单日期不能为空！"), QStringLiteral("dbOrderDate")}};
}

std::vector<doc::Rule> OrderRules(const TradeSide &side, const OrderTexts &t)
{
    const QString party = side.bills().party;
    std::vector<doc::Rule> rules = NumberAndDateRules();
    rules.push_back({party + QStringLiteral("=Null Or ") + party + QStringLiteral("=''"), t.party, side.partyEdit});
    rules.push_back({QStringLiteral("(SettleTypeFlag=1 Or SettleTypeFlag=3) And (StoreNo=Null Or StoreNo='')"), t.store,
                     QStringLiteral("suidbStoreName")});
    rules.push_back({QString(), t.noLines, QString(), false, true});
    rules.push_back({QStringLiteral("SettleTypeFlag=2 And PreAmount=Null"), t.prepay, QStringLiteral("suidbPreAmount")});
    rules.push_back({QStringLiteral("(SettleTypeFlag=2 Or SettleTypeFlag=3) And (RePayType=Null Or RePayType='')"),
                     t.account, QStringLiteral("suidbRePayType")});
    return rules;
}

std::vector<doc::Rule> BillRules(const TradeSide &side, const BillTexts &t)
{
    const QString party = side.bills().party;
    std::vector<doc::Rule> rules = NumberAndDateRules();
    rules.push_back({party + QStringLiteral("=Null Or ") + party + QStringLiteral("=''"), t.party, side.partyEdit});
    rules.push_back({QStringLiteral("StoreNo=Null Or StoreNo=''"), t.store, QStringLiteral("suidbStoreName")});
    rules.push_back({QString(), t.noLines, QString(), false, true});
    rules.push_back({QStringLiteral("CollateType=1 And (RePayType=Null Or RePayType='')"), t.account,
                     QStringLiteral("suidbRePayType")});
    return rules;
}

doc::RedCopy OrderRedCopy(const TradeSide &side)
{
    const QString before = side.bills().lineAmount;
    return {.negate = {QStringLiteral("Amount"), QStringLiteral("PreAmount"), QStringLiteral("TaxAmount"), before},
            .reset = {QStringLiteral("FinishFlag")},
            .lineNegate = {QStringLiteral("Quantity"), QStringLiteral("UnitQuantity"), QStringLiteral("Amount"),
                           QStringLiteral("TaxAmount"), before},
            .lineReset = {side.progress, QStringLiteral("ReturnQty")}};
}

} // namespace trade
