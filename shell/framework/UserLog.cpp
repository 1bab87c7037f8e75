#include "shell/framework/UserLog.h"

#include "platform/db/DataSet.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Value.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/SqlHelpers.h"

#include <QCoreApplication>
#include <QTimer>

using fw::sharedConn;

bool WriteLogQuietly(const QString &UserName, const QString &Text)
{
    qdb::Connection &conn = sharedConn();
    try {
        const qdb::Connection::Statement insert = UserLogInsert(UserName, Text);
        // one statement is a transaction of its own: one round trip, no
        // BEGIN and COMMIT around it
        if (!conn.inTransaction())
            conn.execute(insert.sql, insert.params);
        else
            fw::runAtomically(conn, [&] { conn.execute(insert.sql, insert.params); });
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

qdb::Connection::Statement UserLogInsert(const QString &UserName, const QString &Text)
{
    return {QStringLiteral("insert into XTUserLog(UserNo,ActionDate,Computer,ActionContent) values(?,getdate(),?,?)"),
            {UserName, GetLocalComputerName(), Text}};
}

void ShowLogWriteFailure() { ShowError(QStringLiteral("日志写入错误，连接服务器失败或日志已满！")); }

bool WriteLog(const QString &UserName, const QString &Text)
{
    if (WriteLogQuietly(UserName, Text))
        return true;
    ShowLogWriteFailure();
    return false;
}

void WriteLogWithNext(const QString &UserName, const QString &Text)
{
    qdb::Connection &conn = sharedConn();
    if (conn.inTransaction()) {
        WriteLog(UserName, Text);
        return;
    }
    conn.sendWithNext(UserLogInsert(UserName, Text), [](const qdb::DbError &) {
        if (qApp) // (not once the program has ended)
            ShowLogWriteFailure();
    });
}

QString ModuleOpenLogText(const QString &Caption) { return QStringLiteral(" 进入") + Caption + QStringLiteral(" 模块"); }
QString ModuleCloseLogText(const QString &Caption) { return QStringLiteral(" 退出") + Caption + QStringLiteral(" 模块"); }

void LogModuleOpen(const QString &Caption, const QString &ModuleNo, const QString &UserName)
{
    qdb::Connection &conn = sharedConn();
    if (!conn.inTransaction()) {
        // A transaction of its own in front of the window's first read, in its
        // round trip; the window does not wait for the server to flush it to
        // disk (the setting lasts for this statement's transaction alone).
        conn.sendWithNext({QStringLiteral("select set_config('synchronous_commit', 'off', true),"
                                          " P_InsertUserLog($1, $2, $3, $4)"),
                           {Caption, ModuleNo, UserName, GetLocalComputerName()}},
                          [](const qdb::DbError &) {
                              if (qApp) // (not once the program has ended)
                                  ShowLogWriteFailure();
                          });
        return;
    }
    qdb::StoredProc proc(conn, QStringLiteral("P_InsertUserLog"));
    proc.in(QStringLiteral("@Caption"), Caption)
        .in(QStringLiteral("@ModuleNo"), ModuleNo)
        .in(QStringLiteral("@UserNo"), UserName)
        .in(QStringLiteral("@Computer"), GetLocalComputerName());
    proc.execute();
}

bool LogModuleClose(const QString &Caption, const QString &UserName)
{
    qdb::Connection &conn = sharedConn();
    if (conn.inTransaction())
        return WriteLog(UserName, ModuleCloseLogText(Caption));
    // Sent at once, nobody waiting for the answer: it is taken in front of
    // the next statement, and a failure told after the action that took it.
    conn.sendWithNext(UserLogInsert(UserName, ModuleCloseLogText(Caption)), [](const qdb::DbError &) {
        if (qApp) // (not once the program has ended)
            QTimer::singleShot(0, qApp, [] { ShowLogWriteFailure(); });
    });
    try {
        conn.sendWaiting();
        return true;
    } catch (const qdb::DbError &) {
        ShowLogWriteFailure();
        return false;
    }
}

// ---------------------------------------------------------------- the viewer

namespace {
const QString kAllRows = QStringLiteral("select * from XTUserLog");
const QString kOrder = QStringLiteral(" order by ActionDate, LogID");
} // namespace

void OpenUserLog(qdb::DataSet &ds)
{
    ds.close();
    ds.setConnection(&sharedConn());
    ds.open(kAllRows + kOrder);
}

bool QueryUserLog(qdb::DataSet &ds, const UserLogFilter &filter)
{
    if (!filter.from.isValid() || !filter.to.isValid()) {
        ShowInfo(QStringLiteral("请选择开始日期和结束日期"));
        return false;
    }
    // Whole days: from the start of the first to the start of the day after the last.
    QString sql = kAllRows + QStringLiteral(" where ActionDate>=? and ActionDate<?");
    QVariantList params{filter.from, filter.to.addDays(1)};
    const auto like = [&](const QString &column, const QString &text) {
        if (text.isEmpty())
            return;
        sql += QStringLiteral(" and ") + column + QStringLiteral(" like ?");
        params << QString(QLatin1Char('%') + qdb::escapeLike(text) + QLatin1Char('%'));
    };
    like(QStringLiteral("Computer"), filter.computer);
    like(QStringLiteral("ActionContent"), filter.content);
    like(QStringLiteral("UserNo"), filter.userName);
    ds.close();
    ds.setConnection(&sharedConn());
    ds.open(sql + kOrder, params);
    return true;
}

int DeleteShownUserLog(qdb::DataSet &ds)
{
    if (!ds.active() || ds.isEmpty())
        return 0;
    const int col = ds.fieldByName(QStringLiteral("LogID")).index();
    QStringList ids;
    for (int row = 0; row < ds.recordCount(); ++row) {
        const QVariant id = ds.valueAt(row, col);
        if (!id.isNull())
            ids << QString::number(id.toLongLong());
    }
    qdb::Connection &conn = sharedConn();
    int deleted = 0;
    qdb::inTransaction(conn, [&] {
        deleted = conn.execute(QStringLiteral("delete from XTUserLog where LogID = any(cast(? as bigint[]))"),
                               {QString(QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}'))});
    });
    ds.requery();
    return deleted;
}
