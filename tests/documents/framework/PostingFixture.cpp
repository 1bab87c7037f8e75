/*
 * Lays down a small firm with known figures, builds line datasets in memory, and reads the
 * database back as text or exact decimals so that a test can compare the state before and after a
 * posting. resetFirm empties the tables of postedTables and some more, then writes its rows
 * through insert. The same table list suits snapshot, so a table added to it is both emptied and
 * comparable. stock and cost are fixed queries on top of value.
 */
#include "tests/documents/framework/PostingFixture.h"

#include <QHash>
#include <algorithm>

namespace fixture {

// Builds the column list and the numbered placeholders side by side: GoodsNo and CostPrice for
// JBGoods give "insert into JBGoods (GoodsNo,CostPrice) values ($1,$2)". Table and column names go
// into the statement as they are, so they must be plain identifiers from the test code; only the
// values are bound. The row needs at least one column.
void insert(qdb::Connection &c, const char *table, Row values)
{
    QStringList cols, marks;
    QVariantList params;
    for (const auto &[name, v] : values) {
        cols << QLatin1String(name);
        params << v;
        // The size is read after the value was appended, so the first placeholder is $1.
        marks << QStringLiteral("$%1").arg(params.size());
    }
    c.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(QLatin1String(table), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
              params);
}

// Values are matched to fields by position, so each row must follow the order of the field list
// and must not be longer than it. A shorter row leaves its last fields unset. The caller owns the
// dataset.
std::unique_ptr<qdb::DataSet> lines(const QStringList &fields, std::initializer_list<QVariantList> rows)
{
    auto ds = std::make_unique<qdb::DataSet>();
    for (const QString &f : fields) {
        // The type is chosen from the name, with case counting: GoodsNo becomes String, while
        // SerialNo, OrderSerialNo and Quantity become Decimal. So does a text field whose name
        // does not end in "No", such as Memo.
        const bool text = f.endsWith(QLatin1String("No")) && f != QLatin1String("SerialNo") && f != QLatin1String("OrderSerialNo");
        ds->addField(f, text ? qdb::FieldType::String : qdb::FieldType::Decimal);
    }
    ds->createDataSet();
    for (const QVariantList &r : rows) {
        ds->append();
        for (int i = 0; i < r.size(); ++i)
            ds->field(i).setValue(r[i]);
        ds->post();
    }
    return ds;
}

// Each line is the table name, a space and the row as text, in the order of the tables given. Two
// snapshots can be compared only if they were taken with the same list.
QStringList snapshot(qdb::Connection &c, const QStringList &tables)
{
    // Keyed by the table name alone and not by connection, so the databases used in one run must
    // agree on their columns.
    static QHash<QString, QString> selectLists; // the columns do not change while the program runs
    QStringList out;
    for (const QString &t : tables) {
        QString &list = selectLists[t];
        if (list.isEmpty()) {
            // The name is lowered because the server folds unquoted names to lower case, so
            // JBGoods is found as jbgoods. Numbers above 0 leave out the system columns, and
            // dropped columns are skipped as well. An unknown table makes the regclass cast fail.
            const qdb::Result cols = c.query(QStringLiteral("select attname, format_type(atttypid, atttypmod) from pg_attribute "
                                                            "where attrelid = lower($1)::regclass and attnum > 0 "
                                                            "and not attisdropped order by attnum"),
                                             {t});
            QStringList exprs;
            for (int i = 0; i < cols.rowCount(); ++i)
                exprs << cols.value(i, 0).toString();
            list = exprs.join(QLatin1Char(','));
        }
        // A posting that is undone may leave a stock row at zero where there was none before;
        // without this filter the two states would differ. A row is dropped only if both
        // quantities are null or zero, and its Amount is not looked at.
        const QString where = t.compare(QLatin1String("CKCurrStore"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral(" where coalesce(Quantity,0) <> 0 or coalesce(LoseQty,0) <> 0")
                                  : QString();
        // The whole row is cast to one text and sorted by it, so the result does not depend on the
        // order in which the server returns rows.
        const qdb::Result r = c.query(QStringLiteral("select x::text from (select %1 from %2%3) x order by 1")
                                          .arg(list, t, where));
        for (int i = 0; i < r.rowCount(); ++i)
            out << t + QLatin1Char(' ') + r.value(i, 0).toString();
    }
    return out;
}

// Some detail tables, such as CKMoveDetail and CKLoseDetail, are not listed, so a snapshot of this
// list does not show changes in them.
QStringList postedTables()
{
    return {QStringLiteral("JBGoods"),          QStringLiteral("CKCurrStore"),        QStringLiteral("JBSupplier"),
            QStringLiteral("JBClient"),         QStringLiteral("JBAccountDetail"),    QStringLiteral("JHOrder"),
            QStringLiteral("JHOrderDetail"),    QStringLiteral("JHReOrder"),          QStringLiteral("JHReOrderDetail"),
            QStringLiteral("XSOrder"),          QStringLiteral("XSOrderDetail"),      QStringLiteral("XSReOrder"),
            QStringLiteral("XSReOrderDetail"),  QStringLiteral("CKJHCheck"),          QStringLiteral("CKJHCheckDetail"),
            QStringLiteral("CKXSCheck"),        QStringLiteral("CKXSCheckDetail"),    QStringLiteral("JHPay"),
            QStringLiteral("JHPayDetail"),      QStringLiteral("XSReceive"),          QStringLiteral("XSReceiveDetail"),
            QStringLiteral("CKInitStore"),      QStringLiteral("CKMove"),             QStringLiteral("CKOtherInOut"),
            QStringLiteral("CKLose"),           QStringLiteral("CKCheck"),            QStringLiteral("CKCheckDetail"),
            QStringLiteral("SCInStoreOrder"),   QStringLiteral("SCManuOrder"),        QStringLiteral("SCManuOrderDetail"),
            QStringLiteral("JHExpense"),        QStringLiteral("XSExpense")};
}

// A null result cannot be told from a stored 0.
qdb::Decimal value(qdb::Connection &c, const QString &sql, const QVariantList &params)
{
    return qdb::Decimal::fromVariant(c.scalar(sql, params)).value_or(qdb::Decimal());
}

// Only qdb::DbError is turned into text; an exception of another type passes through to the test.
QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const qdb::DbError &e) {
        return e.message();
    }
    return QString();
}

// The sum over no rows is null, so coalesce makes a goods the store never held count as 0.
qdb::Decimal stock(qdb::Connection &c, const char *store, const char *goods)
{
    return value(c, QStringLiteral("select coalesce(sum(Quantity),0) from CKCurrStore where StoreNo=$1 and GoodsNo=$2"),
                 {QLatin1String(store), QLatin1String(goods)});
}

// Reads the cost kept on the goods record, not the CostPrice of a store's stock row.
qdb::Decimal cost(qdb::Connection &c, const char *goods)
{
    return value(c, QStringLiteral("select CostPrice from JBGoods where GoodsNo=$1"), {QLatin1String(goods)});
}

// PostingTest runs this before each test, so every such test starts from the same figures. Goods
// and stores are written before the stock rows and orders that name them.
void resetFirm(qdb::Connection &c)
{
    QStringList tables = postedTables();
    // These tables are emptied here although postedTables leaves them out; otherwise their rows
    // would last into the next test.
    tables << QStringLiteral("JBStore") << QStringLiteral("JBBill") << QStringLiteral("CKInitStoreDetail")
           << QStringLiteral("CKMoveDetail") << QStringLiteral("CKOtherInOutDetail") << QStringLiteral("CKLoseDetail")
           << QStringLiteral("SCInStoreOrderDetail") << QStringLiteral("SCTakeMaterial")
           << QStringLiteral("SCTakeMaterialDetail") << QStringLiteral("SCReturnMaterial")
           << QStringLiteral("SCReturnMaterialDetail") << QStringLiteral("CKRevalue");
    // a few rows each: deleting is cheaper than truncating; the documents go
    // before the base records they name (those refuse to go while named)
    std::stable_partition(tables.begin(), tables.end(),
                          [](const QString &t) { return !t.startsWith(QLatin1String("JB"), Qt::CaseInsensitive); });
    // join puts the separator only between names, hence the leading "delete from". The batch
    // starts with CKCurrStore and ends with the JB tables.
    c.executeBatch(QStringLiteral("delete from ") + tables.join(QStringLiteral("; delete from ")));

    // StoreFlag is 1 for G4 alone, which also gets no stock row below. The joined name is wrapped
    // in QString because the + may yield a string builder type that QVariant does not take.
    for (const char *g : {"G1", "G2", "G3", "G4"})
        insert(c, "JBGoods", {{"GoodsNo", QLatin1String(g)}, {"GoodsCode", QLatin1String(g)},
                              {"GoodsName", QString(QStringLiteral("商品") + QLatin1String(g))}, {"CostPrice", 10},
                              {"StoreFlag", QLatin1String(g) == QLatin1String("G4") ? 1 : 0}});
    for (const char *s : {"S1", "S2"})
        insert(c, "JBStore", {{"StoreNo", QLatin1String(s)}, {"StoreName", QString(QStringLiteral("仓库") + QLatin1String(s))}});
    const struct { const char *s, *g; int q; } stock[] = {
        {"S1", "G1", 100}, {"S1", "G2", 50}, {"S1", "G3", 20}, {"S2", "G1", 10}, {"S2", "G2", 5}};
    // Amount is quantity times the cost of 10, in line with CostPrice here and on the goods: 100
    // of G1 in S1 are worth 1000. A changed cost must be changed in all three places.
    for (const auto &s : stock)
        insert(c, "CKCurrStore", {{"StoreNo", QLatin1String(s.s)}, {"GoodsNo", QLatin1String(s.g)}, {"Quantity", s.q},
                                  {"CostPrice", 10}, {"Amount", s.q * 10}, {"LoseQty", 0}});
    insert(c, "JBSupplier", {{"SupplierNo", QStringLiteral("P1")}, {"NeedPay", 100}, {"AdvanceAmount", 50}});
    insert(c, "JBClient", {{"ClientNo", QStringLiteral("C1")}, {"NeedRecive", 200}, {"AdvanceAmount", 30}});
    insert(c, "JBAccountDetail", {{"AccSubjectNo", QStringLiteral("A1")}, {"Amount", 1000}});
    insert(c, "JBBill", {{"BillName", QStringLiteral("JHPay")}, {"PreNo", QStringLiteral("FK")}});
    insert(c, "JBBill", {{"BillName", QStringLiteral("XSReceive")}, {"PreNo", QStringLiteral("SK")}});

    // Writes an order for store S1 with CheckFlag 1 and FinishFlag 0. The detail table is the
    // master's name plus "Detail", and the partner follows from the first letter of the party
    // column: SupplierNo gives P1, anything else C1.
    const auto order = [&](const char *master, const char *party, const char *no,
                           std::initializer_list<std::pair<const char *, int>> goods) {
        insert(c, master, {{"OrderNo", QLatin1String(no)}, {party, QLatin1String(*party == 'S' ? "P1" : "C1")},
                           {"StoreNo", QStringLiteral("S1")}, {"CheckFlag", 1}, {"FinishFlag", 0}});
        // Lines are numbered from 1 within each order, so O1 has G1 as 1 and G2 as 2. The
        // temporary byte array with the table name lives until insert returns.
        int serial = 0;
        for (const auto &[g, q] : goods)
            insert(c, QByteArray(QByteArray(master) + "Detail").constData(),
                   {{"OrderNo", QLatin1String(no)}, {"SerialNo", ++serial}, {"GoodsNo", QLatin1String(g)}, {"Quantity", q}});
    };
    // The ordered quantities stay well below what S1 holds: SO1 asks for 6 of 100 G1 and 4 of 50
    // G2.
    order("JHOrder", "SupplierNo", "O1", {{"G1", 10}, {"G2", 8}});
    order("JHReOrder", "SupplierNo", "JR1", {{"G1", 4}});
    order("XSOrder", "ClientNo", "SO1", {{"G1", 6}, {"G2", 4}});
    order("XSReOrder", "ClientNo", "XR1", {{"G1", 2}});
    // Written without the helper, since this order has other columns and no partner. Ten G3 take
    // 20 G1 and 10 G2, so one G3 uses 2 and 1. TakeQuantity equals Quantity on both lines while
    // UsedQty and InStoreQty are 0: the materials are fully issued and nothing has been received
    // yet.
    insert(c, "SCManuOrder", {{"OrderNo", QStringLiteral("M1")}, {"GoodsNo", QStringLiteral("G3")}, {"Quantity", 10},
                              {"CheckFlag", 1}, {"InAllFlag", 0}, {"InStoreQty", 0}});
    insert(c, "SCManuOrderDetail", {{"OrderNo", QStringLiteral("M1")}, {"SerialNo", 1}, {"GoodsNo", QStringLiteral("G1")},
                                    {"Quantity", 20}, {"TakeQuantity", 20}, {"UsedQty", 0}});
    insert(c, "SCManuOrderDetail", {{"OrderNo", QStringLiteral("M1")}, {"SerialNo", 2}, {"GoodsNo", QStringLiteral("G2")},
                                    {"Quantity", 10}, {"TakeQuantity", 10}, {"UsedQty", 0}});
}

} // namespace fixture
