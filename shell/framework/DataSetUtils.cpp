/*
 * Writes the rows of client-side datasets to tables through insert templates, changes such
 * datasets in bulk, and deletes or copies table rows. BuildInsertSQL makes a template with :Name
 * parameters, and parseTemplate takes it apart again for its two users: FillInsertValues binds the
 * current row into a statement it returns, ExecDataSetSQL sends all rows through fw::insertRows.
 * The dataset helpers work on the rows the filter lets through and may move the cursor.
 * CopyTableRows matches two tables by column name and then lifts the target's sequences.
 */
#include "shell/framework/DataSetUtils.h"

#include "platform/db/DataSet.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/SqlHelpers.h"

#include <QRegularExpression>

using fw::sharedConn;

// ---------------------------------------------------------------- generated inserts

namespace {

// An insert template taken apart: the table, its columns and one value
// expression per column, where "?" marks a parameter and fields[i] names the
// dataset field it takes (-1 for an expression written as it stands).
struct InsertPlan {
    QString table;
    QStringList columns;
    QStringList exprs;
    std::vector<int> fields;
};

// Splits a list at the commas outside quotes and parentheses.
QStringList splitTopLevel(const QString &s)
{
    // The text "a, f(b,c), 'x,y'" gives three parts. A doubled quote inside a literal flips the
    // state twice and so stays inside it; an empty text gives one empty part, not none.
    QStringList parts;
    QString cur;
    int depth = 0;
    bool quoted = false;
    for (QChar ch : s) {
        if (ch == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && ch == QLatin1Char('('))
            ++depth;
        else if (!quoted && ch == QLatin1Char(')'))
            --depth;
        if (!quoted && depth == 0 && ch == QLatin1Char(',')) {
            parts << cur.trimmed();
            cur.clear();
        } else {
            cur += ch;
        }
    }
    parts << cur.trimmed();
    return parts;
}

InsertPlan parseTemplate(const QString &tmpl, const qdb::DataSet &ds)
{
    // The column list ends at the first closing parenthesis followed by values(, while the value
    // list runs to the last one, so calls such as getdate() may stand among the values. Templates
    // may span lines and use any case.
    static const QRegularExpression re(
        QStringLiteral("^\\s*insert\\s+into\\s+([A-Za-z0-9_.]+)\\s*\\((.*?)\\)\\s*values\\s*\\((.*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(tmpl);
    if (!m.hasMatch())
        throw qdb::DbError(QStringLiteral("不是插入语句模板：%1").arg(tmpl));
    InsertPlan p;
    p.table = m.captured(1);
    // The pattern alone would let 1a or a.b.c through as a table name.
    CheckSqlIdentifier(p.table);
    p.columns = splitTopLevel(m.captured(2));
    const QStringList values = splitTopLevel(m.captured(3));
    if (p.columns.size() != values.size())
        throw qdb::DbError(QStringLiteral("插入语句模板的字段与值个数不符：%1").arg(tmpl));
    for (const QString &c : p.columns)
        CheckSqlIdentifier(c);
    for (const QString &v : values) {
        // A value becomes a parameter only when it is a :Name and nothing more; a literal or a
        // call is copied into the statement unchanged.
        if (v.startsWith(QLatin1Char(':')) && IsSqlIdentifier(v.mid(1))) {
            p.exprs << QStringLiteral("?");
            p.fields.push_back(ds.fieldByName(v.mid(1)).index()); // throws when the field is missing
        } else {
            p.exprs << v;
            p.fields.push_back(-1);
        }
    }
    return p;
}

std::vector<int> boundFields(const InsertPlan &p)
{
    // Without the -1 entries, position k is the dataset field of the k-th question mark: {2,-1,5}
    // becomes {2,5}.
    std::vector<int> out;
    for (int f : p.fields)
        if (f >= 0)
            out.push_back(f);
    return out;
}

} // namespace

QString BuildInsertSQL(qdb::Connection &conn, const QString &TableName, qdb::DataSet &ds)
{
    CheckSqlIdentifier(TableName);
    QStringList cols, params;
    for (const QString &c : fw::insertableColumns(conn, TableName)) {
        const qdb::Field *f = ds.findField(c);
        if (!f)
            continue;
        cols << f->name();
        params << QLatin1Char(':') + f->name();
    }
    // ExecDataSetSQL takes this empty template as nothing to do and returns 0, but
    // FillInsertValues throws on it.
    if (cols.isEmpty())
        return QString();
    return QStringLiteral("insert into %1(%2) values(%3)")
        .arg(TableName, cols.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

QString BuildInsertSQL(const QString &TableName, qdb::DataSet &ds) { return BuildInsertSQL(sharedConn(), TableName, ds); }

BoundStatement FillInsertValues(const QString &Template, qdb::DataSet &ds)
{
    const InsertPlan p = parseTemplate(Template, ds);
    BoundStatement st;
    QStringList exprs;
    for (size_t i = 0; i < p.fields.size(); ++i) {
        if (p.fields[i] < 0) {
            exprs << p.exprs[int(i)];
            continue;
        }
        st.params << ds.field(p.fields[i]).value();
        // The value was appended just before, so the current count is its number:
        // values(:A,getdate(),:B) becomes $1,getdate(),$2.
        exprs << QLatin1Char('$') + QString::number(st.params.size());
    }
    // One arg() call with three texts replaces them in a single pass, so a %1 inside a value
    // expression is left alone.
    st.sql = QStringLiteral("insert into %1(%2) values(%3)")
                 .arg(p.table, p.columns.join(QLatin1Char(',')), exprs.join(QLatin1Char(',')));
    return st;
}

int ExecDataSetSQL(qdb::Connection &conn, const QString &Template, qdb::DataSet &ds)
{
    if (!ds.active() || ds.isEmpty() || Template.trimmed().isEmpty())
        return 0;
    ds.checkBrowseMode();
    // A bad template or an unknown field throws here, before the transaction begins.
    const InsertPlan p = parseTemplate(Template, ds);
    const std::vector<int> fields = boundFields(p);
    int written = 0;
    fw::runAtomically(conn, [&] {
        // insertRows asks for a value by row and parameter position; valueAt answers without
        // moving the cursor.
        written = fw::insertRows(conn, p.table, p.columns, p.exprs, ds.recordCount(),
                                 [&](int row, int k) { return ds.valueAt(row, fields[size_t(k)]); });
    });
    ds.last();
    ds.next();
    return written;
}

int ExecDataSetSQL(const QString &Template, qdb::DataSet &ds) { return ExecDataSetSQL(sharedConn(), Template, ds); }

// ---------------------------------------------------------------- client-side datasets

namespace {
// Controls stay disabled for the life of the guard, exceptions included.
class ControlsOff {
public:
    explicit ControlsOff(qdb::DataSet &ds) : m_ds(ds) { m_ds.disableControls(); }
    ~ControlsOff() { m_ds.enableControls(); }

private:
    // Held by reference, so the dataset must outlive the guard.
    qdb::DataSet &m_ds;
};
} // namespace

void SetDataSetFilter(qdb::DataSet &ds, const QString &Filter) { ds.applyFilter(Filter); }

void DeleteEmptyRows(qdb::DataSet &ds, const QString &FieldName)
{
    CheckSqlIdentifier(FieldName);
    // The name is spliced into the filter text, hence the check above. Each deletion shrinks the
    // filtered view until the loop ends. A filter the caller had set is replaced here and not
    // restored.
    SetDataSetFilter(ds, FieldName + QStringLiteral("=Null or ") + FieldName + QStringLiteral("=''"));
    while (!ds.isEmpty()) {
        ds.first();
        ds.deleteRecord();
    }
    SetDataSetFilter(ds, QString());
}

void PadDataSetRows(qdb::DataSet &ds, int RowCount)
{
    // A dataset that already has RowCount rows or more is just moved to its first row.
    while (ds.recordCount() < RowCount) {
        const int before = ds.recordCount();
        ds.append();
        ds.post();
        if (ds.recordCount() <= before)
            break; // the new rows do not show (a filter hides them)
    }
    ds.first();
}

void ClearDataSet(qdb::DataSet &ds)
{
    ControlsOff off(ds);
    while (!ds.isEmpty()) {
        ds.first();
        ds.deleteRecord();
    }
}

void SetAllRowsFlag(qdb::DataSet &ds, bool Checked, const QString &FieldName)
{
    ControlsOff off(ds);
    // Looked up once before the loop: a missing field throws before a row is touched, and f then
    // writes to whichever row is current.
    qdb::Field &f = ds.fieldByName(FieldName);
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        f.setValue(Checked ? 1 : 0);
        ds.post();
    }
}

void CopyFieldValues(qdb::DataSet &Source, qdb::DataSet &Target)
{
    // Outside an edit nothing is copied, no error is raised and Source keeps its position.
    if (Target.state() != qdb::DataSet::Edit && Target.state() != qdb::DataSet::Insert)
        return;
    std::vector<std::pair<int, qdb::Field *>> pairs;
    for (int i = 0; i < Source.fieldCount(); ++i)
        if (qdb::Field *t = Target.findField(Source.field(i).name()))
            pairs.emplace_back(i, t);
    // Each row overwrites the values of the one before it; an empty Source leaves Target's values
    // as they are.
    for (Source.first(); !Source.eof(); Source.next())
        for (auto &[i, t] : pairs)
            t->setValue(Source.field(i).value());
}

// ---------------------------------------------------------------- tables

int DeleteTableRows(qdb::Connection &conn, const QString &TableName, const QString &Where, const QVariantList &params)
{
    CheckSqlIdentifier(TableName);
    QString sql = QStringLiteral("delete from ") + TableName;
    // A blank Where deletes every row of the table, so a caller whose condition can come out empty
    // must test it first.
    if (!Where.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + Where;
    return conn.execute(sql, params);
}

bool TableExists(qdb::Connection &conn, const QString &TableName)
{
    // pg_tables lists tables but not views, and the name is compared without a schema.
    return conn
        .scalar(QStringLiteral("select exists(select 1 from pg_tables where schemaname not in "
                               "('pg_catalog','information_schema') and lower(tablename)=lower(?))"),
                {TableName})
        .toBool();
}

int CopyTableRows(qdb::Connection &SourceConn, qdb::Connection &TargetConn, const QString &SourceTable,
                  const QString &Where, const QString &TargetTable, const QVariantList &params)
{
    CheckSqlIdentifier(SourceTable);
    CheckSqlIdentifier(TargetTable);
    if (!TableExists(TargetConn, TargetTable))
        return 0;
    const QString cond = Where.trimmed().isEmpty() ? QStringLiteral("1=1") : Where;
    const qdb::Result src =
        SourceConn.query(QStringLiteral("select * from %1 where %2").arg(SourceTable, cond), params);

    // cols and srcCols run in step: entry k holds a target column and the source column that feeds
    // it. Source columns the target lacks are dropped.
    QStringList cols;
    std::vector<int> srcCols;
    for (const QString &c : fw::insertableColumns(TargetConn, TargetTable)) {
        const int s = src.column(c);
        if (s >= 0) {
            cols << c;
            srcCols.push_back(s);
        }
    }
    // each value as the server's text: the target reads back exactly what the
    // source holds (microseconds, infinities, dates before the common era,
    // numbers beyond a double), whatever the client makes of it
    const int copied = fw::insertRows(TargetConn, TargetTable, cols, QStringList(cols.size(), QStringLiteral("?")),
                                      src.rowCount(), [&](int row, int k) {
                                          // A null text is passed on as NULL, which keeps it
                                          // distinct from an empty text.
                                          const QString t = src.text(row, srcCols[size_t(k)]);
                                          return t.isNull() ? QVariant() : QVariant(t);
                                      });

    // Rows that came with their own numbers must not meet them again later.
    const qdb::Connection::TableInfo &ti = TargetConn.tableInfo(TargetTable);
    for (const QString &c : ti.serialColumns) {
        const QVariant seq =
            TargetConn.scalar(QStringLiteral("select pg_get_serial_sequence(?, ?)"), {ti.name, c});
        if (seq.isNull())
            continue;
        // setval makes m the last number used, so the next one drawn is m + 1. With a largest
        // value of 120, a sequence at 80 moves to 120 and one at 200 stays, since moving it back
        // would hand out used numbers again. A sequence not yet used counts as 0, and a table
        // without rows changes nothing.
        TargetConn.query(QStringLiteral("select setval(cast(? as regclass), m) from (select max(%1) as m from %2) x "
                                        "where m is not null and m > coalesce(pg_sequence_last_value(cast(? as regclass)), 0)")
                             .arg(c, TargetTable),
                         {seq, seq});
    }
    return copied;
}
