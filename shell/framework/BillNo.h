#pragma once
// Record keys, user-visible codes, bill numbers and single-value lookups.
//
// Table and field names are constants of the calling code, never typed by an
// operator; they are checked as plain identifiers (letters, digits, '_',
// optionally "schema.name") and a bad one throws qdb::DbError. Values are bound.
// The functions without a connection argument run on DMFM.PADOConnetion1.
#include <QString>
#include <QVariant>

namespace qdb {
class Connection;
class DataSet;
} // namespace qdb

// Throws qdb::DbError unless name is a plain SQL identifier (see above).
void CheckSqlIdentifier(const QString &name);
bool IsSqlIdentifier(const QString &name);

// The bill number of a bill type (JBBill.BillName, the master table's name) in
// the account set's scheme: ProAndFunc::GetBillType 0 the dated scheme, any
// other value the running scheme.
//
// Commit false: a provisional number; asked again it is the same, nothing is
// stored. Commit true: the counter is drawn under a row lock on the JBBill row
// inside the caller's open transaction (or a transaction of its own when none is
// open), so two workstations saving at once get two numbers; a rollback of the
// caller's transaction leaves the counter as it was. A counter that is NULL
// counts as 0.
//
// A bill type without a JBBill row shows "未找到该表相关单类型名" and yields an
// empty number. Database errors propagate.
QString GetBillNo(const QString &BillName, bool Commit);
QString GetBillNo(qdb::Connection &conn, const QString &BillName, bool Commit);

// OrgDptNo + PreNo + (OrderNo + 1) zero-padded to OrderNoLength (taken between 1
// and 12); a counter that outgrows the width keeps all its digits.
QString GetSerialBillNo(const QString &BillName, bool Commit);
QString GetSerialBillNo(qdb::Connection &conn, const QString &BillName, bool Commit);

// PreNo + day as YYYYMMDD + "-" + 4-digit day counter. The day is the stored
// BillDate while that is not before the server's date (a clock set back keeps
// numbering under the stored day), else the server's date with the counter
// starting again at 0001. Past 9999 a day the counter keeps all its digits.
QString GetDateBillNo(const QString &BillName, bool Commit);
QString GetDateBillNo(qdb::Connection &conn, const QString &BillName, bool Commit);

// The next record key: the table's largest key (as a number) + 1; OrgDptNo
// followed by zeros and a final 1 (Width digits after the sign) when the table
// is empty or its largest key is not sign + Width digits long. Width above 6
// shows "表序号超过6位" and returns an empty text.
QString NextSerialNo(const QString &TableName, const QString &FieldName, int Width);

// The next numeric code of exactly Length characters: the largest code of that
// length made of digits only, + 1, zero-padded to Length (999 + 1 gives 1000);
// Length - 1 zeros and "1" when there is none.
QString NextNumericCode(const QString &TableName, const QString &FieldName, int Length);

// Max(FieldName) of the table as an integer, 0 when the table is empty.
int GetMaxFieldValue(const QString &TableName, const QString &FieldName);

// The largest integer value of a column over the dataset's rows, 0 when there
// are no rows or no value above 0. The current row stays.
int MaxFieldInDataSet(qdb::DataSet &ds, const QString &FieldName);

// True when Value (compared as text, exactly) occurs in more than one row of the
// dataset. The current row stays.
bool IsValueRepeated(qdb::DataSet &ds, const QString &FieldName, const QString &Value);

// A row of TableName whose FieldName equals Value exists.
bool RecordExists(const QString &TableName, const QString &FieldName, const QVariant &Value);
bool RecordExists(qdb::Connection &conn, const QString &TableName, const QString &FieldName, const QVariant &Value);

// ResultField of the first row of TableName whose KeyField equals Value, as
// text; empty when there is none.
QString LookupFieldValue(const QString &TableName, const QString &KeyField, const QString &ResultField,
                         const QVariant &Value);
