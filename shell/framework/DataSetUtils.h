#pragma once
// Generated inserts (how documents and generated bills reach the database) and
// the small procedures forms use on their client-side datasets and on tables.
//
// Table names are constants of the calling code and are checked as plain
// identifiers (a bad one throws qdb::DbError); every value is bound.
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace qdb {
class Connection;
class DataSet;
} // namespace qdb

// ---- generated inserts

// The insert template of a table for a dataset:
//   "insert into T(A,B,C) values(:A,:B,:C)"
// over the table's columns (in table order) that the dataset also has, names
// matched without regard to case; identity columns are left to the table,
// dataset fields that the table lacks (display-only columns) are ignored. Empty
// when they share no column. Throws qdb::DbError when the table does not exist.
QString BuildInsertSQL(const QString &TableName, qdb::DataSet &ds);
QString BuildInsertSQL(qdb::Connection &conn, const QString &TableName, qdb::DataSet &ds);

// A statement with its values bound ($1, $2 ...), ready for Connection::execute.
struct BoundStatement {
    QString sql;
    QVariantList params;
};

// The template filled with the current row of ds: each ":Name" of the value list
// becomes a bound parameter holding that field's value (NULL stays NULL, an
// empty text stays ''; nothing is spliced into the text). Throws qdb::DbError
// when a parameter names a field ds lacks or the template is not an insert.
BoundStatement FillInsertValues(const QString &Template, qdb::DataSet &ds);

// Inserts every row of ds (first to last, as filtered) with the template: one
// table row per dataset row, sent in as few round trips as possible, inside the
// caller's open transaction (or one of its own). One bad row fails the whole
// call with qdb::DbError and nothing of it stays. An empty dataset writes
// nothing. The dataset is left after its last row. Returns the rows written.
int ExecDataSetSQL(const QString &Template, qdb::DataSet &ds);
int ExecDataSetSQL(qdb::Connection &conn, const QString &Template, qdb::DataSet &ds);

// ---- client-side datasets

// Filtering off, the filter text set, filtering on (an empty text: all rows).
void SetDataSetFilter(qdb::DataSet &ds, const QString &Filter);
// Deletes the rows whose FieldName is null or empty, then clears the filter.
void DeleteEmptyRows(qdb::DataSet &ds, const QString &FieldName);
// Appends and posts blank rows (the dataset's own insert handlers run for each)
// until it has RowCount rows; then the first row is current.
void PadDataSetRows(qdb::DataSet &ds, int RowCount);
// Deletes every row, controls disabled meanwhile.
void ClearDataSet(qdb::DataSet &ds);
// Every row gets FieldName := 1 (Checked) or 0 and is posted; controls disabled
// meanwhile; the dataset is left after its last row.
void SetAllRowsFlag(qdb::DataSet &ds, bool Checked, const QString &FieldName);
// Only while Target is being edited or inserted: each field of Source that
// Target also has (by name) is copied into Target's current record, for every
// row of Source from the first (the last row's values remain). Source is left
// after its last row.
void CopyFieldValues(qdb::DataSet &Source, qdb::DataSet &Target);

// ---- tables

// "delete from T where <Where>" ("delete from T" when Where is empty). Where is
// a condition built by code; values in it go as bound "?" parameters.
int DeleteTableRows(qdb::Connection &conn, const QString &TableName, const QString &Where = QString(),
                    const QVariantList &params = QVariantList());
// The connection's database has a user table of this name (case ignored).
bool TableExists(qdb::Connection &conn, const QString &TableName);
// Copies the rows of SourceTable matching Where (all when empty; "?" values in
// params) from SourceConn into TargetTable on TargetConn, every column the
// target also has by name except its identity and generated columns; afterwards
// the target's identity sequences are moved past the largest value in the
// table. Nothing happens unless the target table exists. No transaction of its
// own: callers that need one open it on TargetConn. Returns the rows copied.
int CopyTableRows(qdb::Connection &SourceConn, qdb::Connection &TargetConn, const QString &SourceTable,
                  const QString &Where, const QString &TargetTable, const QVariantList &params = QVariantList());
