#include "shell/framework/SqlHelpers.h"

#include "shell/core/ProAndFunc.h"

#include <atomic>

namespace fw {

qdb::Connection &sharedConn() { return DMFM.PADOConnetion1; }

void runAtomically(qdb::Connection &conn, const std::function<void()> &fn)
{
    if (!conn.inTransaction()) {
        qdb::inTransaction(conn, fn);
        return;
    }
    static std::atomic<int> counter{0};
    const QString sp = QStringLiteral("fw_sp_%1").arg(++counter);
    conn.savepoint(sp);
    try {
        fn();
    } catch (...) {
        try {
            conn.rollbackToSavepoint(sp);
            conn.releaseSavepoint(sp);
        } catch (...) {
            // the connection is gone: the caller's transaction is lost anyway
        }
        throw;
    }
    conn.releaseSavepoint(sp);
}

QStringList insertableColumns(qdb::Connection &conn, const QString &table)
{
    const qdb::Result r = conn.query(
        QStringLiteral("select a.attname from pg_attribute a "
                       "left join pg_attrdef d on d.adrelid=a.attrelid and d.adnum=a.attnum "
                       "where a.attrelid=to_regclass($1)::oid and a.attnum>0 and not a.attisdropped "
                       "and a.attidentity='' and a.attgenerated='' "
                       "and not coalesce(pg_get_expr(d.adbin, d.adrelid) like 'nextval(%', false) "
                       "order by a.attnum"),
        {table.toLower()});
    if (r.rowCount() == 0 && conn.scalar(QStringLiteral("select to_regclass($1)"), {table.toLower()}).isNull())
        throw qdb::DbError(QStringLiteral("数据表 %1 不存在").arg(table), QStringLiteral("42P01"));
    QStringList cols;
    for (int i = 0; i < r.rowCount(); ++i)
        cols << r.value(i, 0).toString();
    return cols;
}

int insertRows(qdb::Connection &conn, const QString &table, const QStringList &columns,
               const QStringList &valueExprs, int rows, const std::function<QVariant(int, int)> &value)
{
    if (rows <= 0 || columns.isEmpty())
        return 0;
    const int bound = int(valueExprs.count(QStringLiteral("?")));
    // The protocol carries at most 65535 parameters per statement.
    const int perStatement = bound == 0 ? 1000 : qMax(1, 30000 / bound);
    const QString head = QStringLiteral("insert into ") + table + QLatin1Char('(') + columns.join(QLatin1Char(','))
                         + QStringLiteral(") values ");
    int written = 0;
    for (int start = 0; start < rows; start += perStatement) {
        const int end = qMin(rows, start + perStatement);
        QString sql = head;
        QVariantList params;
        params.reserve((end - start) * bound);
        for (int row = start; row < end; ++row) {
            if (row > start)
                sql += QLatin1Char(',');
            sql += QLatin1Char('(');
            int k = 0;
            for (int c = 0; c < valueExprs.size(); ++c) {
                if (c)
                    sql += QLatin1Char(',');
                if (valueExprs[c] == QLatin1String("?")) {
                    params << value(row, k++);
                    sql += QLatin1Char('$') + QString::number(params.size());
                } else {
                    sql += valueExprs[c];
                }
            }
            sql += QLatin1Char(')');
        }
        written += conn.execute(sql, params);
    }
    return written;
}

int indexOfName(const QStringList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------- reads made ahead

namespace {
std::vector<ReadAhead *> &liveReadAheads()
{
    static std::vector<ReadAhead *> live;
    return live;
}
} // namespace

ReadAhead::ReadAhead(std::vector<qdb::Connection::Statement> reads, bool atFirstRead) : m_reads(std::move(reads))
{
    if (!atFirstRead)
        fetch();
    liveReadAheads().push_back(this);
}

void ReadAhead::fetch()
{
    if (m_fetched)
        return;
    m_fetched = true;
    try {
        if (!m_reads.empty())
            m_results = sharedConn().queryAll(m_reads);
    } catch (const qdb::DbError &) {
        m_reads.clear();
    }
}

ReadAhead::~ReadAhead() { std::erase(liveReadAheads(), this); }

void ReadAhead::forget()
{
    for (ReadAhead *r : liveReadAheads()) {
        r->m_reads.clear();
        r->m_results.clear();
    }
}

const qdb::Result *ReadAhead::held(const qdb::Connection::Statement &statement)
{
    for (ReadAhead *r : std::vector<ReadAhead *>(liveReadAheads()))
        r->fetch();
    for (const ReadAhead *r : liveReadAheads())
        for (size_t i = 0; i < r->m_reads.size(); ++i)
            if (r->m_reads[i].sql == statement.sql && r->m_reads[i].params == statement.params)
                return &r->m_results[i];
    return nullptr;
}

qdb::Result read(const qdb::Connection::Statement &statement)
{
    if (const qdb::Result *held = ReadAhead::held(statement))
        return *held;
    return statement.prepare ? sharedConn().execPrepared(statement.sql, statement.params)
                             : sharedConn().query(statement.sql, statement.params);
}

std::vector<qdb::Result> readAll(const std::vector<qdb::Connection::Statement> &statements)
{
    std::vector<qdb::Result> out;
    out.reserve(statements.size());
    for (const qdb::Connection::Statement &s : statements) {
        const qdb::Result *held = ReadAhead::held(s);
        if (!held)
            return sharedConn().queryAll(statements);
        out.push_back(*held);
    }
    return out;
}

} // namespace fw
