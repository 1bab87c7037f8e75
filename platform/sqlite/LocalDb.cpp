/*
 * Wraps a SQLite file and copies tables between it and a PostgreSQL server. SQL on the file runs
 * through Statement, which prepares, binds and steps, and turns SQLite errors into LocalError.
 * open() has to succeed before the other calls can use the file, and it checks the file's
 * integrity first. exportTable rebuilds a local table from the server's rows; ImportTable sends
 * local rows to the server, limited to columns both sides have. Neither copy begins a transaction
 * itself, so that is up to the caller.
 */
#include "platform/sqlite/LocalDb.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <libpq-fe.h>
#include "platform/lazylib/Sqlite.h"

namespace qlocal {

namespace {

// A statement with its values bound; finalized when it goes.
class Statement {
public:
    // Only the first statement in sql is prepared; the tail pointer is null, so anything after it
    // is ignored. When preparing fails, SQLite leaves m_stmt null, so nothing is lost although the
    // destructor does not run.
    Statement(sqlite3 *db, const QString &sql) : m_db(db)
    {
        const QByteArray text = sql.toUtf8();
        if (dyn::sqlite().sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail();
    }
    ~Statement() { dyn::sqlite().sqlite3_finalize(m_stmt); }
    // The first value goes to parameter 1, as SQLite counts from 1. More values than placeholders
    // is an error; placeholders left without a value are null.
    void bind(const QVariantList &params)
    {
        for (int i = 0; i < params.size(); ++i) {
            const QVariant &v = params[i];
            int rc;
            if (v.isNull() || !v.isValid())
                rc = dyn::sqlite().sqlite3_bind_null(m_stmt, i + 1);
            else if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite take its own copy. It is needed because b, like t
                // below, is gone before the statement is stepped.
                rc = dyn::sqlite().sqlite3_bind_blob64(m_stmt, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                       v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Short ||
                       v.typeId() == QMetaType::Bool)
                rc = dyn::sqlite().sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
            else if (v.typeId() == QMetaType::Double)
                rc = dyn::sqlite().sqlite3_bind_double(m_stmt, i + 1, v.toDouble());
            else {
                // Dates become text that sorts in time order, such as "2024-03-05 14:07:09.120".
                // Types not named above, unsigned 64-bit integers among them, also end up here.
                QString text;
                if (v.typeId() == QMetaType::QDateTime)
                    text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                else if (v.typeId() == QMetaType::QDate)
                    text = v.toDate().toString(Qt::ISODate);
                else
                    text = v.toString();
                const QByteArray t = text.toUtf8();
                rc = dyn::sqlite().sqlite3_bind_text64(m_stmt, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
            if (rc != SQLITE_OK)
                fail();
        }
    }
    // True while there is a row to read, false at the end; anything else throws.
    bool step()
    {
        const int rc = dyn::sqlite().sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    void reset()
    {
        dyn::sqlite().sqlite3_reset(m_stmt);
        // A reset alone keeps the old values bound, so they are cleared separately.
        dyn::sqlite().sqlite3_clear_bindings(m_stmt);
    }
    int columns() const { return dyn::sqlite().sqlite3_column_count(m_stmt); }
    QString name(int c) const { return QString::fromUtf8(dyn::sqlite().sqlite3_column_name(m_stmt, c)); }
    // The type comes from the value itself, not from the column's declaration, so one column can
    // give different types in different rows. Text and blobs are read with their byte count, so
    // zero bytes inside them are kept.
    QVariant value(int c) const
    {
        switch (dyn::sqlite().sqlite3_column_type(m_stmt, c)) {
        case SQLITE_NULL: return QVariant();
        case SQLITE_INTEGER: return QVariant(qlonglong(dyn::sqlite().sqlite3_column_int64(m_stmt, c)));
        case SQLITE_FLOAT: return QVariant(dyn::sqlite().sqlite3_column_double(m_stmt, c));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(dyn::sqlite().sqlite3_column_blob(m_stmt, c)),
                                       dyn::sqlite().sqlite3_column_bytes(m_stmt, c)));
        default:
            return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(dyn::sqlite().sqlite3_column_text(m_stmt, c)),
                                              dyn::sqlite().sqlite3_column_bytes(m_stmt, c)));
        }
    }

private:
    // SQLite keeps only the message of the latest call on the connection, so this must run before
    // any other call on it. The text is copied before the statement is finalized.
    [[noreturn]] void fail() { throw LocalError(QString::fromUtf8(dyn::sqlite().sqlite3_errmsg(m_db))); }
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Makes a SQL identifier, doubling quotes inside it: a"b becomes "a""b".
QString quoted(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace

int Rows::column(const QString &name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An unknown column or a row past the end gives an invalid QVariant, which looks the same as a
// stored null.
QVariant Rows::value(size_t row, const QString &name) const
{
    const int c = column(name);
    return c < 0 || row >= rows.size() ? QVariant() : rows[row][c];
}

LocalDb::~LocalDb() { close(); }

void LocalDb::open(const QString &path, Mode mode)
{
    // One file at a time: the previous one is closed first, even if opening the new one then
    // fails.
    close();
    if (mode == ReadOnly && !QFileInfo(path).isFile())
        throw LocalError(QStringLiteral("文件 %1 不存在").arg(path));
    const int flags = mode == ReadOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3 *db = nullptr;
    const int rc = dyn::sqlite().sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. It carries the message and
        // must still be closed, in that order.
        const QString msg = db ? QString::fromUtf8(dyn::sqlite().sqlite3_errmsg(db)) : QStringLiteral("不能打开");
        dyn::sqlite().sqlite3_close(db);
        throw LocalError(QStringLiteral("文件 %1 不能打开：%2").arg(path, msg));
    }
    // Set before the check, because query() works on m_db; the catch below closes it again, so a
    // failed open leaves the object closed.
    m_db = db;
    m_path = path;
    // A locked file is waited for up to 5 seconds before a call fails; set first so that it holds
    // for the check too.
    dyn::sqlite().sqlite3_busy_timeout(m_db, 5000);
    try {
        // a damaged or truncated file fails here rather than halfway through
        const Rows check = query(QStringLiteral("pragma integrity_check"));
        // A sound file gives a single row "ok"; otherwise the first row describes the first
        // problem and becomes the message.
        if (check.rows.empty() || check.rows[0].value(0).toString() != QLatin1String("ok"))
            throw LocalError(check.rows.empty() ? QStringLiteral("完整性检查失败")
                                                : check.rows[0].value(0).toString());
    } catch (const LocalError &e) {
        close();
        throw LocalError(QStringLiteral("文件 %1 已损坏：%2").arg(path, e.message()));
    }
}

void LocalDb::close()
{
    // With close_v2 a connection that still has statements is freed only once the last of them is
    // finalized.
    if (m_db)
        dyn::sqlite().sqlite3_close_v2(m_db);
    // Makes a second close(), such as the destructor's, do nothing.
    m_db = nullptr;
}

void LocalDb::execute(const QString &sql, const QVariantList &params)
{
    if (!m_db)
        throw LocalError(QStringLiteral("本地数据文件没有打开"));
    Statement s(m_db, sql);
    s.bind(params);
    // Steps to the end, since a statement has finished its work only then; rows it returns are
    // dropped.
    while (s.step()) {
    }
}

Rows LocalDb::query(const QString &sql, const QVariantList &params)
{
    if (!m_db)
        throw LocalError(QStringLiteral("本地数据文件没有打开"));
    Statement s(m_db, sql);
    s.bind(params);
    Rows out;
    // Names are read before the first step, so a result without rows still has its columns.
    for (int c = 0; c < s.columns(); ++c)
        out.columns << s.name(c);
    while (s.step()) {
        QVariantList row;
        row.reserve(out.columns.size());
        for (int c = 0; c < out.columns.size(); ++c)
            row << s.value(c);
        out.rows.push_back(std::move(row));
    }
    return out;
}

// Ignores case, and counts tables only, not views.
bool LocalDb::tableExists(const QString &table)
{
    return !query(QStringLiteral("select 1 from sqlite_master where type='table' and lower(name)=lower(?)"), {table})
                .rows.empty();
}

// In the order of the table's definition; an unknown table gives an empty list and no error.
QStringList LocalDb::tableColumns(const QString &table)
{
    QStringList out;
    const Rows r = query(QStringLiteral("select name from pragma_table_info(?) order by cid"), {table});
    for (const QVariantList &row : r.rows)
        out << row.value(0).toString();
    return out;
}

void LocalDb::rollback()
{
    // Autocommit is off only inside a transaction, so without one this does nothing. The result of
    // the rollback is ignored and nothing is thrown.
    if (m_db && !dyn::sqlite().sqlite3_get_autocommit(m_db))
        dyn::sqlite().sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
}

int LocalDb::exportTable(qdb::Connection &server, const QString &table)
{
    // the table name is a constant of the caller; checked all the same
    for (const QChar c : table)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            throw LocalError(QStringLiteral("表名无效：%1").arg(table));
    // The name goes to the server unquoted, so PostgreSQL folds it to lower case, while the local
    // table keeps the caller's spelling.
    const qdb::Result src = server.query(QStringLiteral("select * from ") + table);
    QStringList cols, marks;
    for (int c = 0; c < src.columnCount(); ++c) {
        cols << quoted(src.columnName(c));
        marks << QStringLiteral("?");
    }
    // The server has answered by now, so a failed query there leaves the old local table in place.
    execute(QStringLiteral("drop table if exists ") + quoted(table));
    // The columns get no type, so SQLite converts nothing on insert: the text "1.50" stays "1.50"
    // and does not become 1.5.
    execute(QStringLiteral("create table ") + quoted(table) + QStringLiteral(" (") + cols.join(QLatin1Char(',')) +
            QLatin1Char(')'));
    // Prepared once for all rows, and only after the table exists, as preparing looks it up.
    Statement ins(m_db, QStringLiteral("insert into ") + quoted(table) + QStringLiteral(" values (") +
                            marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    // every value as the server's own text (numbers stay exact), pictures and
    // report streams as bytes
    for (int r = 0; r < src.rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < src.columnCount(); ++c) {
            // Has to come first, because PQgetvalue gives an empty string for a null.
            if (src.isNull(r, c))
                row << QVariant();
            else if (src.columnType(c) == 17) // bytea
                row << src.value(r, c);
            else
                row << QString::fromUtf8(PQgetvalue(src.raw(), r, c));
        }
        // SQLite refuses to bind to a statement that has been stepped and not reset.
        ins.reset();
        ins.bind(row);
        ins.step();
    }
    return src.rowCount();
}

// Returns the number of rows read from the file and sent, or 0 when the table is absent there or
// no column matches. where is put into the SQL as it stands, and params fill its placeholders.
int ImportTable(LocalDb &file, qdb::Connection &server, const QString &table, const QString &where,
                const QVariantList &params)
{
    if (!file.tableExists(table))
        return 0;
    // Identity and generated columns are left out, so the server produces their values itself.
    const qdb::Result target = server.query(
        QStringLiteral("select column_name from information_schema.columns where table_schema=current_schema()"
                       " and table_name=lower(?) and is_identity='NO' and is_generated='NEVER'"
                       " order by ordinal_position"),
        {table});
    const QStringList fileCols = file.tableColumns(table);
    QStringList cols;
    for (int i = 0; i < target.rowCount(); ++i) {
        const QString c = target.value(i, 0).toString();
        // Keeps the file's spelling but the server's column order. Columns found on one side only
        // are skipped without an error.
        for (const QString &f : fileCols)
            if (f.compare(c, Qt::CaseInsensitive) == 0)
                cols << f;
    }
    if (cols.isEmpty())
        return 0;
    QStringList quotedCols;
    for (const QString &c : cols)
        quotedCols << quoted(c);
    const Rows rows = file.query(QStringLiteral("select ") + quotedCols.join(QLatin1Char(',')) +
                                     QStringLiteral(" from ") + quoted(table) +
                                     (where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
                                 params);
    // as many rows to a statement as the server's parameter limit allows
    const int perRow = int(cols.size());
    // With 7 columns a statement takes 4285 rows, or 29995 parameters, so 10000 rows go out as
    // 4285, 4285 and 1430. The minimum of 1 keeps the loop below moving.
    const int chunk = std::max(1, 30000 / perRow);
    QString head = QStringLiteral("insert into ") + table + QStringLiteral(" (") + cols.join(QLatin1Char(',')) +
                   QStringLiteral(") values ");
    for (size_t start = 0; start < rows.rows.size(); start += size_t(chunk)) {
        const size_t end = std::min(rows.rows.size(), start + size_t(chunk));
        QStringList tuples;
        QVariantList values;
        int n = 0;
        for (size_t r = start; r < end; ++r) {
            QStringList marks;
            for (int c = 0; c < perRow; ++c) {
                // Numbers run on through the rows of one statement and start again at $1 in the
                // next: with 3 columns the second row is ($4,$5,$6). The values are appended in
                // the same order.
                marks << QStringLiteral("$%1").arg(++n);
                values << rows.rows[r][c];
            }
            tuples << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        server.execute(head + tuples.join(QLatin1Char(',')), values);
    }
    return int(rows.rows.size());
}

} // namespace qlocal
