/*
 * Turns rows of a source bill into INSERT statements for goods bills and payment bills, with the
 * table and party column names taken from the SideDef so that both sides share one path. Each
 * writer collects columns in an Insert, which numbers the bound values, and runs it on the
 * caller's connection. Header writers read the source's current row, while the goods lines writer
 * walks its whole dataset. The goods header has to be written before its lines, because the lines
 * writer ends by updating that header's totals. Negation and cost lookups are left to SQL, so
 * those results are not known on the client.
 */
#include "documents/framework/GeneratedBills.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

namespace doc {

namespace {

// One INSERT built column by column, every value bound.
class Insert {
public:
    explicit Insert(QString table) : m_table(std::move(table)) {}
    // column := a value
    Insert &set(const QString &column, const QVariant &v)
    {
        // The value goes in first, so the list's new size is its 1-based placeholder: the third
        // bound value is $3.
        m_params << v;
        return expr(column, QStringLiteral("$") + QString::number(m_params.size()));
    }
    // column := an SQL expression over the values bound so far ($n)
    Insert &expr(const QString &column, const QString &sql)
    {
        // Columns and expressions are parallel lists and must grow together. Parameters are
        // counted apart from them, since one expression may use several placeholders or share one
        // with another column.
        m_columns << column;
        m_exprs << sql;
        return *this;
    }
    // The placeholder the next bound value gets.
    QString bind(const QVariant &v)
    {
        // Adds a parameter without a column. The returned placeholder has to appear in a later
        // expr(), and may appear in more than one.
        m_params << v;
        return QStringLiteral("$") + QString::number(m_params.size());
    }
    void run(qdb::Connection &conn) const
    {
        // Table and column names go into the text as they stand, so they must come from literals
        // or a SideDef, not from data; only values are bound.
        conn.execute(QStringLiteral("insert into ") + m_table + QLatin1Char('(') + m_columns.join(QLatin1Char(',')) +
                         QStringLiteral(") values (") + m_exprs.join(QLatin1Char(',')) + QLatin1Char(')'),
                     m_params);
    }

private:
    QString m_table;
    QStringList m_columns, m_exprs;
    QVariantList m_params;
};

// A field of the current row; a missing field reads as null.
QVariant val(const qdb::DataSet &ds, const QString &name)
{
    // A misspelt or absent column gives null here without an error, so a wrong name shows up only
    // as an empty column in the written bill.
    const qdb::Field *f = ds.findField(name);
    return f ? f->value() : QVariant();
}

// A field of the current row; a missing or null field reads as an empty text.
QVariant text(const qdb::DataSet &ds, const QString &name)
{
    // Used for the party number, so that a bill without a party stores an empty text and not null.
    const QVariant v = val(ds, name);
    return v.isNull() ? QVariant(QString(QLatin1String(""))) : v;
}

// A money value of the source, negated on the server when not positive (the
// server's exact arithmetic, never the client's).
QString signedAmount(Insert &ins, const QVariant &amount, bool positive)
{
    // The cast binds tighter than the minus, so the parameter becomes numeric before it is
    // negated: 120.50 bound as $13 gives -($13)::numeric, which is -120.50. A null stays null, and
    // an amount already negative turns positive.
    const QString p = ins.bind(amount);
    return positive ? p : QStringLiteral("-(") + p + QStringLiteral(")::numeric");
}

QString detailOf(const QString &table) { return table + QStringLiteral("Detail"); }

} // namespace

void InsertGoodsBill(qdb::Connection &conn, const Generator &g, qdb::DataSet &source, const QString &orderNo,
                     const QString &memo)
{
    const SideDef &s = g.side;
    Insert ins(s.goodsBill);
    ins.set(QStringLiteral("OrderNo"), orderNo)
        .set(QStringLiteral("OrderDate"), val(source, QStringLiteral("OrderDate")))
        .set(s.party, text(source, s.party))
        .set(QStringLiteral("StoreNo"), val(source, QStringLiteral("StoreNo")))
        .set(QStringLiteral("InOutTypeNo"), g.fromReturn ? 2 : 1)
        .set(QStringLiteral("BillOrderNo"), val(source, QStringLiteral("OrderNo")));
    for (const char *c : {"DepartmentNo", "EmployeeNo", "Operator"})
        ins.set(QLatin1String(c), val(source, QLatin1String(c)));
    // These amounts are provisional: once lines are inserted, InsertGoodsBillLines replaces Amount
    // and CKAmount with the sums of the lines.
    ins.set(QStringLiteral("PayAmount"), 0)
        .set(QStringLiteral("Amount"), val(source, QStringLiteral("Amount")))
        .set(QStringLiteral("CKAmount"), val(source, s.goodsCost))
        .set(QStringLiteral("PatchAmount"), 0)
        .set(QStringLiteral("CheckFlag"), 1)
        .set(QStringLiteral("CheckDate"), g.checkDate)
        .set(QStringLiteral("CheckMan"), g.userName);
    for (const char *c : {"RePayType", "RecordCount", "RedFlag", "RedDate", "RedMan"})
        ins.set(QLatin1String(c), val(source, QLatin1String(c)));
    // A missing or null SettleTypeFlag converts to 0 and so gives CollateType 0.
    ins.set(QStringLiteral("Memo"), memo)
        .set(QStringLiteral("CollateType"), val(source, QStringLiteral("SettleTypeFlag")).toInt() == 3 ? 1 : 0)
        .run(conn);
}

void InsertGoodsBillLines(qdb::Connection &conn, const Generator &g, qdb::DataSet &lines, const QString &orderNo)
{
    const SideDef &s = g.side;
    const QString table = detailOf(s.goodsBill);
    // the goods' current cost instead of the line's own price
    const bool goodsCost = s.costFromGoods || g.fromReturn;
    // Without a SerialNo column the new line gets 1, while OrderSerialNo further down stays null.
    const bool hasSerial = lines.findField(QStringLiteral("SerialNo")) != nullptr;
    for (lines.first(); !lines.eof(); lines.next()) {
        Insert ins(table);
        ins.set(QStringLiteral("OrderNo"), orderNo)
            .set(QStringLiteral("SerialNo"), hasSerial ? val(lines, QStringLiteral("SerialNo")) : QVariant(1));
        for (const QString &c : {QStringLiteral("GoodsNo"), QStringLiteral("Quantity"), QStringLiteral("OrigPrice"),
                                 QStringLiteral("Price"), QStringLiteral("DisCount"), s.lineAmount,
                                 QStringLiteral("TaxRate"), QStringLiteral("TaxAmount"), QStringLiteral("Amount"),
                                 QStringLiteral("Unit"), QStringLiteral("MixUnit"), QStringLiteral("UnitRate"),
                                 QStringLiteral("Memo")})
            ins.set(c, val(lines, c));
        if (goodsCost) {
            // GoodsNo and Quantity were bound above already, but set() does not return their
            // placeholders, so they are bound again to be used inside the expressions.
            const QString goods = ins.bind(val(lines, QStringLiteral("GoodsNo")));
            const QString qty = ins.bind(val(lines, QStringLiteral("Quantity")));
            QString cost = QStringLiteral("(Select CostPrice From JBGoods Where GoodsNo=") + goods + QStringLiteral(")");
            QString amount = cost + QStringLiteral("*(") + qty + QStringLiteral(")::numeric");
            // Each bind() returns the number of its own value, so the text and the parameters
            // agree whichever of the two calls runs first.
            if (!g.reverses.isEmpty()) {
                // (the goods' cost only where the reversed bill has no such line)
                const QString reversed = QStringLiteral(" From ") + table + QStringLiteral(" Where OrderNo=") +
                                         ins.bind(g.reverses) + QStringLiteral(" And SerialNo=") +
                                         ins.bind(hasSerial ? val(lines, QStringLiteral("SerialNo")) : QVariant(1)) +
                                         QStringLiteral(" And GoodsNo=") + goods;
                // The order matters: cost is wrapped first, and the amount's fallback below then
                // multiplies the wrapped cost. A reversed line with CKPrice 8 and CKAmount 80
                // gives 8 and -80; if its CKAmount is null, the amount is 8 times this line's
                // quantity.
                cost = QStringLiteral("Coalesce((Select CKPrice") + reversed + QStringLiteral("), ") + cost +
                       QStringLiteral(")");
                amount = QStringLiteral("Coalesce(-(Select CKAmount") + reversed + QStringLiteral("), ") + cost +
                         QStringLiteral("*(") + qty + QStringLiteral(")::numeric)");
            }
            ins.expr(QStringLiteral("CKPrice"), cost).expr(QStringLiteral("CKAmount"), amount);
        } else {
            // Reached for purchases that do not come from a return. The line's own price is the
            // cost, and g.reverses plays no part.
            ins.set(QStringLiteral("CKPrice"), val(lines, QStringLiteral("Price")))
                .set(QStringLiteral("CKAmount"), val(lines, s.lineAmount));
        }
        ins.set(QStringLiteral("PatchPrice"), 0)
            .set(QStringLiteral("PatchAmount"), 0)
            .set(QStringLiteral("RelatedOrderNo"), val(lines, QStringLiteral("OrderNo")))
            .set(QStringLiteral("OrderSerialNo"), val(lines, QStringLiteral("SerialNo")))
            .run(conn);
    }
    // Runs after the loop so that it sums the stored lines, including costs the server worked out.
    // With no lines both sums are null, and they overwrite the header's amounts.
    conn.execute(QStringLiteral("update ") + s.goodsBill +
                     QStringLiteral(" a set CKAmount=(select sum(IsNull(b.CKAmount,0)) from ") + table +
                     QStringLiteral(" b where b.OrderNo=a.OrderNo), Amount=(select sum(c.Amount) from ") + table +
                     QStringLiteral(" c where c.OrderNo=a.OrderNo) where a.OrderNo=$1"),
                 {orderNo});
}

void InsertPayBill(qdb::Connection &conn, const Generator &g, qdb::DataSet &source, const QString &orderNo,
                   const QString &memo, int payType, bool positive)
{
    const SideDef &s = g.side;
    Insert ins(s.payBill);
    ins.set(QStringLiteral("OrderNo"), orderNo)
        .set(QStringLiteral("OrderDate"), val(source, QStringLiteral("OrderDate")))
        .set(s.party, text(source, s.party));
    for (const char *c : {"DepartmentNo", "EmployeeNo", "Operator"})
        ins.set(QLatin1String(c), val(source, QLatin1String(c)));
    ins.set(QStringLiteral("PayType"), payType)
        .set(QStringLiteral("RePayType"), val(source, QStringLiteral("RePayType")))
        .set(QStringLiteral("CheckFlag"), 1)
        .set(QStringLiteral("CheckMan"), g.userName)
        .set(QStringLiteral("CheckDate"), g.checkDate)
        .set(QStringLiteral("LastAmount"), 0);
    // The choice rests on payType alone; a source without the chosen column gives a null Amount.
    const QVariant amount = val(source, payType == 2 ? QStringLiteral("PreAmount") : QStringLiteral("Amount"));
    ins.expr(QStringLiteral("Amount"), signedAmount(ins, amount, positive))
        .set(QStringLiteral("RecordCount"), 1)
        .set(QStringLiteral("Memo"), memo);
    for (const char *c : {"RedFlag", "RedDate", "RedMan"})
        ins.set(QLatin1String(c), val(source, QLatin1String(c)));
    ins.set(QStringLiteral("BillOrderNo"), val(source, QStringLiteral("OrderNo"))).run(conn);
}

void InsertPayBillLine(qdb::Connection &conn, const Generator &g, qdb::DataSet &source, const QString &orderNo,
                       const QString &payOrderNo, const QString &memo, bool positive)
{
    const SideDef &s = g.side;
    Insert ins(detailOf(s.payBill));
    ins.set(QStringLiteral("OrderNo"), orderNo).set(QStringLiteral("SerialNo"), 1);
    // One placeholder serves both PayOrderNo and the Exists test, so the type is decided for the
    // very number that is stored.
    const QString settles = ins.bind(payOrderNo);
    ins.expr(QStringLiteral("PayOrderNo"), settles)
        // the settled bill is an expense bill (2) or a receipt / delivery (1)
        .expr(QStringLiteral("TableType"), QStringLiteral("Case When Exists(Select 1 From ") + s.expenseBill +
                                               QStringLiteral(" Where OrderNo=") + settles +
                                               QStringLiteral(") Then 2 Else 1 End"));
    // Reads Amount whatever the pay type, so it equals the header's amount when InsertPayBill was
    // not given pay type 2 and got the same sign. NowCollated and Amount share the one parameter.
    const QString amount = signedAmount(ins, val(source, QStringLiteral("Amount")), positive);
    ins.expr(QStringLiteral("NowCollated"), amount)
        .set(QStringLiteral("Adjust"), 0)
        .expr(QStringLiteral("Amount"), amount)
        .set(QStringLiteral("Memo"), memo)
        .run(conn);
}

const SideDef &sideOf(Side s)
{
    // Function statics are built once and live until the program ends, so a Generator can hold the
    // returned reference.
    static const SideDef none;
    // The values are matched to SideDef's fields by position. Nearly all are texts, so two swapped
    // entries would still compile; a field added to the struct needs its place here and in the
    // sale entry.
    static const SideDef purchase{Side::Purchase,
                                  QStringLiteral("SupplierNo"),
                                  QStringLiteral("SupplierName"),
                                  QStringLiteral("CKJHCheck"),
                                  QStringLiteral("JHPay"),
                                  QStringLiteral("BuyAmount"),
                                  QStringLiteral("BuyAmount"),
                                  QStringLiteral("CKJHCheckOrderNO"),
                                  QStringLiteral("JHPayOrderNO"),
                                  QStringLiteral("JHExpense"),
                                  false};
    static const SideDef sale{Side::Sale,
                              QStringLiteral("ClientNo"),
                              QStringLiteral("ClientName"),
                              QStringLiteral("CKXSCheck"),
                              QStringLiteral("XSReceive"),
                              QStringLiteral("SaleAmount"),
                              QStringLiteral("CKAmount"),
                              QStringLiteral("CKXSCheckOrderNO"),
                              QStringLiteral("XSReceiveOrderNO"),
                              QStringLiteral("XSExpense"),
                              true};
    return s == Side::Purchase ? purchase : s == Side::Sale ? sale : none;
}

} // namespace doc
