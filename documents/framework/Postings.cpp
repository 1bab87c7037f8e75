/*
 * Carries a bill's effect into the books: stock and cost prices, the progress of source orders,
 * supplier, client and account balances, and settled amounts. Much of the arithmetic is left to
 * server procedures; the code here reads the lines, checks the values, takes locks in a fixed
 * order and makes the calls. The locks last until the transaction ends, so a posting belongs
 * inside one transaction, with LockBill before the writes that depend on the bill's state. Methods
 * that return a Statement leave the sending to the caller, while the others execute at once. A
 * stock shortage surfaces as NegativeStock.
 */
#include "documents/framework/Postings.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/StoredProc.h"
#include "shell/core/ProAndFunc.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace posting {

namespace {

// The visible rows of a line dataset (its filter applied), read without moving
// its current row.
class Lines {
public:
    explicit Lines(qdb::DataSet &ds) : m_ds(ds) {}
    int count() const { return m_ds.active() ? m_ds.recordCount() : 0; }
    // A column the dataset lacks, or an inactive dataset, gives -1, and value turns that into
    // null; text and number then read as empty and 0, so a missing column raises no error.
    int column(const char *name) const { return m_ds.active() ? m_ds.fieldIndex(QLatin1String(name)) : -1; }
    QVariant value(int row, int col) const { return col < 0 ? QVariant() : m_ds.valueAt(row, col); }
    QString text(int row, int col) const { return value(row, col).toString().trimmed(); }
    // a quantity or amount exactly (null or no number: 0; NaN and infinities as such)
    qdb::Decimal number(int row, int col) const { return qdb::Decimal::fromVariant(value(row, col)).value_or(qdb::Decimal()); }

private:
    qdb::DataSet &m_ds;
};

// A text[] literal for the array parameters of the locking procedures.
QString pgArray(QStringList items)
{
    // Removing QString() drops empty numbers too, since Qt compares null and empty strings as
    // equal; an empty list becomes "{}", which matches no row.
    items.removeAll(QString());
    items.removeDuplicates();
    QString s = QStringLiteral("{");
    for (qsizetype i = 0; i < items.size(); ++i) {
        QString e = items[i];
        // Backslashes are doubled before the quotes are escaped; the other way round, the
        // backslash put before a quote would be doubled as well and the quote would end the
        // element. A"1 becomes "A\"1".
        e.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        if (i)
            s += QLatin1Char(',');
        s += QLatin1Char('"') + e + QLatin1Char('"');
    }
    return s + QLatin1Char('}');
}

const QString kNegativeTail = QStringLiteral("\r\n\r\n如果允许负库存，请在帐套参数中设置。");

QString stockText(const qdb::Decimal &v) { return v.toPlainString(); }

void checkTableName(const QString &table)
{
    // Table names are spliced into the SQL text, as a name cannot be a bound parameter. Letters,
    // digits and underscores are let through, with no leading digit, so CKXSCheck passes and "a b"
    // is refused.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!re.match(table).hasMatch())
        throw qdb::DbError(QStringLiteral("无效的表名：%1").arg(table), QStringLiteral("42602"));
}

// A balance, paid amount or quantity the client writes must be a number the
// books can hold: NaN or infinity added to a row would stay in it for good.
// The refusal names the row: "单据《R1》的金额无效：NaN".
const qdb::Decimal &finite(const qdb::Decimal &v, const char *owner, const QString &no, const char *what)
{
    if (!v.isFinite())
        throw qdb::DbError(QStringLiteral("%1《%2》的%3无效：%4")
                               .arg(QString::fromUtf8(owner), no, QString::fromUtf8(what), v.toString()));
    // Returns the very reference it was given. When the argument is a temporary, the result has to
    // be copied within the same expression, as the callers do by storing it in a Decimal of their
    // own; a reference kept to it would dangle.
    return v;
}

qdb::Decimal decimalOf(const QVariant &v) { return qdb::Decimal::fromVariant(v).value_or(qdb::Decimal()); }
QVariant param(const qdb::Decimal &v) { return QVariant::fromValue(v); }

// A blank serial number becomes null, because empty text cannot be read as an integer; compared
// with SerialNo in a condition, null matches no row.
QVariant serialValue(const QVariant &v) { return v.isNull() || v.toString().trimmed().isEmpty() ? QVariant() : v; }

} // namespace

Postings::Postings(qdb::Connection &conn, bool minusStorage, const QString &userName, const QString &moduleNo)
    : m_conn(conn), m_minusStorage(minusStorage), m_userName(userName), m_moduleNo(moduleNo)
{
}

Postings Postings::forModule(const QString &moduleNo)
{
    return Postings(DMFM.PADOConnetion1, ProAndFunc::MinusStorage, ProAndFunc::UserName, moduleNo);
}

// ------------------------------------------------------------------ locks

std::vector<qdb::Connection::Statement> Postings::LockStatements(const QString &table, const QString &orderNo,
                                                                 const std::vector<BillRef> &related)
{
    // every bill of the action, table by table in the order of their names (the
    // order the procedures lock a bill and its source orders in), each table's
    // rows in key order
    std::map<QString, QStringList> byTable;
    checkTableName(table);
    // Lower case puts two spellings of one table into one group and keeps the map's order
    // independent of how a caller writes the name. A bill in XSOrder with a related one in
    // CKXSCheck is locked as ckxscheck, then xsorder.
    byTable[table.toLower()] << orderNo;
    for (const BillRef &b : related) {
        if (b.table.isEmpty() || b.orderNo.trimmed().isEmpty())
            continue;
        checkTableName(b.table);
        byTable[b.table.toLower()] << b.orderNo;
    }
    std::vector<qdb::Connection::Statement> out;
    // FOR NO KEY UPDATE holds off other writers of the row until the transaction ends, yet lets a
    // FOR KEY SHARE lock through.
    for (const auto &[t, nos] : byTable)
        out.push_back({QStringLiteral("select 1 from ") + t +
                           QStringLiteral(" where OrderNo = any($1) order by OrderNo for no key update"),
                       {pgArray(nos)},
                       true});
    return out;
}

BillState Postings::BillStateOf(const qdb::Result &header)
{
    BillState s;
    if (header.rowCount() > 0) {
        s.exists = true;
        const auto flag = [&](const char *name) {
            const int c = header.column(QLatin1String(name));
            return c < 0 || header.isNull(0, c) ? 0 : header.value(0, c).toInt();
        };
        s.checkFlag = flag("CheckFlag");
        s.redFlag = flag("RedFlag");
        s.hasRed = flag("HasRed");
    }
    return s;
}

BillState Postings::LockBill(const QString &table, const QString &orderNo, const std::vector<BillRef> &related)
{
    for (const qdb::Connection::Statement &lock : LockStatements(table, orderNo, related))
        m_conn.execPrepared(lock.sql, lock.params);
    // The flags are read in a second statement, after the locks are held, so another session
    // cannot change them before this transaction ends. Splicing table in relies on LockStatements
    // having checked it already.
    const qdb::Result r = m_conn.execPrepared(
        QStringLiteral("select coalesce(CheckFlag,0), coalesce(RedFlag,0), coalesce(HasRed,0) from ") + table
            + QStringLiteral(" where OrderNo = $1"),
        {orderNo});
    BillState s;
    if (r.rowCount() > 0) {
        s.exists = true;
        s.checkFlag = r.value(0, 0).toInt();
        s.redFlag = r.value(0, 1).toInt();
        s.hasRed = r.value(0, 2).toInt();
    }
    return s;
}

void Postings::LockGoods(const QStringList &goodsNos)
{
    if (!goodsNos.isEmpty())
        m_conn.execPrepared(QStringLiteral("select P_LockGoods($1)"), {pgArray(goodsNos)});
}

void Postings::LockBalances(const QStringList &supplierNos, const QStringList &clientNos, const QStringList &accSubjectNos)
{
    // (the array takes the key column's type: text for the supplier and
    // client numbers, citext for the subjects)
    const struct {
        const char *table, *key;
        const QStringList &keys;
    } rows[] = {{"JBSupplier", "SupplierNo", supplierNos}, {"JBClient", "ClientNo", clientNos},
                {"JBAccountDetail", "AccSubjectNo", accSubjectNos}};
    // The tables come in a fixed order, suppliers, clients, accounts, and each table's rows in key
    // order, so two postings that touch the same balances take the locks in the same order instead
    // of waiting for each other. A table without keys costs no query.
    for (const auto &r : rows) {
        QStringList keys = r.keys;
        keys.removeAll(QString());
        if (!keys.isEmpty())
            m_conn.execPrepared(QStringLiteral("select 1 from %1 where %2 = any($1) order by %2 for no key update")
                                    .arg(QLatin1String(r.table), QLatin1String(r.key)),
                                {pgArray(keys)});
    }
}

void Postings::lockOrders(int kind, const QStringList &orderNos)
{
    // kind tells P_LockOrders which orders are meant: the callers here pass 0 for JHOrderDetail, 2
    // for XSOrderDetail, 5 for production orders, or the JX value.
    if (!orderNos.isEmpty())
        m_conn.execPrepared(QStringLiteral("select P_LockOrders($1, $2)"), {kind, pgArray(orderNos)});
}

// ------------------------------------------------------------------ stock, cost, progress

namespace {

NegativeStock shortfall(const QString &goodsName, const qdb::Decimal &stock, const QString &storeNo)
{
    return NegativeStock(QStringLiteral("商品\"") + goodsName + QStringLiteral("\" 的出库数量可能使库存变为负数！") + kNegativeTail,
                         goodsName, stock, storeNo);
}

// the SQLSTATE of P_RefuseShortfall (db/account/330_stock_postings.sql)
const QLatin1String kShortfallState("QS002");

} // namespace

qdb::Connection::Statement Postings::stockCall(const QString &orderNo, const QString &tableName, InOut inOut,
                                               bool changeCost, JX jx, Marks marks, const QString &checkMan) const
{
    // UpdateCKStockStatement cuts this text at the procedure's name, so the call has to stay the
    // last part of it.
    return {QStringLiteral("select * from P_UpdateCKStock($1, $2, $3, $4, $5, $6, $7, $8)"),
            {orderNo, int(inOut), int(negInFlag()), changeCost ? 1 : 0, int(jx), tableName, int(marks), checkMan.left(50)},
            true};
}

void Postings::UpdateCKStock(const QString &orderNo, const QString &tableName, InOut inOut, bool changeCost, JX jx,
                             Marks marks, const QString &checkMan)
{
    const qdb::Connection::Statement call = stockCall(orderNo, tableName, inOut, changeCost, jx, marks, checkMan);
    const qdb::Result r = m_conn.execPrepared(call.sql, call.params);
    // The procedure reports a shortage as ReturnMsg 1 instead of failing, so the refusal is
    // decided here, after it has run; with negative stock allowed the report is ignored.
    if (r.rowCount() > 0 && r.value(0, QStringLiteral("ReturnMsg")).toInt() == 1 && !m_minusStorage)
        throw shortfall(r.value(0, QStringLiteral("GoodsName")).toString(), decimalOf(r.value(0, QStringLiteral("ReturnQty"))),
                        r.value(0, QStringLiteral("ShortStore")).toString());
}

qdb::Connection::Statement Postings::UpdateCKStockStatement(const QString &orderNo, const QString &tableName, InOut inOut,
                                                            bool changeCost, JX jx, Marks marks,
                                                            const QString &checkMan) const
{
    qdb::Connection::Statement call = stockCall(orderNo, tableName, inOut, changeCost, jx, marks, checkMan);
    // Turns "select * from P_UpdateCKStock($1, ...)" into "select P_RefuseShortfall(...) from
    // P_UpdateCKStock($1, ...) s". The parameters stay the same, but the server now judges the
    // result and fails the statement itself, so the answer need not be read; ShortfallOf makes
    // that error a NegativeStock again.
    call.sql = QStringLiteral("select P_RefuseShortfall(s.ReturnMsg, s.GoodsName, s.ReturnQty, s.ShortStore) from ") +
               call.sql.mid(call.sql.indexOf(QLatin1String("P_UpdateCKStock"))) + QStringLiteral(" s");
    return call;
}

std::unique_ptr<NegativeStock> Postings::ShortfallOf(const qdb::DbError &e)
{
    // Null tells the caller that the error is not a shortage and has to be handled as what it is.
    if (e.sqlState() != kShortfallState)
        return nullptr;
    // the goods' name is the message; the detail holds the store's stock and the store
    const QStringList detail = e.detail().split(QLatin1Char('\t'));
    // A detail of 12.5, a tab and S1 gives a stock of 12.5 in store S1. value() yields empty text
    // for a part that is absent, so a short detail leaves the store empty instead of failing.
    return std::make_unique<NegativeStock>(shortfall(e.message(), decimalOf(detail.value(0)), detail.value(1)));
}

// A shortage is returned, not thrown: the result is ReturnMsg, 1 when stock falls short, and
// returnQty is overwritten in either case. The caller weighs it against m_minusStorage, as
// PostLinesStock does.
int Postings::InOutCurrStock(const QString &goodsNo, const QString &storeNo, const qdb::Decimal &quantity, NegIn negIn,
                             InOut inOut, qdb::Decimal &returnQty)
{
    qdb::StoredProc sp(m_conn, QStringLiteral("P_InOutCurrStock"));
    sp.in(QStringLiteral("@GoodsNo"), goodsNo)
        .in(QStringLiteral("@StoreNo"), storeNo)
        .in(QStringLiteral("@Quantity"), param(quantity))
        .in(QStringLiteral("@NegInFlag"), int(negIn))
        .in(QStringLiteral("@InOutFlag"), int(inOut))
        .out(QStringLiteral("@ReturnMsg"))
        .out(QStringLiteral("@ReturnQty"));
    sp.execute();
    returnQty = decimalOf(sp.value(QStringLiteral("@ReturnQty")));
    return sp.value(QStringLiteral("@ReturnMsg")).toInt();
}

void Postings::UpdateCostPrice(const QString &goodsNo, InOut inOut, Qty quantity, Price price, const QString &storeNo)
{
    // The bill held in m_bill goes along as table, number and date, each sent as null when unset;
    // an empty store number is sent as null too.
    m_conn.execPrepared(QStringLiteral("select P_UpdateCostPrice($1, $2, $3, $4, $5, $6, $7, $8)"),
                        {goodsNo, param(quantity.value), param(price.value), int(inOut),
                         storeNo.isEmpty() ? QVariant() : QVariant(storeNo),
                         m_bill.table.isEmpty() ? QVariant() : QVariant(m_bill.table),
                         m_bill.orderNo.isEmpty() ? QVariant() : QVariant(m_bill.orderNo),
                         m_bill.date.isValid() ? QVariant(m_bill.date) : QVariant()});
}

void Postings::PostLinesStock(qdb::DataSet &lines, const QString &storeNo, InOut inOut, bool updateCost)
{
    PostLinesStock(lines, storeNo, inOut, updateCost ? LineCost::Own : LineCost::Current);
}

// Locks all the goods, then posts line by line: first the cost price, skipped for
// LineCost::Current, then the stock. Lines without a goods number are passed over. The first
// shortage throws with the earlier lines already posted, so the caller's transaction has to be
// rolled back then.
void Postings::PostLinesStock(qdb::DataSet &lines, const QString &storeNo, InOut inOut, LineCost cost)
{
    const Lines l(lines);
    if (l.count() == 0)
        return;
    const int cGoods = l.column("GoodsNo"), cQty = l.column("Quantity");
    // the opening stock posts its cost prices, every other document its
    // prices; what is taken back goes at the cost its line carries
    const int cPrice = l.column(cost == LineCost::Carried || m_moduleNo == QLatin1String("frmInitStoreGoods") ? "CKPrice"
                                                                                                            : "Price");
    QStringList goods;
    for (int i = 0; i < l.count(); ++i)
        goods << l.text(i, cGoods);
    LockGoods(goods);
    for (int i = 0; i < l.count(); ++i) {
        const QString g = l.text(i, cGoods);
        if (g.isEmpty())
            continue;
        const qdb::Decimal q = l.number(i, cQty);
        // Done before the line's own InOutCurrStock, so the cost procedure is called while this
        // line's quantity has not yet been posted there.
        if (cost != LineCost::Current)
            UpdateCostPrice(g, inOut, Qty(q), Price(l.number(i, cPrice)), storeNo);
        qdb::Decimal stock;
        // InOutCurrStock does the posting and must stay on the left of &&: with m_minusStorage
        // tested first, nothing would be posted when negative stock is allowed.
        if (InOutCurrStock(g, storeNo, q, negInFlag(), inOut, stock) == 1 && !m_minusStorage) {
            const QString name =
                m_conn.scalar(QStringLiteral("select GoodsName from JBGoods where GoodsNo = $1"), {g}).toString();
            throw NegativeStock(QStringLiteral("商品\"") + name + QStringLiteral("\" 的出库数量可能使库存变为负数！该商品当前库存为")
                                    + stockText(stock) + kNegativeTail,
                                name, stock, storeNo);
        }
    }
}

void Postings::TakeCurrentCost(const QString &table, const QString &orderNo, HeaderCost header)
{
    m_conn.execPrepared(QStringLiteral("select P_TakeCurrentCost($1, $2, $3::integer)"),
                        {table, orderNo, int(header)});
}

void Postings::UpdateCKLose(const QString &storeNo, const QString &orderNo, Sign sign)
{
    m_conn.execPrepared(QStringLiteral("select P_UpdateCKLose($1, $2, $3)"),
                        {storeNo, orderNo, sign == Sign::Add ? 1 : 0});
}

void Postings::CreateNoCheckGoods(const QString &orderNo, const QString &storeNo)
{
    m_conn.execPrepared(QStringLiteral("select P_CreateNoCheckGoods($1, $2)"), {orderNo, storeNo});
}

void Postings::UpdateLastBuyPrice(qdb::DataSet &lines, const QDateTime &date)
{
    const Lines l(lines);
    const int cGoods = l.column("GoodsNo"), cPrice = l.column("Price");
    for (int i = 0; i < l.count(); ++i) {
        const QString g = l.text(i, cGoods);
        // Goods on several lines keep the price of the last one: lines at 10 and 12 leave
        // LastBuyPrice at 12.
        if (!g.isEmpty())
            m_conn.execPrepared(QStringLiteral("update JBGoods set LastBuyDate = $1, LastBuyPrice = $2 where GoodsNo = $3"),
                                {date, l.value(i, cPrice), g});
    }
}

void Postings::RestoreLastBuyPrice(const QString &orderNo)
{
    m_conn.execPrepared(QStringLiteral("select P_RestoreLastBuyPrice($1)"), {orderNo});
}

// Passes each line's quantity to P_UpdateJXOrderFinishi for the order line it belongs to. In
// Source mode the lines name that order in RelatedOrderNo and OrderSerialNo; otherwise it is found
// by their own OrderNo and SerialNo. The orders are locked together before the first call.
void Postings::UpdateOrderFinish(qdb::DataSet &lines, int addFlag, JX jx, OrderLine mode)
{
    const Lines l(lines);
    if (l.count() == 0)
        return;
    const bool source = mode == OrderLine::Source;
    const int cOrder = l.column(source ? "RelatedOrderNo" : "OrderNo");
    const int cSerial = l.column(source ? "OrderSerialNo" : "SerialNo");
    const int cQty = l.column("Quantity");
    QStringList orders;
    for (int i = 0; i < l.count(); ++i)
        orders << l.text(i, cOrder);
    lockOrders(int(jx), orders);
    for (int i = 0; i < l.count(); ++i)
        // typed as the function takes them, whatever types the first call's
        // values had when the statement was prepared
        m_conn.execPrepared(QStringLiteral("select P_UpdateJXOrderFinishi($1::text, $2::integer, $3::numeric, $4::integer, "
                                           "$5::integer)"),
                            {l.text(i, cOrder), serialValue(l.value(i, cSerial)), param(l.number(i, cQty)), addFlag, int(jx)});
}

void Postings::UpdateManuFinish(qdb::DataSet &lines, int addFlag)
{
    const Lines l(lines);
    const int cOrder = l.column("RelatedOrderNo"), cSerial = l.column("OrderSerialNo"), cQty = l.column("Quantity");
    QStringList orders;
    for (int i = 0; i < l.count(); ++i)
        orders << l.text(i, cOrder);
    lockOrders(5, orders); // production orders
    for (int i = 0; i < l.count(); ++i) {
        const QString o = l.text(i, cOrder);
        // A line that names no order has no progress to record.
        if (!o.isEmpty())
            m_conn.execPrepared(QStringLiteral("select P_UpdateManuFinishi($1::text, $2::integer, $3::numeric, $4::integer)"),
                                {o, serialValue(l.value(i, cSerial)), param(l.number(i, cQty)), addFlag});
    }
}

// Moves ReturnQty of the source order lines, in JHOrderDetail for kind 1 and XSOrderDetail for
// kind 2; another kind does nothing. The first loop checks and collects, then the orders are
// locked, then the second loop writes.
void Postings::UpdateOrderReturnQty(int kind, qdb::DataSet &lines, bool add)
{
    if (kind != 1 && kind != 2)
        return;
    const Lines l(lines);
    const int cOrder = l.column("RelateOrderNo"), cSerial = l.column("OrderSerialNo"), cQty = l.column("Quantity");
    QStringList orders;
    for (int i = 0; i < l.count(); ++i) {
        orders << l.text(i, cOrder);
        finite(l.number(i, cQty), "单据", orders.last(), "数量"); // all checked before the first is written
    }
    lockOrders(kind == 1 ? 0 : 2, orders);
    // coalesce lets a null ReturnQty start from 0: adding 3 gives 3, and the same call with add
    // false brings it back to 0. The sum is worked out in the row itself, so no total read earlier
    // can overwrite it.
    const QString sql = QStringLiteral("update ") + (kind == 1 ? QLatin1String("JHOrderDetail") : QLatin1String("XSOrderDetail"))
                        + QStringLiteral(" set ReturnQty = coalesce(ReturnQty, 0) + $1 where OrderNo = $2 and SerialNo = $3");
    for (int i = 0; i < l.count(); ++i) {
        const QString order = l.text(i, cOrder);
        const qdb::Decimal q = finite(l.number(i, cQty), "单据", order, "数量");
        m_conn.execPrepared(sql, {param(add ? q : -q), order, serialValue(l.value(i, cSerial))});
    }
}

// The lines name a return bill's line, not the order, so the order is found through it. For kind
// 1, a line pointing at R1, serial 2, reads that row of JHReOrderDetail; if it holds order O7,
// serial 1, that line of JHOrderDetail has its ReturnQty changed. The lookups all come first, so
// that the orders can be locked together before a write.
void Postings::UpdateReturnQtyViaReturn(int kind, qdb::DataSet &lines, bool add)
{
    if (kind != 1 && kind != 2)
        return;
    const QLatin1String returnLines(kind == 1 ? "JHReOrderDetail" : "XSReOrderDetail");
    const QLatin1String orderLines(kind == 1 ? "JHOrderDetail" : "XSOrderDetail");
    const Lines l(lines);
    const int cOrder = l.column("RelatedOrderNo"), cSerial = l.column("OrderSerialNo"), cQty = l.column("Quantity");
    // the order line each return line was made from
    std::vector<std::tuple<QString, QVariant, qdb::Decimal>> targets;
    for (int i = 0; i < l.count(); ++i) {
        const qdb::Result r = m_conn.execPrepared(QStringLiteral("select RelateOrderNo, OrderSerialNo from ") + returnLines
                                                      + QStringLiteral(" where OrderNo = $1 and SerialNo = $2"),
                                                  {l.text(i, cOrder), serialValue(l.value(i, cSerial))});
        // A return line that is not found, or that names no order, has nothing to carry on to and
        // is left out.
        if (r.rowCount() > 0 && !r.isNull(0, 0)) {
            const qdb::Decimal q = finite(l.number(i, cQty), "单据", l.text(i, cOrder), "数量");
            targets.emplace_back(r.value(0, 0).toString(), r.value(0, 1), add ? q : -q);
        }
    }
    QStringList orders;
    for (const auto &t : targets)
        orders << std::get<0>(t);
    lockOrders(kind == 1 ? 0 : 2, orders);
    for (const auto &[order, serial, q] : targets)
        m_conn.execPrepared(QStringLiteral("update ") + orderLines
                                + QStringLiteral(" set ReturnQty = coalesce(ReturnQty, 0) + $1 where OrderNo = $2 and SerialNo = $3"),
                            {param(q), order, serial});
}

// ------------------------------------------------------------------ payables, receivables, accounts

bool Postings::DrawsNumber(const PayFlags &flags) const
{
    // The billNumber callback has to be set too; without it no number is drawn and the procedure
    // gets null.
    return flags.intType == 0 && flags.isQingKuan == 1 && flags.isUnCheck == 0 && billNumber;
}

qdb::Connection::Statement Postings::payCall(const QString &procedure, const QString &orderNo, const PayFlags &flags,
                                             const QString &checkMan, const QVariant &payNo) const
{
    return {QStringLiteral("select ") + procedure + QStringLiteral("($1, $2, $3, $4, $5, $6, $7, $8)"),
            {orderNo, flags.intType, flags.isQingKuan, checkMan.left(20), flags.isUnCheck, flags.blnAddFlag,
             flags.blnGetJHPay, payNo},
            true};
}

void Postings::updatePay(const QString &procedure, const QString &payBill, const QString &orderNo,
                         const PayFlags &flags, const QString &checkMan)
{
    // a bill settled at once generates its payment (collection) on the server
    QVariant payNo;
    if (DrawsNumber(flags)) {
        const QString no = billNumber(payBill);
        if (!no.isEmpty())
            payNo = no;
    }
    const qdb::Connection::Statement call = payCall(procedure, orderNo, flags, checkMan, payNo);
    m_conn.execPrepared(call.sql, call.params);
}

void Postings::UpdateJHPay(const QString &orderNo, const PayFlags &flags, const QString &checkMan)
{
    updatePay(QStringLiteral("P_UpdateJHPay"), QStringLiteral("JHPay"), orderNo, flags, checkMan);
}

void Postings::UpdateXSPay(const QString &orderNo, const PayFlags &flags, const QString &checkMan)
{
    updatePay(QStringLiteral("P_UpdateXSPay"), QStringLiteral("XSReceive"), orderNo, flags, checkMan);
}

// Unlike UpdateJHPay, this draws no number and sends null as the eighth parameter; DrawsNumber
// tells whether the flags call for one.
qdb::Connection::Statement Postings::UpdateJHPayStatement(const QString &orderNo, const PayFlags &flags,
                                                          const QString &checkMan) const
{
    return payCall(QStringLiteral("P_UpdateJHPay"), orderNo, flags, checkMan, QVariant());
}

qdb::Connection::Statement Postings::UpdateXSPayStatement(const QString &orderNo, const PayFlags &flags,
                                                          const QString &checkMan) const
{
    return payCall(QStringLiteral("P_UpdateXSPay"), orderNo, flags, checkMan, QVariant());
}

void Postings::updateBalance(const char *table, const char *key, Balance balance, const QString &no,
                             const qdb::Decimal &amount, Sign sign)
{
    // Prepayments are kept in AdvanceAmount of either table; the other balance is NeedPay for
    // suppliers and NeedRecive for clients.
    const QLatin1String column(balance == Balance::Prepay ? "AdvanceAmount"
                               : QLatin1String(table) == QLatin1String("JBSupplier") ? "NeedPay"
                                                                                      : "NeedRecive");
    finite(amount, "往来单位", no, "金额");
    // The change is added on the server, not written as a new total, so two postings to one
    // partner add up. From null, adding 100 gives 100; taking off 30 then leaves 70.
    m_conn.execPrepared(QStringLiteral("update %1 set %2 = coalesce(%2, 0) + $1 where %3 = $2")
                            .arg(QLatin1String(table), column, QLatin1String(key)),
                        {param(sign == Sign::Add ? amount : -amount), no});
}

void Postings::UpdateSupplierBalance(const QString &supplierNo, Balance balance, const qdb::Decimal &amount, Sign sign)
{
    updateBalance("JBSupplier", "SupplierNo", balance, supplierNo, amount, sign);
}

void Postings::UpdateClientBalance(const QString &clientNo, Balance balance, const qdb::Decimal &amount, Sign sign)
{
    updateBalance("JBClient", "ClientNo", balance, clientNo, amount, sign);
}

void Postings::UpdateAccountBalance(const QString &accSubjectNo, Sign sign, const qdb::Decimal &amount)
{
    finite(amount, "结算账户", accSubjectNo, "金额");
    m_conn.execPrepared(QStringLiteral("update JBAccountDetail set Amount = coalesce(Amount, 0) + $1 where AccSubjectNo = $2"),
                        {param(sign == Sign::Add ? amount : -amount), accSubjectNo});
}

bool IsRefusal(const qdb::DbError &e) { return e.sqlState() == QLatin1String("QR001"); }

// Both amounts are checked before the call. They may be negative: writeOffLines takes a settlement
// back by negating them. how reaches the procedure as a boolean, true for Settling::New.
void Postings::SettleBill(const QString &table, const QString &orderNo, const qdb::Decimal &pay,
                          const qdb::Decimal &adjust, Settling how)
{
    checkTableName(table);
    finite(pay, "单据", orderNo, "金额");
    finite(adjust, "单据", orderNo, "金额");
    m_conn.execPrepared(QStringLiteral("select P_SettleBill($1, $2, $3, $4, $5)"),
                        {table, orderNo, param(pay), param(adjust), how == Settling::New});
}

void Postings::AddCKJHCheckPaid(const QString &orderNo, const qdb::Decimal &payAmount, const qdb::Decimal &adjustAmount)
{
    SettleBill(QStringLiteral("CKJHCheck"), orderNo, payAmount, adjustAmount, Settling::New);
}

void Postings::AddCKXSCheckPaid(const QString &orderNo, const qdb::Decimal &payAmount, const qdb::Decimal &adjustAmount)
{
    SettleBill(QStringLiteral("CKXSCheck"), orderNo, payAmount, adjustAmount, Settling::New);
}

// Settles the bills that the lines name in three passes: check and collect, sort, settle.
// TableType 1 sends a line to billTable and 2 to expenseTable. When sign is not Add, both amounts
// are negated: 100 and 5 go out as -100 and -5.
void Postings::writeOffLines(qdb::DataSet &lines, Sign sign, Settling how, const char *billTable, const char *expenseTable)
{
    const Lines l(lines);
    const int cBill = l.column("PayOrderNo"), cType = l.column("TableType"), cNow = l.column("NowCollated"),
              cAdjust = l.column("Adjust");
    // table points to the string literals passed by the two callers, so it needs no copy; now and
    // adjust already carry their sign.
    struct WriteOff {
        const char *table;
        QString bill;
        qdb::Decimal now, adjust;
    };
    std::vector<WriteOff> rows;
    for (int i = 0; i < l.count(); ++i) {
        const QString bill = l.text(i, cBill);
        if (bill.isEmpty())
            continue;
        const int type = l.value(i, cType).toInt();
        // A missing or null TableType reads as 0 and is refused here too, since nothing would tell
        // which table holds the bill.
        if (type != 1 && type != 2)
            throw qdb::DbError(QStringLiteral("结算明细《%1》的单据类型无效：%2").arg(bill, l.text(i, cType)));
        const qdb::Decimal now = finite(l.number(i, cNow), "单据", bill, "金额"),
                           adjust = finite(l.number(i, cAdjust), "单据", bill, "金额");
        // every line is checked before the first is written
        rows.push_back({type == 1 ? billTable : expenseTable, bill, sign == Sign::Add ? now : -now,
                        sign == Sign::Add ? adjust : -adjust});
    }
    // the settled bills are locked in one order whatever the order of the lines
    std::stable_sort(rows.begin(), rows.end(), [](const WriteOff &a, const WriteOff &b) {
        // Table first, then number without regard to case: JHExpense E1, CKJHCheck B2 and
        // CKJHCheck b1 are settled as b1, B2, E1. The stable sort keeps several lines for one bill
        // in their line order.
        return std::make_pair(QLatin1String(a.table), a.bill.toLower()) < std::make_pair(QLatin1String(b.table), b.bill.toLower());
    });
    for (const WriteOff &w : rows)
        SettleBill(QLatin1String(w.table), w.bill, w.now, w.adjust, how);
}

void Postings::WriteOffPayLines(qdb::DataSet &lines, Sign sign, Settling how)
{
    writeOffLines(lines, sign, how, "CKJHCheck", "JHExpense");
}

void Postings::WriteOffReceiveLines(qdb::DataSet &lines, Sign sign, Settling how)
{
    writeOffLines(lines, sign, how, "CKXSCheck", "XSExpense");
}

} // namespace posting
