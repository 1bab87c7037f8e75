/*
 * Builds the SQL that reads goods for document lines and turns the rows into the facts a
 * recalculation uses. A GoodsRead gathers bound values and computed columns, then of or where
 * wraps them into one statement, so bind and add have to come first. The facts come from a dataset
 * row or from a fixed column list; both pass through factsFrom, so the same defaults hold
 * whichever way they were read.
 */
#include "documents/framework/LineGoods.h"

#include "platform/db/DataSet.h"

namespace doc {

namespace {

// GoodsNo stays first: FactsOf over a result takes column 0 as the goods number and finds the
// others by name.
const QString kFactColumns = QStringLiteral(
    "GoodsNo, BaseUnit, SmallUnit, BigUnit, SmallUnitQty, BigUnitQty, SUBRefPrice, SUSRefPrice, BUBRefPrice, "
    "BUSRefPrice, MaxBPrice, DiscountFlag");

// The facts from a row's columns, each looked up by its name.
template <class Value> GoodsFacts factsFrom(Value &&value)
{
    const auto number = [&](const char *n) { return qdb::Decimal::fromVariant(value(n)).value_or(qdb::Decimal()); };
    const auto text = [&](const char *n) { return value(n).toString(); };
    GoodsFacts f;
    f.found = true;
    f.units = {text("BaseUnit"),    text("SmallUnit"),   text("BigUnit"),     number("SmallUnitQty"),
               number("BigUnitQty"), number("SUBRefPrice"), number("SUSRefPrice"), number("BUBRefPrice"),
               number("BUSRefPrice")};
    f.maxBuyPrice = number("MaxBPrice");
    const QVariant flag = value("DiscountFlag");
    f.noDiscount = !flag.isNull() && flag.toInt() == 1;
    return f;
}

} // namespace

QString GoodsRead::bind(const QVariant &value)
{
    m_params << value;
    // Taken after the append, the size is the value's own number: the first bind returns "$1", the
    // second "$2".
    return QLatin1Char('$') + QString::number(m_params.size());
}

void GoodsRead::add(const QString &name, const QString &expression)
{
    m_columns += QStringLiteral(", (") + expression + QStringLiteral(") As ") + name;
}

qdb::Connection::Statement GoodsRead::of(const QString &found, const QStringList &further) const
{
    QString columns;
    for (const QString &c : further)
        columns += QStringLiteral(", f.") + c;
    return {QStringLiteral("Select g.*") + columns + m_columns + QStringLiteral(" From (") + found +
                QStringLiteral(") f Join JBGoods g On g.GoodsNo=f.GoodsNo"),
            m_params};
}

qdb::Connection::Statement GoodsRead::where(const QString &condition) const
{
    return {QStringLiteral("Select g.*") + m_columns + QStringLiteral(" From JBGoods g Where ") + condition, m_params};
}

GoodsFacts FactsOf(const qdb::DataSet &goods)
{
    return factsFrom([&goods](const char *n) {
        const qdb::Field *f = goods.findField(QLatin1String(n));
        // A column the dataset lacks reads as null, hence as 0, empty text or no flag.
        return f ? f->value() : QVariant();
    });
}

qdb::Connection::Statement FactsStatement(const QStringList &goodsNos)
{
    // The numbers travel as one text split at line feeds, so the SQL is the same for any count; a
    // number must not contain a line feed itself.
    return {QStringLiteral("Select ") + kFactColumns +
                QStringLiteral(" From JBGoods Where GoodsNo = any(string_to_array($1, chr(10))::text[])"),
            {goodsNos.join(QLatin1Char('\n'))}};
}

qdb::Connection::Statement FactsStatementOf(const QString &goodsQuery, const QVariantList &params)
{
    return {QStringLiteral("Select ") + kFactColumns + QStringLiteral(" From JBGoods Where GoodsNo In (") + goodsQuery +
                QLatin1Char(')'),
            params};
}

std::vector<std::pair<QString, GoodsFacts>> FactsOf(const qdb::Result &r)
{
    std::vector<std::pair<QString, GoodsFacts>> out;
    for (int row = 0; row < r.rowCount(); ++row)
        out.emplace_back(r.value(row, 0).toString(), factsFrom([&](const char *n) { return r.value(row, QLatin1String(n)); }));
    return out;
}

} // namespace doc
