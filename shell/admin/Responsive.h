#pragma once
// Statements that may run for a while (emptying a table of a million bill
// lines, an upgrade script) sent without freezing the program: the statement
// goes to the server with libpq's non-blocking calls and the event loop turns
// (timers and painting; the operator's input waits) until the answer is in, so
// a progress window keeps moving meanwhile.
//
// Meant for a connection the job owns for its length: while the answer is
// awaited no other code may use that connection (the jobs stop the OA poll
// and run these inside their own transaction, which the poll leaves alone).
#include "platform/db/Connection.h"

#include <functional>

namespace admin {

// Called about ten times a second while a statement runs.
using Tick = std::function<void()>;

// Runs one statement ("?" placeholders bound as Connection::query binds them)
// and returns its result; errors throw qdb::DbError as Connection's do.
// Without values, a text of several statements (a script batch) runs as well,
// the last result returned; translate false sends the text as it stands
// (Connection::executeBatch). Without an application object it runs as a
// plain query.
qdb::Result ExecResponsive(qdb::Connection &conn, const QString &sql, const QVariantList &params = {},
                           const Tick &tick = {}, bool translate = true);

// Lets pending timers and paints run once (between the steps of a job).
void KeepResponsive();

} // namespace admin
