/*
 * Answers questions about stored bills and clients with single statements on conn(), and writes
 * one header column. Table and column names pass through ident() because a parameter cannot stand
 * for an identifier, while values are bound. The two IsGeneratedBy functions share generatedBy,
 * which first reads the bill's BillOrderNo through GetOrderFieldText. No function here starts a
 * transaction, so a caller that acts on an answer must keep the data from changing itself.
 */
#include "documents/framework/BillState.h"
#include "documents/framework/DocHelpers.h"

using doc::conn;
using doc::ident;

namespace {

// Source names this bill in LinkField and is audited, with a condition of its own.
bool generatedBy(const QString &billTable, const QString &sourceTable, const QString &linkField,
                 const QString &orderNo, const QString &sourceCondition)
{
    // A bill with no BillOrderNo ends here without a second query. The number serves only for this
    // test; the query below searches by orderNo.
    QString source;
    GetOrderFieldText(billTable, QStringLiteral("BillOrderNo"), source, orderNo);
    if (source.isEmpty())
        return false;
    // sourceCondition joins the statement as SQL text, so it must be fixed text and never a value.
    // A null CheckFlag counts as not audited.
    const qdb::Result r = conn().query(QStringLiteral("Select OrderNo From ") + ident(sourceTable) +
                                           QStringLiteral(" Where ") + ident(linkField) +
                                           QStringLiteral("=? And IsNull(CheckFlag,0)=1 And ") + sourceCondition,
                                       {orderNo});
    return r.rowCount() > 0 && !r.value(0, 0).toString().isEmpty();
}

} // namespace

void SetOrderField(const QString &Table, const QString &OrderNo, const QString &Field, const QString &Value)
{
    // An empty Value is stored as NULL, not as an empty string. An OrderNo that matches no bill
    // changes nothing and is not reported here.
    conn().execute(QStringLiteral("update ") + ident(Table) + QStringLiteral(" set ") + ident(Field) +
                       QStringLiteral("=? where OrderNo=?"),
                   {Value.isEmpty() ? QVariant() : QVariant(Value), OrderNo});
}

// The text comes back both in Value and as the result. A missing bill, a null and an empty column
// all give an empty string, so callers cannot tell them apart.
QString GetOrderFieldText(const QString &Table, const QString &Field, QString &Value, const QString &OrderNo)
{
    const qdb::Result r = conn().query(QStringLiteral("select ") + ident(Field) + QStringLiteral(" from ") +
                                           ident(Table) + QStringLiteral(" where OrderNo=?"),
                                       {OrderNo});
    Value = r.rowCount() > 0 && !r.isNull(0, 0) ? r.value(0, 0).toString() : QString();
    return Value;
}

bool IsGeneratedBySettledOrder(const QString &BillTable, const QString &SourceTable, const QString &LinkField,
                               const QString &OrderNo)
{
    // The brackets are needed because generatedBy appends this after And; without them,
    // SettleTypeFlag=3 alone would match bills that do not link to this one.
    return generatedBy(BillTable, SourceTable, LinkField, OrderNo,
                       QStringLiteral("(SettleTypeFlag=1 Or SettleTypeFlag=3)"));
}

bool IsGeneratedByCollatedBill(const QString &BillTable, const QString &SourceTable, const QString &LinkField,
                               const QString &OrderNo)
{
    return generatedBy(BillTable, SourceTable, LinkField, OrderNo, QStringLiteral("IsNull(CollateType,0)=1"));
}

// Looks for another bill of the same source with a nonzero OrderPreAmt. If A has 0 and B has 200,
// the answer is false for A and true for B, whose own amount is not counted.
bool IsPrepaymentUnused(const QString &Table, const QString &SourceOrderNo, const QString &OwnOrderNo)
{
    return conn()
               .query(QStringLiteral("Select OrderNo From ") + ident(Table) +
                          QStringLiteral(" Where BillOrderNo=? And OrderNo<>? And IsNull(OrderPreAmt,0)<>0 Limit 1"),
                      {SourceOrderNo, OwnOrderNo})
               .rowCount() == 0;
}

namespace {
// The position is the Kind of GetClientCredit, and GetClientFigures reads the first three in this
// order, so reordering changes both. Nulls count as 0: NeedRecive 1000 with AdvanceAmount 300
// gives 700.
const char *const kClientFigures[] = {
    "round(IsNull(NeedRecive,0)-IsNull(AdvanceAmount,0),2)",
    "IsNull(SDayMax,0)",
    "round(IsNull(SAmountMax,0),2)",
    "IsNull(AdvanceAmount,0)",
};
} // namespace

qdb::Decimal GetClientCredit(const QString &ClientNo, int Kind)
{
    // Keeps the index inside kClientFigures. An unknown Kind, an unknown client and an unreadable
    // value all return the default Decimal.
    if (Kind < 0 || Kind > 3)
        return qdb::Decimal();
    const qdb::Result r = conn().query(QStringLiteral("Select ") + QLatin1String(kClientFigures[Kind]) +
                                           QStringLiteral(" From JBClient Where ClientNo=?"),
                                       {ClientNo});
    if (r.rowCount() == 0)
        return qdb::Decimal();
    return qdb::Decimal::fromVariant(r.value(0, 0)).value_or(qdb::Decimal());
}

std::array<qdb::Decimal, 3> GetClientFigures(const QString &ClientNo)
{
    // One statement reads the three figures, so they come from the same state of the client's row.
    const qdb::Result r = conn().query(QStringLiteral("Select ") + QLatin1String(kClientFigures[0]) + QLatin1Char(',') +
                                           QLatin1String(kClientFigures[1]) + QLatin1Char(',') +
                                           QLatin1String(kClientFigures[2]) +
                                           QStringLiteral(" From JBClient Where ClientNo=?"),
                                       {ClientNo});
    std::array<qdb::Decimal, 3> out{};
    for (int k = 0; k < 3 && r.rowCount() > 0; ++k)
        out[size_t(k)] = qdb::Decimal::fromVariant(r.value(0, k)).value_or(qdb::Decimal());
    return out;
}

// Text is written only when a line is found; on false it keeps what the caller had in it.
bool FindBelowCostLine(bool Check, const QString &LinesTable, const QString &OrderNo, QString &Text)
{
    if (!Check)
        return false;
    // The comparison is strict: with a cost of 10, a price of 9.99 is reported and 10 is not.
    // Goods missing from JBGoods count as cost 0. The lowest SerialNo decides which line is named.
    const qdb::Result r = conn().query(QStringLiteral("Select b.GoodsCode, b.GoodsName From ") + ident(LinesTable) +
                                           QStringLiteral(" a Left Join JBGoods b On a.GoodsNo=b.GoodsNo"
                                                          " Where IsNull(b.CostPrice,0)>IsNull(a.Price,0) And a.OrderNo=?"
                                                          " Order By a.SerialNo Limit 1"),
                                       {OrderNo});
    if (r.rowCount() == 0)
        return false;
    Text = QStringLiteral("[") + r.value(0, 0).toString() + QStringLiteral("]") + r.value(0, 1).toString();
    return true;
}

// Text is expected in the form FindBelowCostLine gives it, the code in brackets and then the name,
// since it is placed directly after "商品".
QString BelowCostMessage(const QString &Text)
{
    return QStringLiteral("商品") + Text +
           QStringLiteral(" 不允许单价低于成本销售，若允许低于成本价销售，请在帐套选项设置！");
}
