#include "platform/db/OneStatement.h"
#include "platform/db/ErrorText.h"

#include <libpq-fe.h>

#include <algorithm>
#include <vector>

namespace qdb {

Result executeOne(Connection &c, const QString &sql)
{
    PGconn *conn = c.raw(); // sends what waits for the next statement
    if (!conn)
        throw DbError(QStringLiteral("数据库连接未打开"));
    const QByteArray text = sql.toUtf8();
    PGresult *res = PQexecParams(conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    Result r(res);
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return r;
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char *detail = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    throw DbError(serverText(primary ? primary : PQerrorMessage(conn)).trimmed(), QString::fromLatin1(state),
                  serverText(detail), PQstatus(conn) != CONNECTION_OK);
}

Result head(const Result &r, int rows, int columns)
{
    PGresult *src = r.raw();
    rows = std::clamp(rows, 0, r.rowCount());
    columns = std::clamp(columns, 0, r.columnCount());
    PGresult *out = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
    if (!out)
        throw DbError(QStringLiteral("内存不足"));
    Result copy(out);
    std::vector<PGresAttDesc> attrs(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        attrs[size_t(c)] = {PQfname(src, c), PQftable(src, c), PQftablecol(src, c), PQfformat(src, c),
                            PQftype(src, c),  PQfsize(src, c),  PQfmod(src, c)};
    if (!PQsetResultAttrs(out, columns, attrs.data()))
        throw DbError(QStringLiteral("内存不足"));
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < columns; ++c) {
            const bool null = PQgetisnull(src, i, c);
            if (!PQsetvalue(out, i, c, null ? nullptr : PQgetvalue(src, i, c), null ? -1 : PQgetlength(src, i, c)))
                throw DbError(QStringLiteral("内存不足"));
        }
    return copy;
}

} // namespace qdb
