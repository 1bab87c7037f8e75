/*
 * Builds checks, red copy settings and footer columns as plain values for the documents'
 * definitions, keeping no state between calls.
 */
#include "documents/stock/StockRules.h"

namespace stock {

doc::Rule Required(const QString &column, const QString &message, const QString &focus)
{
    // The condition describes the refused state, not the accepted one: StoreNo gives StoreNo=Null
    // Or StoreNo='', covering a missing and a blank value alike.
    return {column + QStringLiteral("=Null Or ") + column + QStringLiteral("=''"), message, focus};
}

doc::Rule NoLines() { return {.message = QStringLiteral("单据明细不能为空！ "), .noLines = true}; }

std::vector<doc::Rule> Rules(std::vector<doc::Rule> own)
{
    std::vector<doc::Rule> rules = doc::NumberAndDateRules();
    rules.insert(rules.end(), own.begin(), own.end());
    rules.push_back(NoLines());
    return rules;
}

doc::RedCopy GoodsRedCopy(const QStringList &header, const QStringList &moreLines)
{
    return {.negate = header, .lineNegate = QStringList{QStringLiteral("Quantity"), QStringLiteral("CKAmount")} + moreLines};
}

QStringList CostFooter() { return {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("CKAmount")}; }

QStringList CountFooter()
{
    return {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("AccountQuantity"),
            QStringLiteral("RealQuantity"), QStringLiteral("CKAmount")};
}

} // namespace stock
