/*
 * Sends the text to the server in one blocking call and turns the reply into a Result, or into a
 * DbError built from the server's error fields.
 */
#include "platform/db/OneStatement.h"
#include "platform/db/ErrorText.h"

#include <libpq-fe.h>


namespace qdb {

Result executeOne(Connection &c, const QString &sql)
{
    PGconn *conn = c.raw(); // sends what waits for the next statement
    if (!conn)
        throw DbError(QStringLiteral("数据库连接未打开"));
    const QByteArray text = sql.toUtf8();
    // Needed even with no parameters: PQexec would run both parts of "select 1; select 2".
    PGresult *res = PQexecParams(conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    Result r(res);
    // A null result (nothing sent, or no memory) counts as a fatal error, told by the connection's
    // own message.
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return r;
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char *detail = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    throw DbError(serverText(primary ? primary : PQerrorMessage(conn)).trimmed(), QString::fromLatin1(state),
                  serverText(detail), PQstatus(conn) != CONNECTION_OK);
}

} // namespace qdb
