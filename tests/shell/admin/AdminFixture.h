#pragma once
// Shared pieces of the administration tests: answering message boxes, a
// fingerprint of every table of a database, connections to test databases.
#include "platform/db/Connection.h"
#include "shell/core/Messages.h"
#include "tests/support/TestDb.h"

#include <QMap>
#include <QString>
#include <vector>

// Records every message box and answers questions with `answer`.
struct MessageRecorder {
    std::vector<MessageRequest> seen;
    MsgResult answer = MsgResult::Yes;
    MessageHandler previous;

    MessageRecorder()
    {
        previous = setMessageHandler([this](const MessageRequest &r) {
            seen.push_back(r);
            return r.buttons == MsgButtons::Ok ? MsgResult::Ok : answer;
        });
    }
    ~MessageRecorder() { setMessageHandler(previous); }
    int questions() const
    {
        int n = 0;
        for (const auto &r : seen)
            n += r.buttons == MsgButtons::YesNo;
        return n;
    }
};

inline qdb::ConnectParams paramsFor(const QString &database)
{
    qdb::ConnectParams p = testdb::params();
    p.database = database;
    return p;
}

// Row count and checksum of every table of the connection's database.
inline QMap<QString, QString> tableFingerprints(qdb::Connection &conn)
{
    QMap<QString, QString> out;
    const qdb::Result tables = conn.query(QStringLiteral(
        "select quote_ident(tablename) from pg_tables where schemaname='public' order by tablename"));
    for (int i = 0; i < tables.rowCount(); ++i) {
        const QString t = tables.value(i, 0).toString();
        const qdb::Result r = conn.query(
            QStringLiteral("select count(*)::text || ':' || md5(coalesce(string_agg(x::text, E'\\n' order by x::text), ''))"
                           " from %1 x").arg(t));
        out.insert(t, r.value(0, 0).toString());
    }
    return out;
}
