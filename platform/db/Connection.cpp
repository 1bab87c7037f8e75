#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/ErrorText.h"
#include "platform/db/Pipeline.h"

#include <libpq-fe.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <poll.h>
#include <utility>

namespace qdb {

QString cutErrorText(const QString &text)
{
    if (text.size() <= kMaxErrorText)
        return text;
    qsizetype n = kMaxErrorText;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n) + QString::fromUtf16(kCutMark);
}

QString serverText(const char *utf8)
{
    if (!utf8)
        return QString();
    // a character is at most 4 bytes: these make more than kMaxErrorText
    // characters whenever the text does
    return QString::fromUtf8(utf8, qsizetype(strnlen(utf8, size_t(4 * kMaxErrorText + 8))));
}

DbError::DbError(const QString &message, const QString &sqlState, const QString &detail,
                 bool connectionLost)
    : std::runtime_error(cutErrorText(message).toStdString()), m_message(QString::fromStdString(what())),
      m_sqlState(sqlState), m_detail(cutErrorText(detail)), m_connectionLost(connectionLost)
{
}

ConnectParams ConnectParams::fromServerName(const QString &server, const QString &user,
                                            const QString &password, const QString &database)
{
    ConnectParams p;
    QString s = server.trimmed();
    // the port after the last separator of the given ones, when it is a number
    auto takePort = [&](const QRegularExpression &sep) {
        const int i = int(s.lastIndexOf(sep));
        if (i <= 0)
            return;
        bool ok = false;
        const int port = s.mid(i + 1).trimmed().toInt(&ok);
        if (ok && port > 0) {
            p.port = port;
            s = s.left(i).trimmed();
        }
    };
    static const QRegularExpression colonOrComma(QStringLiteral("[:,]")), comma(QStringLiteral(","));
    if (s.startsWith(QLatin1Char('[')) && s.indexOf(QLatin1Char(']')) > 0) {
        // "[::1]", "[::1]:5433", "[::1],5433": an IPv6 address in brackets
        const int close = int(s.indexOf(QLatin1Char(']')));
        QString rest = s.mid(close + 1).trimmed();
        s = s.mid(1, close - 1).trimmed();
        if (rest.size() > 1 && (rest[0] == QLatin1Char(':') || rest[0] == QLatin1Char(','))) {
            bool ok = false;
            const int port = rest.mid(1).trimmed().toInt(&ok);
            if (ok && port > 0)
                p.port = port;
        }
    } else if (s.count(QLatin1Char(':')) > 1) {
        // a bare IPv6 address ("::1", "fe80::1"): its colons are no port; a
        // port may follow a comma
        takePort(comma);
    } else {
        takePort(colonOrComma);
    }
    p.host = s;
    p.user = user;
    p.password = password;
    p.database = database;
    return p;
}

// ---------------------------------------------------------------- Result

Result::Result(PGresult *r) : m_res(r, PQclear) {}

int Result::rowCount() const { return m_res ? PQntuples(m_res.get()) : 0; }
int Result::columnCount() const { return m_res ? PQnfields(m_res.get()) : 0; }
QString Result::columnName(int c) const { return QString::fromUtf8(PQfname(m_res.get(), c)); }
unsigned Result::columnType(int c) const { return PQftype(m_res.get(), c); }
int Result::affectedRows() const
{
    if (!m_res)
        return 0;
    const char *n = PQcmdTuples(m_res.get());
    return n && *n ? atoi(n) : 0;
}

int Result::column(const QString &name) const
{
    const int n = columnCount();
    for (int c = 0; c < n; ++c)
        if (columnName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool Result::isNull(int row, int col) const { return PQgetisnull(m_res.get(), row, col); }

QVariant Result::value(int row, int col) const
{
    PGresult *r = m_res.get();
    const FieldType t = fieldTypeForOid(PQftype(r, col));
    if (PQgetisnull(r, row, col))
        return QVariant(metaTypeFor(t));
    const char *text = PQgetvalue(r, row, col);
    const int len = PQgetlength(r, row, col);
    QVariant v;
    if (!readValue(t, text, len, v))
        refuseUnreadable(columnName(col), text, len);
    return v;
}

QString Result::text(int row, int col) const
{
    PGresult *r = m_res.get();
    if (PQgetisnull(r, row, col))
        return QString();
    return QString::fromUtf8(PQgetvalue(r, row, col), PQgetlength(r, row, col));
}

QVariant Result::value(int row, const QString &name) const
{
    const int c = column(name);
    if (c < 0)
        throw DbError(QStringLiteral("字段 %1 不存在").arg(name));
    return value(row, c);
}

// ---------------------------------------------------------------- Connection

struct Connection::Cache {
    QHash<QString, QByteArray> prepared; // sql -> statement name
    QHash<unsigned, TableInfo> tables;
    QHash<QString, unsigned> tableOids; // lower-case name -> oid
    int nextStatement = 0;
};

namespace {
// The type a parameter is sent as: binary values as bytea, exact decimals as
// numeric (so that one parameter may stand for columns of different scale
// domains, or for a column and an expression), the rest left to the server.
unsigned paramType(const QVariant &v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QByteArray)
        return 17;
    return v.metaType() == Decimal::metaType() ? 1700 : 0;
}

// What a statement prepared once per connection is sent with: its text for
// the server and its parameter types.
struct PreparedText {
    QByteArray text;
    std::vector<unsigned> types;
};
PreparedText preparedText(const QString &sql, const QVariantList &params)
{
    PreparedText p{translateSql(sql, true).toUtf8(), std::vector<unsigned>(size_t(params.size()), 0)};
    for (int i = 0; i < params.size(); ++i)
        p.types[size_t(i)] = params[i].typeId() == QMetaType::QByteArray ? 17 : paramType(params[i]);
    return p;
}
} // namespace

void Connection::requireOpen()
{
    if (m_lost) {
        ++m_errorCount;
        throw DbError(QStringLiteral("与数据库服务器的连接已中断（连接已关闭）"), QStringLiteral("08006"), QString(),
                      true);
    }
    if (!m_conn && m_openOnFirstUse)
        open(m_params);
    if (!m_conn)
        throw DbError(QStringLiteral("数据库连接未打开"), QStringLiteral("08003"), QString(), true);
    if (m_answeringWork) // (the connection is in the middle of a round trip)
        throw DbError(QStringLiteral("数据库连接正在等待服务器的回答，不能同时执行其他语句"), QStringLiteral("55000"));
    takeAsideAnswers();
}

QByteArray Connection::nextStatementName() { return "qp_" + QByteArray::number(++m_cache->nextStatement); }

static void silentNotices(void *, const PGresult *) {}

Connection::Connection() : m_cache(new Cache) {}

Connection::~Connection() { close(); }

bool Connection::isOpen() const { return m_openOnFirstUse || (m_conn && PQstatus(m_conn) == CONNECTION_OK); }

void Connection::openOnFirstUse(const ConnectParams &p)
{
    close();
    m_params = p;
    m_openOnFirstUse = true;
}

namespace {
// The keywords and values a session is opened with (open() and beginOpen()).
struct Keywords {
    QByteArray host, port, user, password, database, timeout, application, options;
    const char *keys[10] = {"host", "port", "user", "password", "dbname", "connect_timeout",
                            "application_name", "client_encoding", "options", nullptr};
    const char *vals[10] = {};

    explicit Keywords(const ConnectParams &p)
    {
        QString h = p.host.trimmed();
        if (h.isEmpty() || h == QLatin1String(".") || h.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
            h = QStringLiteral("127.0.0.1");
        host = h.toUtf8();
        port = QByteArray::number(p.port);
        user = p.user.toUtf8();
        password = p.password.toUtf8();
        database = (p.database.isEmpty() ? QStringLiteral("postgres") : p.database.toLower()).toUtf8();
        timeout = QByteArray::number(std::max(1, p.connectTimeout));
        application = p.applicationName.toUtf8();
        // jit=off: the server would otherwise compile a report's query once its
        // estimate passes the JIT thresholds, which costs seconds and saves nothing
        // on a query read once; parallel workers only for a query the server reckons
        // large: a worker starts with empty caches for the many tables of a report's
        // text, which cost a report of one goods several times its own reading,
        // while a whole-catalogue report takes half the time with two
        // (docs/reports.md, "Performance")
        options = "-c statement_timeout=" + QByteArray::number(qint64(p.commandTimeout) * 1000) +
                  " -c DateStyle=ISO,YMD -c extra_float_digits=1 -c bytea_output=hex"
                  " -c standard_conforming_strings=on -c IntervalStyle=postgres -c jit=off"
                  " -c max_parallel_workers_per_gather=2 -c parallel_setup_cost=5000" +
                  QByteArray(p.readOnly ? " -c default_transaction_read_only=on" : "");
        for (const QString &setting : p.settings)
            options += " -c " + setting.trimmed().toUtf8();
        const QByteArray *values[] = {&host, &port, &user, &password, &database, &timeout, &application};
        for (size_t i = 0; i < std::size(values); ++i)
            vals[i] = values[i]->constData();
        vals[7] = "UTF8";
        vals[8] = options.constData();
    }
};
} // namespace

void Connection::open(const ConnectParams &p)
{
    close();
    m_params = p;
    const Keywords k(p);
    m_conn = PQconnectdbParams(k.keys, k.vals, 0);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString msg = serverText(PQerrorMessage(m_conn)).trimmed();
        PQfinish(m_conn);
        m_conn = nullptr;
        ++m_errorCount;
        throw DbError(msg, QStringLiteral("08001"), QString(), true);
    }
    PQsetNoticeProcessor(m_conn, nullptr, nullptr);
    PQsetNoticeReceiver(m_conn, silentNotices, nullptr);
    m_errorCount = 0;
}

Connection::Wait Connection::beginOpen(const ConnectParams &p)
{
    close();
    m_params = p;
    const Keywords k(p);
    m_conn = PQconnectStartParams(k.keys, k.vals, 0);
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD) {
        const QString msg = m_conn ? serverText(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("内存不足");
        PQfinish(m_conn);
        m_conn = nullptr;
        ++m_errorCount;
        throw DbError(msg, QStringLiteral("08001"), QString(), true);
    }
    return Wait::Write;
}

Connection::Wait Connection::continueOpen()
{
    switch (m_conn ? PQconnectPoll(m_conn) : PGRES_POLLING_FAILED) {
    case PGRES_POLLING_READING: return Wait::Read;
    case PGRES_POLLING_WRITING: return Wait::Write;
    case PGRES_POLLING_OK:
        PQsetNoticeProcessor(m_conn, nullptr, nullptr);
        PQsetNoticeReceiver(m_conn, silentNotices, nullptr);
        m_errorCount = 0;
        return Wait::None;
    default: break;
    }
    const QString msg = m_conn ? serverText(PQerrorMessage(m_conn)).trimmed() : QStringLiteral("数据库连接未打开");
    PQfinish(m_conn);
    m_conn = nullptr;
    ++m_errorCount;
    throw DbError(msg, QStringLiteral("08001"), QString(), true);
}

int Connection::socket() const { return m_conn ? PQsocket(m_conn) : -1; }

bool Connection::tryOpen(const ConnectParams &p, QString *error)
{
    try {
        open(p);
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}

void Connection::adopt(Connection &other)
{
    if (&other == this)
        return;
    if (other.m_inTransaction)
        throw DbError(QStringLiteral("连接正在事务中，不能转交"));
    close();
    if (other.m_conn)
        other.takeAsideAnswers();
    m_aside = std::exchange(other.m_aside, {});
    m_conn = std::exchange(other.m_conn, nullptr);
    m_params = other.m_params;
    m_openOnFirstUse = std::exchange(other.m_openOnFirstUse, false);
    m_lost = std::exchange(other.m_lost, false);
    std::swap(m_cache, other.m_cache); // its prepared statements live in its session
    other.close();
    m_errorCount = 0;
}

void Connection::reopen(int connectTimeout)
{
    ConnectParams p = m_params;
    const int keep = p.connectTimeout;
    if (connectTimeout > 0)
        p.connectTimeout = connectTimeout;
    try {
        open(p);
    } catch (...) {
        m_params.connectTimeout = keep;
        throw;
    }
    m_params.connectTimeout = keep;
}

void Connection::close()
{
    m_openOnFirstUse = false;
    m_prelude.clear();
    if (m_inTransaction)
        endTransaction(false);
    // what waits for the next statement (a log line) is not lost: sent now,
    // after the open transaction is rolled back
    if (m_conn && (!m_aside.empty() || !m_asideSent.empty())) {
        try {
            takeAsideAnswers();
            if (!m_aside.empty()) {
                if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
                    PQclear(PQexec(m_conn, "ROLLBACK"));
                queryAll({});
            }
        } catch (const DbError &) {
            // the connection broke: nothing more can be sent
        }
    }
    m_aside.clear();
    m_asideSent.clear();
    dropAnswer();
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    m_lost = false;
    m_cache->prepared.clear();
    m_cache->tables.clear();
    m_cache->tableOids.clear();
}

int Connection::backendPid() const { return m_conn ? PQbackendPID(m_conn) : 0; }

QString Connection::serverVersion() const
{
    return m_conn ? QString::number(PQserverVersion(m_conn)) : QString();
}

void Connection::raise(PGresult *res, bool broken)
{
    ++m_errorCount;
    const bool lost = broken || !m_conn || PQstatus(m_conn) != CONNECTION_OK;
    QString msg, state, detail;
    if (res) {
        msg = serverText(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        state = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_SQLSTATE));
        detail = serverText(PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL));
        if (msg.isEmpty())
            msg = serverText(PQresultErrorMessage(res)).trimmed();
        PQclear(res);
    }
    if (msg.isEmpty() && m_conn)
        msg = serverText(PQerrorMessage(m_conn)).trimmed();
    if (lost) {
        if (state.isEmpty() || state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
            msg = QStringLiteral("与数据库服务器的连接已中断（%1）").arg(msg.isEmpty() ? QStringLiteral("连接已关闭") : msg);
        if (state.isEmpty())
            state = QStringLiteral("08006");
        m_cache->prepared.clear();
        m_prelude.clear();
        m_asideSent.clear(); // (their answers went with the session)
        // The server rolled the open transaction back with the session: work
        // waiting for its end (datasets' change logs) learns so now, not at the
        // end of some later transaction.
        if (m_inTransaction)
            endTransaction(false);
        // Let the broken session go, whatever mode libpq left it in (a
        // pipeline cut off on the way stays in pipeline mode): every later use
        // reports the lost connection until a reopen.
        if (m_conn) {
            PQfinish(m_conn);
            m_conn = nullptr;
        }
        m_lost = true;
    }
    throw DbError(msg, state, detail, lost);
}

namespace {
struct BoundParams {
    std::vector<QByteArray> data;
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    std::vector<unsigned> types;

    explicit BoundParams(const QVariantList &params)
    {
        const size_t n = size_t(params.size());
        data.resize(n);
        values.resize(n);
        lengths.resize(n);
        formats.resize(n);
        types.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const QVariant &v = params[int(i)];
            if (v.typeId() == QMetaType::QByteArray && !v.isNull()) {
                data[i] = v.toByteArray();
                values[i] = data[i].constData();
                lengths[i] = int(data[i].size());
                formats[i] = 1;
                types[i] = 17; // bytea
            } else if (valueToText(v, data[i])) {
                values[i] = data[i].constData();
                lengths[i] = int(data[i].size());
                types[i] = paramType(v);
            } else {
                values[i] = nullptr;
            }
        }
    }
};
} // namespace

Result Connection::run(const QString &sql, const QVariantList &params, bool translate)
{
    requireOpen();
    // work waits for the answer of this round trip: sent as queryAll sends
    if (m_whileAnswering && translate && !sql.contains(QLatin1Char(';')))
        return queryAll({{sql, params}}).front();
    if (asideSendable()) {
        // statements of no transaction wait: a statement goes with them in
        // one pipeline, which takes one statement to a text (a text of
        // several, or one not passed through the dialect, goes after them)
        if (translate && !sql.contains(QLatin1Char(';')))
            return queryAll({{sql, params}}).front();
        sendWaiting();
        takeAsideAnswers();
    }
    if (!m_prelude.empty() && (!params.isEmpty() || !preludePlain())) {
        // the extended protocol takes one statement to a message: the
        // waiting commands go before it in one pipeline
        if (translate && !params.isEmpty())
            return queryAll({{sql, params}}).front();
        sendPrelude();
    }
    const QString text = translate ? translateSql(sql, !params.isEmpty()) : sql;
    // (a text without parameters takes the waiting commands in front)
    const QByteArray q = m_prelude.empty() ? text.toUtf8() : takePrelude() + text.toUtf8();
    PGresult *res;
    if (params.isEmpty()) {
        res = PQexec(m_conn, q.constData());
    } else {
        BoundParams b(params);
        res = PQexecParams(m_conn, q.constData(), int(params.size()), b.types.data(), b.values.data(),
                           b.lengths.data(), b.formats.data(), 0);
    }
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY)
        raise(res);
    return Result(res);
}

int Connection::execute(const QString &sql, const QVariantList &params)
{
    return run(sql, params, true).affectedRows();
}

Result Connection::query(const QString &sql, const QVariantList &params) { return run(sql, params, true); }

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    Result r = run(sql, params, true);
    if (r.rowCount() == 0 || r.columnCount() == 0)
        return QVariant();
    return r.value(0, 0);
}

void Connection::executeBatch(const QString &sql) { run(sql, {}, false); }

// ---------------------------------------------------------------- reading without waiting

namespace {
bool failedResult(const PGresult *r)
{
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY;
}
} // namespace

void Connection::dropAnswer()
{
    PQclear(m_answer);
    m_answer = nullptr;
    m_answerBroken = false;
}

Connection::Wait Connection::send(const QString &sql, const QVariantList &params)
{
    requireOpen();
    if (m_inTransaction || !m_prelude.empty() || !m_aside.empty())
        throw DbError(QStringLiteral("连接有等待发送的语句，不能另行读取"), QStringLiteral("55000"));
    dropAnswer();
    PQsetnonblocking(m_conn, 1);
    const QByteArray q = translateSql(sql, !params.isEmpty()).toUtf8();
    int sent;
    if (params.isEmpty()) {
        sent = PQsendQuery(m_conn, q.constData());
    } else {
        BoundParams b(params);
        sent = PQsendQueryParams(m_conn, q.constData(), int(params.size()), b.types.data(), b.values.data(),
                                 b.lengths.data(), b.formats.data(), 0);
    }
    if (!sent) {
        PQsetnonblocking(m_conn, 0);
        raise(nullptr);
    }
    return continueAnswer();
}

Connection::Wait Connection::continueAnswer()
{
    if (!m_conn || m_answerBroken)
        return Wait::None; // answer() tells what broke
    const int unsent = PQflush(m_conn);
    if (unsent > 0)
        return Wait::Write;
    if (unsent < 0 || !PQconsumeInput(m_conn)) {
        m_answerBroken = true;
        return Wait::None;
    }
    while (!PQisBusy(m_conn)) {
        PGresult *r = PQgetResult(m_conn);
        if (!r)
            return Wait::None;
        // the first error, else the last result (as query() takes them)
        if (m_answer && failedResult(m_answer)) {
            PQclear(r);
        } else {
            PQclear(m_answer);
            m_answer = r;
        }
    }
    return Wait::Read;
}

Result Connection::answer()
{
    if (m_conn)
        PQsetnonblocking(m_conn, 0);
    PGresult *res = std::exchange(m_answer, nullptr);
    const bool broken = std::exchange(m_answerBroken, false);
    if (broken || failedResult(res))
        raise(res, broken);
    return Result(res);
}

std::function<void()> Connection::canceller() const
{
    PGcancel *c = m_conn ? PQgetCancel(m_conn) : nullptr;
    if (!c)
        return [] {};
    const std::shared_ptr<PGcancel> cancel(c, PQfreeCancel);
    return [cancel] {
        char error[256];
        PQcancel(cancel.get(), error, int(sizeof error));
    };
}

std::vector<Connection::Column> Connection::describe(const QString &sql)
{
    requireOpen();
    PGconn *c = raw(); // what waits for the next statement goes first
    const QByteArray text = sql.toUtf8();
    PGresult *res = PQprepare(c, "", text.constData(), 0, nullptr);
    if (!res || PQresultStatus(res) != PGRES_COMMAND_OK)
        raise(res);
    PQclear(res);
    res = PQdescribePrepared(c, "");
    if (!res || PQresultStatus(res) != PGRES_COMMAND_OK)
        raise(res);
    std::vector<Column> out;
    for (int i = 0; i < PQnfields(res); ++i)
        out.push_back({QString::fromUtf8(PQfname(res, i)), unsigned(PQftype(res, i)), PQfmod(res, i)});
    PQclear(res);
    return out;
}

Result Connection::execPrepared(const QString &sql, const QVariantList &params)
{
    requireOpen();
    if (!m_prelude.empty() || asideSendable())
        return queryAll({{sql, params, true}}).front();
    auto it = m_cache->prepared.find(sql);
    if (it == m_cache->prepared.end()) {
        const QByteArray name = nextStatementName();
        const PreparedText p = preparedText(sql, params);
        PGresult *res = PQprepare(m_conn, name.constData(), p.text.constData(), int(params.size()), p.types.data());
        if (!res || PQresultStatus(res) != PGRES_COMMAND_OK)
            raise(res);
        PQclear(res);
        it = m_cache->prepared.insert(sql, name);
    }
    BoundParams b(params);
    PGresult *res = PQexecPrepared(m_conn, it->constData(), int(params.size()), b.values.data(),
                                   b.lengths.data(), b.formats.data(), 0);
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        raise(res);
    return Result(res);
}

namespace {
// A write that must find exactly one row, as the server runs it: the count of
// the rows it found is checked in the statement itself, and a count other
// than 1 fails it with a text the connection knows again.
const QLatin1String kOneRowMark("qdb-one-row:");
QString oneRowText(const QString &sql)
{
    return QStringLiteral("with qdb_w as (") + sql +
           QStringLiteral(") select qdb_w.* from (select count(*) as qdb_n from qdb_w) qdb_c left join qdb_w on true "
                          "where case when qdb_c.qdb_n = 1 then true else ('") +
           kOneRowMark + QStringLiteral("' || qdb_c.qdb_n)::int4 is null end");
}

// The error a result reports, as raise() would throw it (the connection whole)
DbError resultError(PGresult *res)
{
    QString msg = serverText(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
    if (msg.isEmpty())
        msg = serverText(PQresultErrorMessage(res)).trimmed();
    return DbError(msg, QString::fromUtf8(PQresultErrorField(res, PG_DIAG_SQLSTATE)),
                   serverText(PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL)));
}

const QByteArray kForgiven = "qdb_forgiven";

using pipeline::Item;

Item command(const QByteArray &text)
{
    Item it;
    it.command = text;
    return it;
}

// What one round trip sends, in order: the statements of no transaction that
// wait (each a transaction of its own: a sync after it), the commands
// waiting for the next statement (a forgiven write under a savepoint of its
// own), then the call's statements, then those after them. (Asides and
// Deferreds: the connection's lists of the first two.)
template <class Asides, class Deferreds>
std::vector<Item> itemsToSend(Asides asides, Deferreds prelude, const std::vector<Connection::Statement> &statements,
                              const std::vector<Connection::Statement> &after, bool &afterFailed)
{
    std::vector<Item> items;
    for (auto &a : asides) {
        Item it;
        Connection::Statement st = std::move(a.statement);
        st.prepare = false; // (its failure is told once)
        it.st = std::make_shared<const Connection::Statement>(std::move(st));
        it.asideFailed = std::move(a.failed);
        it.aside = true;
        items.push_back(std::move(it));
    }
    for (auto &d : prelude) {
        if (d.forgiven)
            items.push_back(command("SAVEPOINT " + kForgiven));
        Item it;
        it.st = std::move(d.statement);
        it.command = std::move(d.text);
        it.params = std::move(d.params);
        it.answered = std::move(d.answered);
        it.forgiven = std::move(d.forgiven);
        items.push_back(std::move(it));
        if (items.back().forgiven)
            items.push_back(command("RELEASE SAVEPOINT " + kForgiven));
    }
    for (size_t i = 0; i < statements.size(); ++i) {
        Item it;
        it.st = std::make_shared<const Connection::Statement>(statements[i]);
        it.result = int(i);
        items.push_back(std::move(it));
    }
    // (sent as the statements of no transaction are, after the rest)
    for (size_t i = 0; i < after.size(); ++i) {
        Item it;
        it.st = std::make_shared<const Connection::Statement>(after[i]);
        it.result = int(statements.size() + i);
        it.aside = true;
        it.asideFailed = [&afterFailed](const DbError &) { afterFailed = true; };
        items.push_back(std::move(it));
    }
    pipeline::setTexts(items);
    return items;
}

// The same text to prepare as the statement before, shared as rows written
// one after another share it.
bool sameAsBefore(const std::vector<Item> &items, size_t i)
{
    return i > 0 && items[i - 1].st && items[i - 1].st->prepare && items[i].sql.isSharedWith(items[i - 1].sql);
}

// The texts for the server, before a byte is sent: one the dialect refuses
// stops everything there. A text to prepare that comes again in the batch,
// as a row written after another, is prepared once, at its first coming.
struct Texts {
    std::vector<QByteArray> plain;       // by item: a statement sent as it is
    std::vector<PreparedText> toPrepare; // by item: a statement prepared here
};
Texts textsFor(const std::vector<Item> &items, const QHash<QString, QByteArray> &prepared)
{
    Texts t{std::vector<QByteArray>(items.size()), std::vector<PreparedText>(items.size())};
    QSet<QString> preparing;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item &it = items[i];
        if (!it.st)
            continue;
        if (!it.st->prepare)
            t.plain[i] = translateSql(it.sql, !it.st->params.isEmpty()).toUtf8();
        else if (!sameAsBefore(items, i) && !prepared.contains(it.sql) && !preparing.contains(it.sql)) {
            t.toPrepare[i] = preparedText(it.sql, it.st->params);
            preparing.insert(it.sql);
        }
    }
    return t;
}

// Sends the pipeline: per statement its prepare when it needs one, then its
// execution, a sync after each of a transaction of its own and one at the
// end; the answers come back in the same order. False when a message could
// not be sent. fresh: by item, the name of a statement prepared here.
bool sendPipeline(PGconn *conn, const std::vector<Item> &items, const Texts &t,
                  const QHash<QString, QByteArray> &prepared, const std::function<QByteArray()> &nextName,
                  std::vector<QByteArray> &fresh)
{
    bool sent = true;
    fresh.assign(items.size(), QByteArray());
    QHash<QString, QByteArray> preparedHere;
    QByteArray lastName;
    for (size_t i = 0; i < items.size() && sent; ++i) {
        const Item &it = items[i];
        if (!it.st || !it.st->prepare) {
            const QVariantList &params = it.st ? it.st->params : it.params;
            const QByteArray &q = it.st ? t.plain[i] : it.command;
            BoundParams b(params);
            sent = PQsendQueryParams(conn, q.constData(), int(params.size()), b.types.data(), b.values.data(),
                                     b.lengths.data(), b.formats.data(), 0) == 1;
        } else {
            // (the same text as the statement before needs no look-up)
            QByteArray name = sameAsBefore(items, i) ? lastName : prepared.value(it.sql);
            if (name.isEmpty())
                name = preparedHere.value(it.sql);
            if (name.isEmpty()) {
                name = nextName();
                const PreparedText &p = t.toPrepare[i];
                sent = PQsendPrepare(conn, name.constData(), p.text.constData(), int(it.st->params.size()),
                                     p.types.data()) == 1;
                fresh[i] = name;
                preparedHere.insert(it.sql, name);
            }
            lastName = name;
            BoundParams b(it.st->params);
            sent = sent && PQsendQueryPrepared(conn, name.constData(), int(it.st->params.size()), b.values.data(),
                                               b.lengths.data(), b.formats.data(), 0) == 1;
        }
        if (it.aside)
            sent = sent && PQpipelineSync(conn) == 1;
    }
    return sent && PQpipelineSync(conn) == 1;
}

// One round trip's answers as they are read, kept for after the last one:
// nothing is reported before every answer is in.
struct Round {
    std::vector<Item> items;
    std::vector<std::pair<std::function<void(const DbError &)>, DbError>> tell; // failures told at the end
    std::vector<std::pair<std::function<void(const Result &)>, Result>> answered;
    PGresult *failure = nullptr; // the first failure of a statement not of its own transaction
    size_t failedAt = 0;

    // Tells each failure kept, once.
    void tellAll()
    {
        for (auto &[fn, e] : std::exchange(tell, {}))
            if (fn)
                fn(e);
    }
    // Reads every answer up to the last sync, so that the connection leaves
    // pipeline mode ready for the next command; each answer goes to its
    // statement's place in out and to its statement's hook. A statement
    // prepared here (fresh) is kept as prepared when nothing failed before
    // it. False when the connection broke on the way.
    bool readAnswers(PGconn *conn, const std::vector<QByteArray> &fresh, QHash<QString, QByteArray> &prepared,
                     std::vector<Result> &out)
    {
        const auto answer = [&](bool keep, size_t i) {
            PGresult *res = PQgetResult(conn);
            if (!res)
                return false;
            const ExecStatusType st = PQresultStatus(res);
            while (PGresult *more = PQgetResult(conn)) // the end of this statement's answer
                PQclear(more);
            if (st == PGRES_FATAL_ERROR && items[i].aside) {
                tell.emplace_back(items[i].asideFailed, resultError(res));
                PQclear(res);
                return true;
            }
            if (st == PGRES_FATAL_ERROR && !failure) {
                failure = res;
                failedAt = i;
                return true;
            }
            if (keep && (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK)) {
                const Result r(res);
                if (items[i].result >= 0)
                    out[size_t(items[i].result)] = r;
                if (items[i].answered)
                    answered.emplace_back(items[i].answered, r);
            } else {
                PQclear(res);
            }
            return true;
        };
        const auto sync = [&] {
            PGresult *s = PQgetResult(conn);
            const bool ok = s && PQresultStatus(s) == PGRES_PIPELINE_SYNC;
            if (s)
                PQclear(s);
            return ok;
        };
        bool complete = true;
        for (size_t i = 0; i < items.size() && complete; ++i) {
            if (!fresh[i].isEmpty()) {
                const bool clean = !failure;
                complete = answer(false, i);
                if (complete && clean && !failure)
                    prepared.insert(items[i].sql, fresh[i]);
            }
            complete = complete && answer(true, i);
            if (items[i].aside)
                complete = complete && sync();
        }
        return complete && sync();
    }
    // The failure was a forgiven write's: it is told at the end, and the
    // transaction goes back to its savepoint and on.
    void forgive()
    {
        tell.emplace_back(std::move(items[failedAt].forgiven), resultError(failure));
        PQclear(failure);
        failure = nullptr;
        items = pipeline::resentAfterForgiven(std::move(items), failedAt);
    }
};
} // namespace

void pipeline::setTexts(std::vector<Item> &items)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (const Connection::Statement *st = items[i].st.get()) {
            const Connection::Statement *before = i > 0 ? items[i - 1].st.get() : nullptr;
            if (st->noRow.isEmpty())
                items[i].sql = st->sql;
            else if (before && !before->noRow.isEmpty() && before->sql.isSharedWith(st->sql))
                items[i].sql = items[i - 1].sql;
            else
                items[i].sql = oneRowText(st->sql);
        }
}

std::vector<Item> pipeline::resentAfterForgiven(std::vector<Item> items, size_t failedAt)
{
    std::vector<Item> rest;
    rest.push_back(command("ROLLBACK TO SAVEPOINT " + kForgiven));
    rest.push_back(command("RELEASE SAVEPOINT " + kForgiven));
    for (size_t i = failedAt + 2; i < items.size(); ++i)
        rest.push_back(std::move(items[i]));
    return rest;
}

std::optional<DbError> pipeline::oneRowError(const Connection::Statement *st, const QString &message,
                                             const QByteArray &state)
{
    const qsizetype mark = message.indexOf(kOneRowMark);
    if (!st || st->noRow.isEmpty() || mark < 0 || state != "22P02")
        return std::nullopt;
    const QString count = message.mid(mark + kOneRowMark.size()).section(QLatin1Char('"'), 0, 0);
    if (count == QLatin1String("0"))
        return DbError(st->noRow, st->noRowState);
    return DbError(st->manyRows, QStringLiteral("21000"));
}

std::vector<Result> Connection::queryAll(const std::vector<Statement> &statements)
{
    bool afterFailed = false;
    return queryAll(statements, {}, afterFailed);
}

// One round trip, in these steps:
//   1. what is sent, in order (itemsToSend), with the texts as sent
//   2. the texts for the server, the dialect's refusal before a byte is sent
//   3. the pipeline sent; the client's own work while the server answers
//   4. every answer read and matched to its statement
//   5. a forgiven write that failed: back to its savepoint, and what came
//      after it sent again (from 2)
//   6. a failure thrown, else the answers handed over; the failures of the
//      statements of no transaction told, once, in either case
std::vector<Result> Connection::queryAll(const std::vector<Statement> &statements, const std::vector<Statement> &after,
                                         bool &afterFailed)
{
    requireOpen();
    std::vector<Result> out(statements.size() + after.size());
    const bool asides = asideSendable();
    if (statements.empty() && after.empty() && m_prelude.empty() && !asides)
        return out;

    Round round;
    round.items = itemsToSend(asides ? std::exchange(m_aside, {}) : decltype(m_aside){}, std::exchange(m_prelude, {}),
                              statements, after, afterFailed);
    std::exception_ptr workError;
    for (;;) {
        Texts texts;
        try {
            texts = textsFor(round.items, m_cache->prepared);
        } catch (...) {
            round.tellAll();
            throw;
        }
        if (PQenterPipelineMode(m_conn) != 1)
            raise(nullptr);
        std::vector<QByteArray> fresh;
        const bool sent = sendPipeline(m_conn, round.items, texts, m_cache->prepared,
                                       [this] { return nextStatementName(); }, fresh);
        // the client's own work while the server answers (the first time only)
        if (sent && m_whileAnswering)
            workError = runWhileAnswering();
        const bool complete = sent && round.readAnswers(m_conn, fresh, m_cache->prepared, out);
        if (!complete || PQexitPipelineMode(m_conn) != 1) {
            // the connection broke on the way; the server's last word (the
            // session ended by an administrator ...) says why
            round.tellAll();
            raise(round.failure, true);
        }
        if (!round.failure || !round.items[round.failedAt].forgiven)
            break;
        round.forgive();
    }
    if (workError) {
        // (the answers are read: the connection is ready for the next statement)
        if (round.failure)
            PQclear(round.failure);
        round.tellAll();
        std::rethrow_exception(workError);
    }
    if (PGresult *failure = round.failure) {
        round.tellAll();
        // a write that did not find its one row says so as its statement asks
        if (std::optional<DbError> e =
                pipeline::oneRowError(round.items[round.failedAt].st.get(),
                                      serverText(PQresultErrorField(failure, PG_DIAG_MESSAGE_PRIMARY)),
                                      QByteArray(PQresultErrorField(failure, PG_DIAG_SQLSTATE)))) {
            PQclear(failure);
            ++m_errorCount;
            throw *e;
        }
        raise(failure);
    }
    for (auto &[fn, r] : round.answered)
        fn(r);
    round.tellAll();
    return out;
}

void Connection::whileAnswering(const std::function<void()> &work, const std::function<void()> &body)
{
    m_whileAnswering = work;
    struct Reset {
        Connection *conn;
        ~Reset() { conn->m_whileAnswering = nullptr; }
    } reset{this};
    body();
    if (m_whileAnswering) // no round trip took it
        if (const std::exception_ptr error = runWhileAnswering())
            std::rethrow_exception(error);
}

bool Connection::answerArriving() const
{
    if (!m_conn)
        return false;
    pollfd fd{PQsocket(m_conn), POLLIN, 0};
    return fd.fd >= 0 && poll(&fd, 1, 0) > 0;
}

std::exception_ptr Connection::runWhileAnswering()
{
    const std::function<void()> work = std::exchange(m_whileAnswering, nullptr);
    if (!work)
        return {};
    m_answeringWork = true;
    std::exception_ptr error;
    try {
        work();
    } catch (...) {
        error = std::current_exception();
    }
    m_answeringWork = false;
    return error;
}

void Connection::takeAsideAnswers()
{
    if (m_asideSent.empty())
        return;
    const auto sent = std::exchange(m_asideSent, {});
    bool complete = true;
    std::vector<std::pair<size_t, DbError>> failed;
    for (size_t i = 0; i < sent.size() && complete; ++i) {
        PGresult *res = PQgetResult(m_conn);
        if (!res) {
            complete = false;
            break;
        }
        if (PQresultStatus(res) == PGRES_FATAL_ERROR)
            failed.emplace_back(i, resultError(res));
        PQclear(res);
        while (PGresult *more = PQgetResult(m_conn))
            PQclear(more);
        PGresult *s = PQgetResult(m_conn);
        complete = s && PQresultStatus(s) == PGRES_PIPELINE_SYNC;
        if (s)
            PQclear(s);
    }
    complete = complete && PQexitPipelineMode(m_conn) == 1;
    for (auto &[i, e] : failed)
        if (sent[i])
            sent[i](e);
    if (!complete)
        raise(nullptr, true);
}

void Connection::sendWithNext(const Statement &st, std::function<void(const DbError &)> failed)
{
    m_aside.push_back({st, std::move(failed)});
}

void Connection::sendWaiting()
{
    if (!asideSendable())
        return;
    requireOpen();
    if (PQenterPipelineMode(m_conn) != 1)
        raise(nullptr);
    bool sent = true;
    for (Aside &a : std::exchange(m_aside, {})) {
        const QByteArray q = translateSql(a.statement.sql, !a.statement.params.isEmpty()).toUtf8();
        BoundParams b(a.statement.params);
        sent = sent && PQsendQueryParams(m_conn, q.constData(), int(a.statement.params.size()), b.types.data(),
                                         b.values.data(), b.lengths.data(), b.formats.data(), 0) == 1;
        sent = sent && PQpipelineSync(m_conn) == 1; // (sends)
        m_asideSent.push_back(std::move(a.failed));
    }
    if (!sent)
        raise(nullptr, true);
}

void Connection::executeLater(const Statement &st, std::function<void(const Result &)> answered)
{
    if (!m_inTransaction) {
        const Result r = queryAll({st}).front();
        if (answered)
            answered(r);
        return;
    }
    Deferred d;
    d.statement = std::make_shared<const Statement>(st);
    d.answered = std::move(answered);
    m_prelude.push_back(std::move(d));
}

void Connection::executeLaterForgiven(const Statement &st, std::function<void(const DbError &)> failed)
{
    if (!m_inTransaction) {
        try {
            queryAll({st});
        } catch (const DbError &e) {
            if (failed)
                failed(e);
        }
        return;
    }
    Deferred d;
    d.statement = std::make_shared<const Statement>(st);
    d.forgiven = failed ? std::move(failed) : [](const DbError &) {};
    m_prelude.push_back(std::move(d));
}

// ---------------------------------------------------------------- transactions

void Connection::begin()
{
    if (m_inTransaction)
        throw DbError(QStringLiteral("事务已经开始，不能嵌套"));
    requireOpen(); // (a connection opened at first use opens now, not inside the transaction)
    m_prelude.clear();
    defer("BEGIN");
    m_inTransaction = true;
}

void Connection::commit() { commit(std::vector<Statement>{}); }

std::vector<Result> Connection::commit(const std::vector<Statement> &last) { return finish(last, {}); }

std::vector<Result> Connection::commitThenRead(const std::vector<Statement> &after) { return finish({}, after); }

std::vector<Result> Connection::finish(const std::vector<Statement> &last, const std::vector<Statement> &after)
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("没有已开始的事务"));
    bool afterFailed = false;
    // the reads after the commit: their results, or none when one failed
    const auto read = [&](std::vector<Result> out) {
        if (afterFailed || std::any_of(out.end() - qsizetype(after.size()), out.end(),
                                       [](const Result &r) { return !r.raw(); }))
            return std::vector<Result>{};
        return out;
    };
    // nothing was sent, and nothing but the transaction's own commands waits:
    // nothing to commit (writes waiting go with the COMMIT below)
    const bool onlyControl = std::all_of(m_prelude.begin(), m_prelude.end(), [](const Deferred &d) {
        return d.text == "BEGIN" || d.text.startsWith("SAVEPOINT ") || d.text.startsWith("RELEASE SAVEPOINT ");
    });
    if (last.empty() && beginUnsent() && onlyControl) {
        m_prelude.clear();
        endTransaction(true);
        if (after.empty())
            return {};
        try {
            return read(queryAll({}, after, afterFailed));
        } catch (const DbError &) {
            return {}; // (nothing was committed: the caller reads again)
        }
    }
    const auto failed = [this] {
        // a waiting command that failed left the COMMIT unrun: the server
        // still holds the aborted transaction
        if (m_conn && PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            PQclear(PQexec(m_conn, "ROLLBACK"));
        endTransaction(false);
    };
    std::vector<Result> out;
    Result r;
    try {
        if (last.empty() && after.empty() && preludePlain()) {
            r = run(QStringLiteral("COMMIT"), {}, false);
        } else {
            // (with writes waiting or statements, in one pipeline)
            std::vector<Statement> all = last;
            all.push_back({QStringLiteral("COMMIT"), {}});
            out = queryAll(all, after, afterFailed);
            r = out[last.size()];
            out.erase(out.begin() + qsizetype(last.size()));
        }
    } catch (const DbError &e) {
        failed();
        if (e.sqlState() == QLatin1String("25P02"))
            throw DbError(QStringLiteral("事务已因先前的错误而回滚"), QStringLiteral("25P02"));
        throw;
    } catch (...) {
        failed();
        throw;
    }
    // A COMMIT of an aborted transaction answers ROLLBACK: that is a failure.
    if (qstrcmp(PQcmdStatus(r.raw()), "ROLLBACK") == 0) {
        endTransaction(false);
        ++m_errorCount;
        throw DbError(QStringLiteral("事务已因先前的错误而回滚"), QStringLiteral("25P02"));
    }
    endTransaction(true);
    return after.empty() ? out : read(std::move(out));
}

void Connection::rollback()
{
    m_prelude.clear();
    if (m_conn && !m_asideSent.empty()) {
        try {
            takeAsideAnswers();
        } catch (const DbError &) {
            // the connection broke: nothing to roll back
        }
    }
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE) {
        PGresult *r = PQexec(m_conn, "ROLLBACK");
        if (r)
            PQclear(r);
    }
    if (m_inTransaction)
        endTransaction(false);
    m_inTransaction = false;
}

void Connection::defer(const QByteArray &command, const QVariantList &params) { m_prelude.push_back({command, params}); }

void Connection::executeLater(const QString &sql, const QVariantList &params)
{
    if (!m_inTransaction) {
        execute(sql, params);
        return;
    }
    defer(translateSql(sql, !params.isEmpty()).toUtf8(), params);
}

bool Connection::preludePlain() const
{
    return std::all_of(m_prelude.begin(), m_prelude.end(),
                       [](const Deferred &d) { return d.params.isEmpty() && !d.statement && !d.forgiven; });
}

QByteArray Connection::takePrelude()
{
    QByteArray q;
    for (const Deferred &d : m_prelude)
        q += d.text + ';';
    m_prelude.clear();
    return q;
}

void Connection::sendPrelude()
{
    if (m_prelude.empty())
        return;
    requireOpen();
    if (!preludePlain()) {
        queryAll({});
        return;
    }
    const QByteArray q = takePrelude();
    PGresult *res = PQexec(m_conn, q.constData());
    if (!res || PQresultStatus(res) != PGRES_COMMAND_OK)
        raise(res);
    PQclear(res);
}

PGconn *Connection::raw() const
{
    if (m_conn && !m_asideSent.empty())
        const_cast<Connection *>(this)->takeAsideAnswers();
    if (!m_prelude.empty() && m_conn)
        const_cast<Connection *>(this)->sendPrelude();
    return m_conn;
}

void Connection::endTransaction(bool committed)
{
    m_inTransaction = false;
    m_savepoints.clear();
    auto hooks = std::move(m_txHooks);
    m_txHooks.clear();
    if (committed) {
        for (auto &h : hooks)
            h(true);
    } else {
        // undone in the reverse order of the writes they follow
        for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
            (*it)(false);
    }
}

void Connection::onTransactionEnd(std::function<void(bool)> fn)
{
    if (m_inTransaction)
        m_txHooks.push_back(std::move(fn));
    else
        fn(true);
}

// The newest open savepoint of that name (the server's rule), -1 for none.
// Savepoint names are identifiers: letter case does not count.
int Connection::findSavepoint(const QString &name) const
{
    for (int i = int(m_savepoints.size()) - 1; i >= 0; --i)
        if (m_savepoints[size_t(i)].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Connection::savepoint(const QString &name)
{
    if (!m_inTransaction) {
        run(QStringLiteral("SAVEPOINT ") + name, {}, false); // the server's refusal
        return;
    }
    defer("SAVEPOINT " + name.toUtf8());
    m_savepoints.emplace_back(name, m_txHooks.size());
}

void Connection::releaseSavepoint(const QString &name)
{
    if (!m_inTransaction) {
        run(QStringLiteral("RELEASE SAVEPOINT ") + name, {}, false);
    } else if (!m_prelude.empty() && m_prelude.back().text == "SAVEPOINT " + name.toUtf8()) {
        m_prelude.pop_back(); // set and released with nothing in between
    } else {
        defer("RELEASE SAVEPOINT " + name.toUtf8());
    }
    // the work registered under it now belongs to the enclosing level
    if (const int i = findSavepoint(name); i >= 0)
        m_savepoints.resize(size_t(i));
}

void Connection::rollbackToSavepoint(const QString &name)
{
    // The writes waiting to be sent belong to the scope rolled back, when
    // they came after its savepoint: they are dropped, never sent (a failure
    // of theirs would leave the rollback unrun and the transaction aborted).
    // A savepoint itself still waiting means nothing after it went: it stays
    // waiting, and the rollback needs no word to the server.
    const QByteArray set = "SAVEPOINT " + name.toUtf8(), released = "RELEASE SAVEPOINT " + name.toUtf8();
    int releases = 0;
    for (size_t i = m_prelude.size(); i-- > 0;) {
        const QByteArray &t = m_prelude[i].text;
        if (t.compare(released, Qt::CaseInsensitive) == 0) {
            ++releases;
        } else if (t.compare(set, Qt::CaseInsensitive) == 0 && releases-- == 0) {
            m_prelude.resize(i + 1);
            releases = -1;
            break;
        }
    }
    if (releases != -1) {
        // the savepoint went with an earlier statement: what waits is after it
        const bool begin = beginUnsent();
        m_prelude.clear();
        if (begin)
            defer("BEGIN");
        run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + name, {}, false);
    }
    const int i = findSavepoint(name);
    if (i < 0)
        return;
    // the savepoint stays; the ones set after it are gone
    m_savepoints.resize(size_t(i) + 1);
    const size_t from = std::min(m_savepoints[size_t(i)].second, m_txHooks.size());
    std::vector<std::function<void(bool)>> undone(std::make_move_iterator(m_txHooks.begin() + qsizetype(from)),
                                                  std::make_move_iterator(m_txHooks.end()));
    m_txHooks.resize(from);
    for (auto it = undone.rbegin(); it != undone.rend(); ++it)
        (*it)(false);
}

void inTransaction(Connection &conn, const std::function<void()> &fn)
{
    if (conn.inTransaction()) {
        fn();
        return;
    }
    conn.begin();
    try {
        fn();
    } catch (...) {
        conn.rollback();
        throw;
    }
    conn.commit();
}

// ---------------------------------------------------------------- table metadata

namespace {
// The columns of the tables `tables` gives (the name asked for, or null, and
// the oid), a row each, with their table's oid and name: the column's number
// and name, whether a sequence or identity fills it, its type as SQL names it,
// whether its values compare as text (a domain compares as its base type) and
// its place in the primary key. A table without columns has one row of nulls.
QString describedTables(const QString &tables)
{
    return QStringLiteral("with t(asked, oid) as (") + tables +
           QStringLiteral(") select t.asked, c.oid, c.relname, a.attnum, a.attname, "
                          "a.attidentity <> '' or coalesce(pg_get_expr(d.adbin, d.adrelid) like 'nextval(%', false), "
                          "format_type(a.atttypid, a.atttypmod), "
                          "b.typname = 'citext' or not exists (select 1 from pg_operator o where o.oprname = '=' "
                          "and o.oprleft = b.oid and o.oprright = b.oid), "
                          "array_position(x.indkey::int2[], a.attnum) "
                          "from t join pg_class c on c.oid = t.oid "
                          "left join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped "
                          "left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
                          "left join pg_type y on y.oid = a.atttypid "
                          "left join pg_type b on b.oid = case when y.typtype = 'd' then y.typbasetype else y.oid end "
                          "left join pg_index x on x.indrelid = c.oid and x.indisprimary "
                          "order by c.oid, a.attnum");
}
} // namespace

std::optional<Connection::Statement> Connection::tableInfoStatement(const QStringList &names) const
{
    QStringList unknown;
    for (const QString &name : names) {
        const QString key = name.toLower();
        if (!key.isEmpty() && !m_cache->tableOids.contains(key) && !unknown.contains(key))
            unknown << key;
    }
    if (unknown.isEmpty())
        return std::nullopt;
    static const QString sql = describedTables(
        QStringLiteral("select n, to_regclass(n)::oid from unnest(string_to_array($1, chr(9))) n"));
    return Statement{sql, {unknown.join(QLatin1Char('\t'))}};
}

void Connection::keepTableInfo(const Result &r)
{
    const int rows = r.rowCount();
    for (int i = 0; i < rows;) {
        const unsigned oid = r.value(i, 1).toUInt();
        TableInfo t;
        t.oid = oid;
        t.name = r.value(i, 2).toString();
        QStringList asked;
        std::vector<std::pair<int, QString>> key;
        for (; i < rows && r.value(i, 1).toUInt() == oid; ++i) {
            if (!r.isNull(i, 0) && !asked.contains(r.text(i, 0)))
                asked << r.text(i, 0);
            if (r.isNull(i, 3))
                continue;
            const int num = r.value(i, 3).toInt();
            const QString column = r.value(i, 4).toString();
            if (int(t.columns.size()) < num) {
                t.columns.resize(size_t(num));
                t.columnTypes.resize(size_t(num));
                t.compareAsText.resize(size_t(num));
            }
            if (!t.columns[size_t(num - 1)].isEmpty())
                continue; // (one row per column)
            t.columns[size_t(num - 1)] = column;
            t.columnTypes[size_t(num - 1)] = r.value(i, 6).toString();
            t.compareAsText[size_t(num - 1)] = r.value(i, 7).toBool() ? 1 : 0;
            if (r.value(i, 5).toBool())
                t.serialColumns.push_back(column);
            if (!r.isNull(i, 8))
                key.emplace_back(r.value(i, 8).toInt(), column);
        }
        std::sort(key.begin(), key.end());
        for (const auto &[place, column] : key)
            t.primaryKey.push_back(column);
        m_cache->tables.insert(oid, t);
        for (const QString &name : std::as_const(asked))
            m_cache->tableOids.insert(name.toLower(), oid);
    }
}

const Connection::TableInfo &Connection::tableInfo(unsigned oid)
{
    auto it = m_cache->tables.find(oid);
    if (it != m_cache->tables.end())
        return *it;
    static const QString sql = describedTables(QStringLiteral("select null::text, $1::oid"));
    keepTableInfo(queryAll({{sql, {QVariant(qlonglong(oid))}}}).front());
    it = m_cache->tables.find(oid);
    if (it == m_cache->tables.end())
        throw DbError(QStringLiteral("找不到数据表（oid %1）").arg(oid));
    return *it;
}

void Connection::forgetTableInfo(unsigned oid)
{
    m_cache->tables.remove(oid);
    m_cache->tableOids.removeIf([oid](const auto &it) { return it.value() == oid; });
}

const Connection::TableInfo &Connection::tableInfo(const QString &name)
{
    // the name is looked up once per session, until its oid is forgotten
    const QString key = name.toLower();
    if (const std::optional<Statement> st = tableInfoStatement({key}))
        keepTableInfo(queryAll({*st}).front());
    const auto it = m_cache->tableOids.constFind(key);
    if (it == m_cache->tableOids.constEnd())
        throw DbError(QStringLiteral("数据表 %1 不存在").arg(name), QStringLiteral("42P01"));
    return tableInfo(it.value());
}

} // namespace qdb
