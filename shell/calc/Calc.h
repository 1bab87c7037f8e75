#pragma once
// Shared calculations: period boundaries for the period shortcuts, amounts in
// Chinese capitals for printed bills, the stock and switches of a goods item,
// and the client-sharing marks with the condition that limits an operator to
// his clients. Database work runs on DMFM.PADOConnetion1, values bound.
#include "platform/db/Decimal.h"

#include <QDateTime>
#include <QString>

namespace ProAndFunc {

// First and last day of the month, week (Sunday to Saturday) or year that lies
// offset periods (signed) from the one containing date. Months and years give
// midnight; weeks keep date's time of day.
QDateTime GetMonthFirstDay(int offset, const QDateTime &date);
QDateTime GetMonthLastDay(int offset, const QDateTime &date);
QDateTime GetWeekFirstDay(int offset, const QDateTime &date);
QDateTime GetWeekLastDay(int offset, const QDateTime &date);
QDateTime GetYearFirstDay(int offset, const QDateTime &date);
QDateTime GetYearLastDay(int offset, const QDateTime &date);

enum CapitalsMode {
    CapitalsMoney = 0, // 元, 角, 分, 整; rounded to 分
    CapitalsPlain = 1, // 点 and every decimal digit
};
// The exact amount in capital numerals (壹 贰 … 拾 佰 仟 万 亿), "负" before a
// negative one; money rounded to the fen by the one rounding rule (half away
// from zero). Empty for NaN or an infinity.
QString AmountInCapitals(int mode, const qdb::Decimal &amount);
QString MoneyInCapitals(const qdb::Decimal &amount);

// Sum of CKCurrStore.Quantity over the given store and/or goods item (an empty
// argument does not restrict), exactly; 0 without rows.
qdb::Decimal GetStockQuantity(const QString &storeNo, const QString &goodsNo);

// Switches of JBGoods read by GetGoodsFlag.
enum GoodsFlagKind { GoodsStop = 1, GoodsDiscount = 2, GoodsStore = 3, GoodsCombine = 4, GoodsNew = 5 };
// The switch of the goods item equals 1 (false for an unknown item or kind).
bool GetGoodsFlag(const QString &goodsNo, int kind);

// Prices of a goods item read by GetGoodsPrice.
enum GoodsPriceKind { GoodsCostPrice = 1, GoodsMaxBuyPrice = 8 };
// The goods item's cost price (1) or highest purchase price (8), exactly; 0 for
// an unknown item, a null price or another kind.
qdb::Decimal GetGoodsPrice(const QString &goodsNo, int priceType);

// Adds userNo's mark "P<userNo>P" to JBClient.OperatorRight once, or with
// remove takes every copy of it away (an emptied value stays empty: only
// administrators see such a client). Runs in the caller's transaction.
void SetClientShare(const QString &clientNo, const QString &userNo, bool remove);

// The condition that keeps the clients an operator may see: " 1=1 " for a
// system administrator (IsSystemAdmin of userCode); otherwise clients that
// carry his mark or whose OperatorRight is null, parenthesised. With quoted the
// quotes are doubled for use inside a quoted SQL text.
QString ClientShareFilter(const QString &userNo, const QString &userCode, bool quoted);
// The same where whether he is a system administrator is known already.
QString ClientShareFilterOf(const QString &userNo, bool systemAdmin, bool quoted);

} // namespace ProAndFunc
