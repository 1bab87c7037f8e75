/*
 * Runs database work on the program's shared connection: all-or-nothing blocks, multi-row inserts,
 * and reads whose results may already have been fetched in a batch. A ReadAhead enters itself in a
 * list of live objects; read() and readAll() first let each pending one send its batch, then look
 * for the same text and values, and go to the server when nothing matches. Metadata results also
 * outlive the object in a store per server and database, where a server-side stamp decides whether
 * the kept rows still hold. Code that writes what a live read-ahead has read must call forget(),
 * or the old rows are handed out.
 */
#include "shell/framework/SqlHelpers.h"

#include "shell/core/ProAndFunc.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <optional>

namespace fw {

qdb::Connection &sharedConn() { return DMFM.PADOConnetion1; }

void runAtomically(qdb::Connection &conn, const std::function<void()> &fn)
{
    if (!conn.inTransaction()) {
        qdb::inTransaction(conn, fn);
        return;
    }
    static std::atomic<int> counter{0};
    // The counter gives each call its own savepoint name, so nested calls cannot roll back to one
    // another's.
    const QString sp = QStringLiteral("fw_sp_%1").arg(++counter);
    conn.savepoint(sp);
    try {
        fn();
    } catch (...) {
        // Rolling back leaves the savepoint defined, so it is released as well. The inner catch
        // keeps a failure here from replacing the exception of fn, which is what the caller gets.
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
    // A column without a default has a null expression; without the coalesce its condition would
    // be null and the where clause would drop an ordinary column.
    const qdb::Result r = conn.query(
        QStringLiteral("select a.attname from pg_attribute a "
                       "left join pg_attrdef d on d.adrelid=a.attrelid and d.adnum=a.attnum "
                       "where a.attrelid=to_regclass($1)::oid and a.attnum>0 and not a.attisdropped "
                       "and a.attidentity='' and a.attgenerated='' "
                       "and not coalesce(pg_get_expr(d.adbin, d.adrelid) like 'nextval(%', false) "
                       "order by a.attnum"),
        {table.toLower()});
    // No rows can also mean a table without a single insertable column, so only a null to_regclass
    // counts as a missing table; the other case returns an empty list.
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
    // Table, columns and expressions go into the text unescaped; only what value() returns is
    // bound.
    const QString head = QStringLiteral("insert into ") + table + QLatin1Char('(') + columns.join(QLatin1Char(','))
                         + QStringLiteral(") values ");
    int written = 0;
    // Each pass is a statement of its own, so a caller that needs all rows or none wraps the call
    // in a transaction, for instance through runAtomically.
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
                    // k counts bound values, not columns: for "?", "now()", "?" the callback is
                    // asked for k 0 and 1. The $ numbers start again at 1 with each statement,
                    // since params is new.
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
// Holds plain pointers in order of creation and owns none of them; the constructor adds and the
// destructor removes.
std::vector<ReadAhead *> &liveReadAheads()
{
    static std::vector<ReadAhead *> live;
    return live;
}

// ---- metadata kept per server and account set

const QString kStampSql = QStringLiteral("select P_MetaStamp()");

struct KeptRead {
    QVariantList params;
    QString stamp;
    qdb::Result result;
};

// The counter state starts Unknown, turns Present after a stamped batch succeeds and Absent when
// the server lacks the function or its table; Absent sends later batches down the plain path.
struct KeptSet {
    enum class Counter { Unknown, Present, Absent } counter = Counter::Unknown;
    QHash<QString, std::vector<KeptRead>> reads; // by statement text
    KeptRead *find(const qdb::Connection::Statement &st)
    {
        const auto it = reads.find(st.sql);
        if (it != reads.end())
            for (KeptRead &k : *it)
                if (k.params == st.params)
                    return &k;
        return nullptr;
    }
    void keep(const qdb::Connection::Statement &st, const QString &stamp, const qdb::Result &result)
    {
        if (KeptRead *k = find(st)) {
            k->stamp = stamp;
            k->result = result;
        } else {
            reads[st.sql].push_back({st.params, stamp, result});
        }
    }
};

bool g_keepMetadata = true;

QHash<QString, KeptSet> &keptSets()
{
    static QHash<QString, KeptSet> sets;
    return sets;
}

KeptSet &keptSetOf(const qdb::Connection &c)
{
    // Host "srv", port 5432 and database "a1" give the key "srv:5432/a1", so equal database names
    // on two servers stay apart.
    return keptSets()[c.params().host + QLatin1Char(':') + QString::number(c.params().port) + QLatin1Char('/') +
                      c.database()];
}

// The statement sent for a kept read: its rows only when the stamp is not the
// one they were kept at (the condition is worked out once, before the rows).
qdb::Connection::Statement unlessStamp(const qdb::Connection::Statement &st, const QString &stamp)
{
    static const QRegularExpression numbered(QStringLiteral("\\$[0-9]"));
    qdb::Connection::Statement out = st;
    // The stamp is the last parameter: a statement using $1 and $2 gets $3, while one with ? marks
    // gets another ?, which is also last in the text.
    const QString param = st.sql.contains(numbered) ? QStringLiteral("$%1").arg(st.params.size() + 1)
                                                    : QStringLiteral("?");
    out.sql = QStringLiteral("select q.* from (") + st.sql + QStringLiteral(") q where P_MetaStamp() is distinct from ") +
              param;
    out.params << stamp;
    return out;
}
} // namespace

ReadAhead::ReadAhead(std::vector<qdb::Connection::Statement> reads, bool atFirstRead, size_t metadata)
    : m_reads(std::move(reads)), m_metadata(std::min(metadata, m_reads.size()))
{
    if (!atFirstRead)
        fetch();
    liveReadAheads().push_back(this);
}

void ReadAhead::keepMetadata(bool on) { g_keepMetadata = on; }

void ReadAhead::dropKeptMetadata() { keptSets().clear(); }

void ReadAhead::fetch()
{
    if (m_fetched)
        return;
    // Set before anything is sent, so a failed batch is not tried again by every later read.
    m_fetched = true;
    if (m_reads.empty())
        return;
    qdb::Connection &conn = sharedConn();
    KeptSet *kept = nullptr;
    if (g_keepMetadata && m_metadata > 0 && conn.isOpen()) {
        kept = &keptSetOf(conn);
        // (on a set not yet known to have the counter a failure would end
        // the caller's transaction: not tried inside one)
        if (kept->counter == KeptSet::Counter::Absent ||
            (kept->counter == KeptSet::Counter::Unknown && conn.inTransaction()))
            kept = nullptr;
    }
    if (!kept) {
        try {
            m_results = conn.queryAll(m_reads);
        } catch (const qdb::DbError &) {
            // With m_reads empty, held() and heldLike() never index m_results, which a failure
            // leaves unfilled.
            m_reads.clear();
        }
        return;
    }

    std::vector<qdb::Connection::Statement> sent;
    sent.reserve(m_reads.size() + 1);
    sent.push_back({kStampSql, {}, true});
    std::vector<std::optional<KeptRead>> had(m_metadata); // (copies: keeping moves the kept)
    for (size_t i = 0; i < m_reads.size(); ++i) {
        const KeptRead *k = i < m_metadata ? kept->find(m_reads[i]) : nullptr;
        if (k)
            had[i] = *k;
        sent.push_back(k ? unlessStamp(m_reads[i], k->stamp) : m_reads[i]);
    }
    std::vector<qdb::Result> answers;
    try {
        answers = conn.queryAll(sent);
    } catch (const qdb::DbError &e) {
        // 42883: no P_MetaStamp(), 42P01: no counter table
        if (kept->counter == KeptSet::Counter::Unknown &&
            (e.sqlState() == QLatin1String("42883") || e.sqlState() == QLatin1String("42P01")))
            kept->counter = KeptSet::Counter::Absent;
        // Any other error leaves the counter state as it was, so a later read-ahead may try the
        // stamped form again.
        m_reads.clear();
        return;
    }
    kept->counter = KeptSet::Counter::Present;
    const QString stamp = answers[0].rowCount() == 1 ? answers[0].text(0, 0) : QString();
    // The first answer is the stamp, so answer i + 1 belongs to read i; dropping it keeps
    // m_results parallel to m_reads.
    m_results.assign(std::make_move_iterator(answers.begin() + 1), std::make_move_iterator(answers.end()));
    for (size_t i = 0; i < m_metadata; ++i) {
        qdb::Result &r = m_results[i];
        const std::optional<KeptRead> &k = had[i];
        // An empty answer alone does not mean unchanged. Kept at "7" and answered at "7" without
        // rows, the kept rows stand; answered at "8" without rows, the read is now truly empty and
        // is kept as such.
        if (k && k->stamp == stamp && r.rowCount() == 0) {
            r = k->result; // unchanged
            continue;
        }
        // New rows: kept at the stamp read before them (when that is the one
        // they were asked under, the change came in between: the next read
        // asks again)
        if (!stamp.isNull())
            kept->keep(m_reads[i], stamp, r);
    }
}

ReadAhead::~ReadAhead() { std::erase(liveReadAheads(), this); }

void ReadAhead::forget()
{
    // Clearing m_reads also disarms a read-ahead not yet sent: its fetch() then finds nothing to
    // send. The metadata store is left alone, since its stamp is compared at the next fetch.
    for (ReadAhead *r : liveReadAheads()) {
        r->m_reads.clear();
        r->m_results.clear();
    }
}

const qdb::Result *ReadAhead::held(const qdb::Connection::Statement &statement)
{
    // Every pending read-ahead is sent, even when the statement is not among its reads. The loop
    // runs over a copy, so a change to the live list during a fetch does not upset it.
    for (ReadAhead *r : std::vector<ReadAhead *>(liveReadAheads()))
        r->fetch();
    // The oldest match wins here, unlike in heldLike(). The pointer is good only until that
    // read-ahead is destroyed or forgotten, which is why read() returns a copy.
    for (const ReadAhead *r : liveReadAheads())
        for (size_t i = 0; i < r->m_reads.size(); ++i)
            if (r->m_reads[i].sql == statement.sql && r->m_reads[i].params == statement.params)
                return &r->m_results[i];
    return nullptr;
}

const qdb::Result *ReadAhead::heldLike(const QString &sql, const std::function<bool(const QVariantList &)> &values)
{
    const std::vector<ReadAhead *> &live = liveReadAheads();
    for (auto r = live.rbegin(); r != live.rend(); ++r)
        for (size_t i = 0; i < (*r)->m_reads.size(); ++i)
            if ((*r)->m_reads[i].sql == sql && values((*r)->m_reads[i].params))
                return &(*r)->m_results[i];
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
        // One statement not held discards what was gathered and sends the whole list, so the
        // results come from a single batch and in the order asked.
        if (!held)
            return sharedConn().queryAll(statements);
        out.push_back(*held);
    }
    return out;
}

} // namespace fw
