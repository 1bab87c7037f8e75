#pragma once
// The user log (XTUserLog): one row per logged action, written on the shared
// connection DMFM.PADOConnetion1.
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

namespace qdb {
class DataSet;
}

// Writes one row: UserNo := UserName (the operator's name), ActionDate := the
// server clock, Computer := GetLocalComputerName(), ActionContent := Text.
// Never throws: a failure shows "日志写入错误，连接服务器失败或日志已满！" and
// returns false, and the caller's action goes on. Inside an open transaction the
// insert runs under a savepoint, so a failed write leaves that transaction
// usable (and a later rollback of the caller removes the row with the rest).
bool WriteLog(const QString &UserName, const QString &Text);
// The same without the box, for a caller inside a transaction that holds locks:
// it shows the failure with ShowLogWriteFailure once the transaction has ended.
bool WriteLogQuietly(const QString &UserName, const QString &Text);
void ShowLogWriteFailure();
// WriteLog's row, sent in front of the next statement on the shared
// connection, in its round trip (a transaction of its own; inside an open
// transaction it is written at once, as WriteLog). A failure shows WriteLog's box.
void WriteLogWithNext(const QString &UserName, const QString &Text);
// The insert of that row, for a caller that sends it with statements of its own.
qdb::Connection::Statement UserLogInsert(const QString &UserName, const QString &Text);

// The texts of opening and closing a module: " 进入" + caption + " 模块" (written
// by the server procedure P_InsertUserLog) and " 退出" + caption + " 模块".
QString ModuleOpenLogText(const QString &Caption);
QString ModuleCloseLogText(const QString &Caption);

// Calls P_InsertUserLog(@Caption, @ModuleNo, @UserNo, @Computer) with UserName
// and GetLocalComputerName(). Outside a transaction the call goes with the
// next statement, in its round trip, as a transaction of its own that commits
// without waiting for the disk flush; a failure shows ShowLogWriteFailure when
// that statement's answer comes. Inside one, failures propagate (qdb::DbError).
void LogModuleOpen(const QString &Caption, const QString &ModuleNo, const QString &UserName);
// WriteLog(UserName, ModuleCloseLogText(Caption)); outside a transaction the
// row is sent at once without waiting for the answer (taken in front of the
// next statement; a failure shows ShowLogWriteFailure after the action that
// took it).
bool LogModuleClose(const QString &Caption, const QString &UserName);

// The viewer's conditions. Dates are whole days, both inclusive; the texts match
// anywhere in the column, their wildcards taken literally; empty texts are no
// condition.
struct UserLogFilter {
    QDate from;
    QDate to;
    QString computer;
    QString content;
    QString userName;
};

// "Select* from XTUserLog": every row, into ds (shared connection).
void OpenUserLog(qdb::DataSet &ds);
// "查 询": the rows of the filter. Both dates must be valid, else the box
// "请选择开始日期和结束日期" and false (ds untouched).
bool QueryUserLog(qdb::DataSet &ds, const UserLogFilter &filter);
// "清除日志": deletes from XTUserLog every row ds holds (by LogID), in one
// transaction, then reads ds again. Returns the number of rows deleted.
// Errors propagate (qdb::DbError).
int DeleteShownUserLog(qdb::DataSet &ds);
