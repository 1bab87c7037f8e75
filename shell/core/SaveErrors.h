#pragma once
// What the operator is told when writing a record fails: one rule, by the
// error's cause, for every record editor, list, type tree and document.
//
//   cause                                   the operator sees
//   a unique clash on one of the codes      the form's own duplicate text
//   the row changed or deleted meanwhile    that another workstation changed
//     (the dataset's refusal)                it, and the offer to read it again
//   the connection to the server is gone    the program's lost-connection path
//                                           (report, reconnect, "请重新操作")
//   a delete refused by a reference         the form's own in-use text, and
//                                           what names the record
//   anything else                           "保存失败！原因：" + the server's text
//
// The program installs its lost-connection path at start-up; without one the
// message is shown as an error.
#include "platform/db/DbError.h"

#include <QString>
#include <QStringList>
#include <functional>

// A save refused because what it writes names a record deleted meanwhile
// (shell/framework/NamedRecords.h); the form names the records.
inline const QString kNamedGone = QStringLiteral("QB003");

enum class SaveFailure {
    DuplicateCode,  // a unique clash on one of the codes of the form
    Conflict,       // the row was changed or deleted at another workstation
    ConnectionLost, // the server cannot be reached any more
    InUse,          // a delete refused because other records name the row
    Refused,        // any other refusal (a value the server rejects ...)
};

// A unique clash whose key is exactly this column (case-insensitive).
bool IsUniqueClashOn(const qdb::DbError &e, const QString &column);

// The cause of an error; codeColumns: the columns whose unique clash is a
// duplicate code (a clash on any other unique column is a refusal).
SaveFailure SaveFailureOf(const qdb::DbError &e, const QStringList &codeColumns = {});

// How a form tells its failures.
struct SaveErrorReport {
    QStringList codeColumns;
    QString duplicateText = QStringLiteral("保存失败，已存在相同编号");
    // a refused delete (information box): empty reports it as a refusal
    QString inUseText;
    QString inUseCaption = QStringLiteral("提示！");
    // put before the server's text of a refusal
    QString refusedPrefix = QStringLiteral("保存失败！原因：");
    // Reads the record again, dropping the edits; offered (Yes/No) after a
    // conflict. False: the record is gone, which is told then. Empty: the
    // conflict is only told.
    std::function<bool()> reload;
};

// What a delete refused by a reference names as naming the record: the
// delete guard's "职员[jbclient]" (db/account/990_delete_guards.sql), a
// foreign key's "[jbemployee]"; empty for any other error. A refused delete
// is told with the form's in-use text and "（已被职员[jbclient]使用）".
QString InUseNaming(const qdb::DbError &e);

// Tells the operator as the table above says and returns the cause.
SaveFailure ReportSaveError(const qdb::DbError &e, const SaveErrorReport &how = {});

// The program's lost-connection path (the main window's connection guard).
// Returns the previous one.
using ConnectionLostHandler = std::function<void(const QString &message)>;
ConnectionLostHandler SetConnectionLostHandler(ConnectionLostHandler handler);

// A failure to read caught where it is told (a list, a page, a query): a lost
// connection takes the program's lost-connection path, which tells it once
// and opens the connection again under every window's datasets (each telling
// it on its own would say it once per dataset, and nothing would reconnect);
// true then, and the caller tells nothing. False for any other error.
bool TellConnectionLost(const qdb::DbError &e);
