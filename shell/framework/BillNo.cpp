/*
 * Hands out numbers and codes for new records, either from a counter row in JBBill or as the
 * largest stored value plus one, and answers small lookups on tables and datasets. GetBillNo picks
 * the dated or the running scheme by ProAndFunc::GetBillType, and overloads without a connection
 * pass sharedConn() on. Names spliced into SQL go through CheckSqlIdentifier first, while values
 * are bound. The largest-plus-one functions just read and reserve nothing, so callers that save at
 * the same time must be kept apart elsewhere, as ApplyWithDrawnValues does.
 */
#include "shell/framework/BillNo.h"

#include "platform/db/DataSet.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/SqlHelpers.h"

#include <QRegularExpression>

using fw::sharedConn;

bool IsSqlIdentifier(const QString &name)
{
    // One name, or two joined by a dot, and neither may begin with a digit: "JBBill" and
    // "dbo.JBBill" pass, "1a" and "a.b.c" do not.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*\\.)?[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

void CheckSqlIdentifier(const QString &name)
{
    if (!IsSqlIdentifier(name))
        throw qdb::DbError(QStringLiteral("无效的表名或字段名：%1").arg(name), QStringLiteral("42602"));
}

// ---------------------------------------------------------------- bill numbers

namespace {
const QString kNoBillType = QStringLiteral("未找到该表相关单类型名");
} // namespace

// With Commit the number is drawn by one statement that reads and moves the
// counter under its row lock (in the caller's transaction, or as one of its
// own: one round trip); otherwise the counter is only read.
QString GetSerialBillNo(qdb::Connection &conn, const QString &BillName, bool Commit)
{
    // Both branches return PreNo first and the new counter second, so the code below need not know
    // which ran. A stored OrderNo of 41 yields 42 either way, but only the update leaves 42
    // behind.
    const qdb::Result r =
        Commit ? conn.query(QStringLiteral("update JBBill set OrderNo=coalesce(OrderNo,0)+1 where BillName=? "
                                           "returning PreNo, OrderNo"),
                            {BillName})
               : conn.query(QStringLiteral("select PreNo, coalesce(OrderNo,0)+1 from JBBill where BillName=?"), {BillName});
    if (r.rowCount() == 0) {
        ShowError(kNoBillType);
        return QString();
    }
    // With a width of 5 the counter 42 becomes 00042.
    const int width = qBound(1, ProAndFunc::OrderNoLength, 12);
    return ProAndFunc::OrgDptNo + r.value(0, 0).toString()
           + QString::number(r.value(0, 1).toLongLong()).rightJustified(width, QLatin1Char('0'));
}

QString GetDateBillNo(qdb::Connection &conn, const QString &BillName, bool Commit)
{
    // A stored day not before today (a clock set back included) goes on;
    // otherwise today begins at 1.
    const QString goesOn = QStringLiteral("BillDate is not null and cast(BillDate as date) >= cast(getdate() as date)");
    // QString::arg puts the condition in place of every %1, so counter and day follow the same
    // test. Both case expressions of the update see the row as it was before, so setting BillDate
    // cannot disturb BillLine. A BillLine of 7 becomes 8 when the condition holds, otherwise 1.
    const qdb::Result r =
        Commit ? conn.query(QStringLiteral("update JBBill set BillLine=case when %1 then coalesce(BillLine,0)+1 else 1 end,"
                                           " BillDate=case when %1 then cast(BillDate as date) else cast(getdate() as date) end"
                                           " where BillName=? returning PreNo, BillLine, cast(BillDate as date)")
                                .arg(goesOn),
                            {BillName})
               : conn.query(QStringLiteral("select PreNo, case when %1 then coalesce(BillLine,0)+1 else 1 end,"
                                           " case when %1 then cast(BillDate as date) else cast(getdate() as date) end"
                                           " from JBBill where BillName=?")
                                .arg(goesOn),
                            {BillName});
    if (r.rowCount() == 0) {
        ShowError(kNoBillType);
        return QString();
    }
    // The day comes from the query result, not from the client's clock, so it belongs to the
    // counter beside it. Unlike the running scheme, no OrgDptNo is put in front.
    return r.value(0, 0).toString() + r.value(0, 2).toDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-')
           + QString::number(r.value(0, 1).toLongLong()).rightJustified(4, QLatin1Char('0'));
}

QString GetBillNo(qdb::Connection &conn, const QString &BillName, bool Commit)
{
    return ProAndFunc::GetBillType == 0 ? GetDateBillNo(conn, BillName, Commit)
                                        : GetSerialBillNo(conn, BillName, Commit);
}

QString GetBillNo(const QString &BillName, bool Commit) { return GetBillNo(sharedConn(), BillName, Commit); }
QString GetSerialBillNo(const QString &BillName, bool Commit) { return GetSerialBillNo(sharedConn(), BillName, Commit); }
QString GetDateBillNo(const QString &BillName, bool Commit) { return GetDateBillNo(sharedConn(), BillName, Commit); }

// ---------------------------------------------------------------- keys and codes

QString NextSerialNo(const QString &TableName, const QString &FieldName, int Width)
{
    if (Width > 6) {
        ShowError(QStringLiteral("表序号超过6位"));
        return QString();
    }
    CheckSqlIdentifier(TableName);
    CheckSqlIdentifier(FieldName);
    // The largest key by its number, read as the text it is stored as: a sign
    // that begins with 0 keeps its zeros. Keys that are not digits have no
    // number and do not count.
    const QString maxKey = sharedConn()
                               .scalar(QStringLiteral("select k from (select cast(%1 as text) as k from %2) s "
                                                      "where k ~ '^[0-9]+$' order by length(ltrim(k, '0')) desc, "
                                                      "ltrim(k, '0') desc, length(k) desc limit 1")
                                           .arg(FieldName, TableName))
                               .toString();
    // The query above ranks digit strings by value without casting them, so a long key cannot
    // overflow a number type: length without leading zeros first, then the text itself. Between
    // 0042 and 42 the longer one wins.
    const QString sign = ProAndFunc::OrgDptNo;
    // With sign 01 and Width 6, the key 01000041 has six digits after the sign and is counted on;
    // 0100041 has five, so the result is 01000001.
    if (maxKey.isEmpty() || maxKey.size() - sign.size() != Width)
        return sign + QStringLiteral("000001").right(qMax(Width, 0));
    // the serial after the key's sign counts on within its width
    const qlonglong next = maxKey.right(Width).toLongLong() + 1;
    const QString serial = QString::number(next).rightJustified(Width, QLatin1Char('0'));
    // At Width 3 the serial after 999 would be 1000 and no longer fit, so a used-up range is an
    // error and not a longer key.
    if (serial.size() > Width)
        throw qdb::DbError(QStringLiteral("数据表 %1 的%2位序号已用完（最大编号 %3）").arg(TableName).arg(Width).arg(maxKey));
    // The front part is cut from the largest key itself, not taken from OrgDptNo: 01000041 gives
    // 01 followed by 000042.
    return maxKey.left(maxKey.size() - Width) + serial;
}

QString NextNumericCode(const QString &TableName, const QString &FieldName, int Length)
{
    CheckSqlIdentifier(TableName);
    CheckSqlIdentifier(FieldName);
    // Digit codes of equal length sort as text just as they do by value, so the text maximum is
    // the largest code.
    const QVariant max = sharedConn().scalar(
        QStringLiteral("select max(cast(%1 as text)) from %2 where len(cast(%1 as text))=? and isnumeric(cast(%1 as text))=1")
            .arg(FieldName, TableName),
        {Length});
    if (max.isNull())
        return QString(qMax(Length - 1, 0), QLatin1Char('0')) + QLatin1Char('1');
    return QString::number(max.toString().trimmed().toLongLong() + 1).rightJustified(Length, QLatin1Char('0'));
}

int GetMaxFieldValue(const QString &TableName, const QString &FieldName)
{
    CheckSqlIdentifier(TableName);
    CheckSqlIdentifier(FieldName);
    const QVariant max = sharedConn().scalar(QStringLiteral("select max(%1) from %2").arg(FieldName, TableName));
    // max() is NULL for a table without rows and also when the field is NULL in each row.
    return max.isNull() ? 0 : max.toInt();
}

int MaxFieldInDataSet(qdb::DataSet &ds, const QString &FieldName)
{
    const int col = ds.fieldByName(FieldName).index();
    int best = 0;
    for (int row = 0; row < ds.recordCount(); ++row) {
        const QVariant v = ds.valueAt(row, col);
        // A double loses its fraction, so 7.9 counts as 7; other types go through their text, and
        // text that is not an integer counts as 0.
        const int n = v.typeId() == QMetaType::Double ? int(v.toDouble()) : v.toString().trimmed().toInt();
        if (n > best)
            best = n;
    }
    return best;
}

bool IsValueRepeated(qdb::DataSet &ds, const QString &FieldName, const QString &Value)
{
    const qdb::Field &f = ds.fieldByName(FieldName);
    int hits = 0;
    // The comparison is tested before ++hits, so only equal rows count, and the scan ends at the
    // second one. Value must have the form formatValue gives for the field's type.
    for (int row = 0; row < ds.recordCount(); ++row)
        if (qdb::Field::formatValue(ds.valueAt(row, f.index()), f.type(), QString()) == Value && ++hits > 1)
            return true;
    return false;
}

bool RecordExists(qdb::Connection &conn, const QString &TableName, const QString &FieldName, const QVariant &Value)
{
    CheckSqlIdentifier(TableName);
    CheckSqlIdentifier(FieldName);
    // A NULL Value finds nothing, not even rows whose field is NULL, because = with NULL is not
    // true in SQL.
    return conn.query(QStringLiteral("select 1 from %1 where %2=? limit 1").arg(TableName, FieldName), {Value}).rowCount()
           > 0;
}

bool RecordExists(const QString &TableName, const QString &FieldName, const QVariant &Value)
{
    return RecordExists(sharedConn(), TableName, FieldName, Value);
}

QString LookupFieldValue(const QString &TableName, const QString &KeyField, const QString &ResultField,
                         const QVariant &Value)
{
    CheckSqlIdentifier(TableName);
    CheckSqlIdentifier(KeyField);
    CheckSqlIdentifier(ResultField);
    // There is no order by, so when several rows match the server is free to choose which one
    // answers.
    const qdb::Result r = sharedConn().query(
        QStringLiteral("select %1 from %2 where %3=? limit 1").arg(ResultField, TableName, KeyField), {Value});
    if (r.rowCount() == 0)
        return QString();
    return qdb::Field::formatValue(r.value(0, 0), qdb::FieldType::Unknown, QString());
}
