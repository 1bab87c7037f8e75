/*
 * Sends a statement with libpq's asynchronous calls and turns a local event loop until libpq can
 * hand over a result, then reads the results and returns the last or throws the first error. The
 * socket notifier and a 100 ms timer share one check, which ends the loop when libpq is no longer
 * busy or reading fails. Without an application object or an open connection the connection's own
 * blocking calls are used.
 */
#include "shell/admin/Responsive.h"
#include "platform/db/ErrorText.h"

#include "platform/db/Dialect.h"
#include "platform/db/Value.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <libpq-fe.h>
#include <vector>

namespace admin {

namespace {

// The error of a failed answer, as Connection reports it.
[[noreturn]] void raise(PGconn *pg, PGresult *res)
{
    // Takes over res: its fields are copied into strings before PQclear frees the memory they
    // point to.
    QString msg, state, detail;
    if (res) {
        msg = qdb::serverText(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        state = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_SQLSTATE));
        detail = qdb::serverText(PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL));
        PQclear(res);
    }
    const bool lost = PQstatus(pg) != CONNECTION_OK;
    if (msg.isEmpty())
        msg = qdb::serverText(PQerrorMessage(pg)).trimmed();
    if (lost && state.isEmpty())
        state = QStringLiteral("08006");
    throw qdb::DbError(msg, state, detail, lost);
}

} // namespace

qdb::Result ExecResponsive(qdb::Connection &conn, const QString &sql, const QVariantList &params, const Tick &tick,
                           bool translate)
{
    PGconn *pg = conn.raw();
    if (!QCoreApplication::instance() || !pg || PQstatus(pg) != CONNECTION_OK) {
        // the plain way (which also reports a closed connection as it always does)
        if (translate || !params.isEmpty())
            return conn.query(sql, params);
        conn.executeBatch(sql);
        return qdb::Result();
    }

    const QByteArray text = (translate ? qdb::translateSql(sql, !params.isEmpty()) : sql).toUtf8();
    std::vector<QByteArray> data(size_t(params.size()));
    std::vector<const char *> values(size_t(params.size()));
    // values points into the buffers of data, so data must stay unchanged until the statement is
    // sent; a null pointer sends SQL null.
    for (size_t i = 0; i < data.size(); ++i)
        values[i] = qdb::valueToText(params[int(i)], data[i]) ? data[i].constData() : nullptr;
    const int sent = params.isEmpty()
                         ? PQsendQuery(pg, text.constData())
                         : PQsendQueryParams(pg, text.constData(), int(values.size()), nullptr, values.data(),
                                             nullptr, nullptr, 0);
    if (!sent)
        raise(pg, nullptr);

    if (PQisBusy(pg)) {
        QEventLoop loop;
        QSocketNotifier readable(PQsocket(pg), QSocketNotifier::Read);
        const auto check = [&] {
            if (!PQconsumeInput(pg) || !PQisBusy(pg))
                loop.quit();
        };
        QObject::connect(&readable, &QSocketNotifier::activated, &loop, check);
        QTimer ticker;
        ticker.setInterval(100);
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
            if (tick)
                tick();
            check();
        });
        ticker.start();
        // Input may have come before the notifier was connected, so it is looked for once by hand.
        // A quit before exec has no effect, hence the test that follows.
        check();
        if (PQisBusy(pg) && PQstatus(pg) == CONNECTION_OK)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    // the answer is in: the last result counts, an error wins
    PGresult *last = nullptr, *failed = nullptr;
    // PQgetResult must be called until it returns null, also after an error, or the connection
    // would not take the next statement.
    while (PGresult *r = PQgetResult(pg)) {
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY && !failed) {
            failed = r;
            continue;
        }
        if (last)
            PQclear(last);
        last = r;
    }
    if (failed || !last) {
        if (last)
            PQclear(last);
        raise(pg, failed);
    }
    return qdb::Result(last);
}

void KeepResponsive()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace admin
