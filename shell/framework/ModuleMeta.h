#pragma once
// Module metadata: the SQL texts of lists, documents, pickers and reports
// (XTSqlData) and the grid columns of each text (XTSqlField), read and written
// on the shared connection DMFM.PADOConnetion1.
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace qdb {
class DataSet;
class Result;
} // namespace qdb
namespace fw {
class ReadAhead;
}

// What a module window reads of its metadata while it is shown, read ahead in
// one round trip with the first read of its show steps (and with what waits
// for the next statement, the opening log line): the operator's rights in the module
// (GetModuleRights), the SQL text and column rows of each key (GetModuleSQL,
// OpenModuleFields and with it GetModuleKeyField) and the module's print
// templates (GetModuleReports). While the object lives those functions take
// their rows from it, so that one showing reads each of them once. Nothing is
// read where GetModuleRights reads nothing (before login, forms never checked);
// the form's own reads are read ahead then all the same.
// The form's own reads (fw::read, fw::readAll) go last in the same round trip.
// The metadata is kept by the workstation (fw::ReadAhead): a later showing
// gets its rows from the server only where the account set's change counter
// moved since, still in the one round trip.
class ModuleReadAhead {
public:
    ModuleReadAhead(const QString &ModuleNo, const QStringList &DataNos,
                    std::vector<qdb::Connection::Statement> FormReads = {});
    ~ModuleReadAhead();
    ModuleReadAhead(const ModuleReadAhead &) = delete;
    ModuleReadAhead &operator=(const ModuleReadAhead &) = delete;

private:
    std::unique_ptr<fw::ReadAhead> m_reads;
};

// The SQL text of a key. Without a row: error box "该模块没有SQL语句！"; on a
// database error: "存取数据库错误！"; both return an empty text.
QString GetModuleSQL(const QString &DataNo);
// The statement GetModuleSQL reads the text with (for reading it ahead).
qdb::Connection::Statement ModuleSqlStatement(const QString &DataNo);

// Opens the key's column rows ("select * from XTSqlField where DataNo=... order
// by SerialNo") into ds on the shared connection; ds stays open for the caller
// and can be written back (applyUpdates). Returns false after the box
// "该模块没有SQL语句！" when the key has no rows, "存取数据库错误！" on a
// database error (ds is then closed).
bool OpenModuleFields(const QString &DataNo, qdb::DataSet &ds);

// SqFieldName of the first column row marked KeyFlag. Without one (or without
// rows) the box "该模块的SQL语句没有设置主键！" and an empty text.
QString GetModuleKeyField(const QString &DataNo);

// The module's print templates: ReportNo, ReportName by ReportNo (XTReport).
qdb::Result GetModuleReports(const QString &ModuleNo);

// ModuleName of the registered module (XTModule, IsMain=1) of a form Name;
// empty when the form is not a registered module.
QString GetModuleName(const QString &ModuleNo);

// The table a SELECT text reads, lower case: the word after the first "from"
// (alias and condition dropped). Empty when the text has no "from".
QString GetSqlTableName(const QString &SQL);

// A client copy of the key's column rows (same rows and messages as
// OpenModuleFields). The copy is detached from the table: it is never written
// back and stays valid while the real rows are rewritten.
bool OpenTempSqlField(const QString &DataNo, qdb::DataSet &ds);

// One grid column as the operator left it: the column's Tag (the SerialNo of the
// row it was built from by initDbGrid) and its current width.
struct GridColumnLayout {
    int tag = 0;
    int width = 0;
};

// The administrator's "保存列界面": writes the key's column rows in the order of
// `columns` (display order), renumbered SerialNo 1..n, ClientWidth from the
// column's width; captions, visibility and the developer columns stay. A column
// whose Tag matches no row (0, or a column a form added in code) gets no row;
// rows that no column shows are kept after the shown ones in their old order.
// All in one transaction (a savepoint inside the caller's one): a failure leaves
// the old rows as they were.
//
// Refuses operators who are not system administrators with the box
// "对不起，只有系统管理员才拥有这个权限！" (callers need not check first).
// A database failure shows "保存列界面失败！原因：" + the server's message.
// On success each column's tag is set to its new SerialNo (0 for columns that
// got no row) and true is returned.
bool SaveGridColumns(const QString &DataNo, QList<GridColumnLayout> &columns);

// ---- the developer's SQL editor (TfrmSQLMade), its data side

// The texts of one DataType, optionally narrowed to those whose DataNo or Name
// contains `search` (trimmed; wildcards in it are taken literally). Writable
// (applyUpdates to XTSqlData).
void OpenSqlDataList(qdb::DataSet &ds, const QString &dataType, const QString &search = QString());
// The column rows of one text, writable (applyUpdates to XTSqlField).
void OpenSqlFieldRows(qdb::DataSet &ds, const QString &DataNo);

// "保 存": every column row of `fields` gets DataNo and its operator columns
// reset from the developer columns (CClientName := SqCFieldName, ClientWidth :=
// FieldWidth, ClientVisibleFlag := VisibleFlag); then the pending changes of
// `texts` and `fields` are written, all in one transaction. On failure the
// transaction is rolled back, the box "保存数据失败！" (empty caption) is shown
// and false is returned; the datasets keep their pending changes.
bool SaveSqlMade(qdb::DataSet &texts, qdb::DataSet &fields, const QString &DataNo);

// "删  除": the key's column rows and its text, in one transaction. On failure
// rolled back with the box "删除数据失败！" (empty caption) and false.
bool DeleteSqlMade(const QString &DataNo);
