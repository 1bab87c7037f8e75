/*
 * Reads stock, switches and prices of goods, and keeps the marks that decide which operators see a
 * client. SetClientShare writes the marks into JBClient.OperatorRight and ClientShareFilterOf
 * builds the condition that looks for them, so both must keep the same P…P form. The queries bind
 * their values, while the filter is returned as SQL text with its value quoted in.
 */
#include "shell/calc/Calc.h"

#include "platform/db/Value.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/Rights.h"

#include <QStringList>

namespace ProAndFunc {

qdb::Decimal GetStockQuantity(const QString &storeNo, const QString &goodsNo)
{
    // Placeholders are filled by position, so each condition and its value must be added together.
    // With both arguments empty the sum runs over the whole table.
    QStringList conditions;
    QVariantList params;
    if (!goodsNo.isEmpty()) {
        conditions << QStringLiteral("GoodsNo=?");
        params << goodsNo;
    }
    if (!storeNo.isEmpty()) {
        conditions << QStringLiteral("StoreNo=?");
        params << storeNo;
    }
    QString sql = QStringLiteral("Select Sum(Quantity) As Quantity From CKCurrStore");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" Where ") + conditions.join(QStringLiteral(" And "));
    return qdb::Decimal::fromVariant(DMFM.PADOConnetion1.scalar(sql, params)).value_or(qdb::Decimal());
}

bool GetGoodsFlag(const QString &goodsNo, int kind)
{
    // Indexed by kind - 1, so the order must follow GoodsFlagKind. A column name cannot be bound;
    // the range check below keeps the index inside this table.
    static const char *const columns[] = {"StopFlag", "DiscountFlag", "StoreFlag", "CombineFlag", "NewFlag"};
    if (kind < GoodsStop || kind > GoodsNew)
        return false;
    const QVariant v = DMFM.PADOConnetion1.scalar(
        QStringLiteral("Select %1 From JBGoods Where GoodsNo=?").arg(QLatin1String(columns[kind - 1])), {goodsNo});
    return !v.isNull() && v.toInt() == 1;
}

qdb::Decimal GetGoodsPrice(const QString &goodsNo, int priceType)
{
    const char *column = priceType == GoodsCostPrice ? "CostPrice" : priceType == GoodsMaxBuyPrice ? "MaxBPrice" : nullptr;
    if (!column)
        return qdb::Decimal();
    const QVariant v = DMFM.PADOConnetion1.scalar(
        QStringLiteral("Select %1 From JBGoods Where GoodsNo=?").arg(QLatin1String(column)), {goodsNo});
    return qdb::Decimal::fromVariant(v).value_or(qdb::Decimal());
}

void SetClientShare(const QString &clientNo, const QString &userNo, bool remove)
{
    // The closing P keeps user 1 (P1P) from matching user 12 (P12P). Adding a first mark to a null
    // OperatorRight ends its visibility to everyone, as ClientShareFilterOf lets null through;
    // removing the last mark leaves an empty text, not null.
    const QString mark = QStringLiteral("P") + userNo + QStringLiteral("P");
    if (remove)
        DMFM.PADOConnetion1.execute(
            QStringLiteral("Update JBClient Set OperatorRight=replace(OperatorRight, ?, '')"
                           " Where ClientNo=? And strpos(coalesce(OperatorRight, ''), ?)>0"),
            {mark, clientNo, mark});
    else
        DMFM.PADOConnetion1.execute(
            QStringLiteral("Update JBClient Set OperatorRight=coalesce(OperatorRight, '') || ?"
                           " Where ClientNo=? And strpos(coalesce(OperatorRight, ''), ?)=0"),
            {mark, clientNo, mark});
}

QString ClientShareFilter(const QString &userNo, const QString &userCode, bool quoted)
{
    return ClientShareFilterOf(userNo, IsSystemAdmin(userCode), quoted);
}

QString ClientShareFilterOf(const QString &userNo, bool systemAdmin, bool quoted)
{
    if (systemAdmin)
        return QStringLiteral(" 1=1 ");
    // The user number is escaped first, so that % or _ in it match only themselves, and then
    // quoted with its wildcards. User 12 gives '%P12P%', and with quoted ''%P12P%''.
    const QString pattern = qdb::quoteLiteral(QStringLiteral("%P") + qdb::escapeLike(userNo) + QStringLiteral("P%"));
    QString condition = QStringLiteral(" (OperatorRight Is Null Or OperatorRight Like ") + pattern + QStringLiteral(") ");
    if (quoted)
        condition.replace(QLatin1Char('\''), QLatin1String("''"));
    return condition;
}

} // namespace ProAndFunc
