/*
 * Reads and maintains the module metadata: query texts in XTSqlData, their field rows in
 * XTSqlField, and the names of reports and modules. GetModuleSQL, OpenModuleFields and
 * GetModuleReports go through fw::read with the same statement constants that ModuleReadAhead
 * collects up front. The functions that save or delete do their writes in one atomic block and
 * call fw::ReadAhead::forget after it, so that later reads do not start from old metadata. Several
 * functions turn a DbError into a message and an empty or false result, while OpenSqlDataList and
 * OpenSqlFieldRows let it reach the caller.
 */
#include "shell/framework/ModuleMeta.h"

#include "platform/db/DataSet.h"
#include "platform/db/Value.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/framework/Rights.h"
#include "shell/framework/SqlHelpers.h"

#include <QRegularExpression>

using fw::sharedConn;

namespace {
const QString kNoSql = QStringLiteral("该模块没有SQL语句！");
const QString kNoKey = QStringLiteral("该模块的SQL语句没有设置主键！");
const QString kDbError = QStringLiteral("存取数据库错误！");
const QString kFieldRowsSql = QStringLiteral("select * from XTSqlField where DataNo=? order by SerialNo");
const QString kSqlTextSql = QStringLiteral("select DataSql from XTSqlData where DataNo=?");
const QString kReportsSql = QStringLiteral("select ReportNo, ReportName from XTReport where ModuleNo=? order by ReportNo");

void showPlain(const QString &text)
{
    // Sets just text and icon; the rest of the request keeps its defaults.
    MessageRequest req;
    req.text = text;
    req.icon = MsgIcon::Information;
    ShowMessageBox(req);
}
} // namespace

ModuleReadAhead::ModuleReadAhead(const QString &ModuleNo, const QStringList &DataNos,
                                 std::vector<qdb::Connection::Statement> FormReads)
{
    const std::optional<qdb::Connection::Statement> rights = ModuleRightsStatement(ModuleNo);
    if (!rights) {
        // no metadata; the form's own reads still go together
        if (!FormReads.empty())
            m_reads = std::make_unique<fw::ReadAhead>(std::move(FormReads), true);
        return;
    }
    // For two non-empty DataNos the order is rights, text, fields, text, fields, reports, so
    // metadata is 6 and the form's reads begin at index 6. A new metadata statement must be added
    // before that count is taken.
    std::vector<qdb::Connection::Statement> reads{*rights};
    for (const QString &no : DataNos)
        if (!no.isEmpty()) {
            reads.push_back({kSqlTextSql, {no}});
            reads.push_back({kFieldRowsSql, {no}});
        }
    reads.push_back({kReportsSql, {ModuleNo}});
    const size_t metadata = reads.size(); // kept per workstation; the form's own reads are not
    for (qdb::Connection::Statement &r : FormReads)
        reads.push_back(std::move(r));
    m_reads = std::make_unique<fw::ReadAhead>(std::move(reads), true, metadata);
}

// Defined here, where fw::ReadAhead is a complete type, as destroying the owned object requires.
ModuleReadAhead::~ModuleReadAhead() = default;

qdb::Connection::Statement ModuleSqlStatement(const QString &DataNo) { return {kSqlTextSql, {DataNo}}; }

QString GetModuleSQL(const QString &DataNo)
{
    try {
        const qdb::Result r = fw::read({kSqlTextSql, {DataNo}});
        // An empty return can mean a missing row, a database error or an empty DataSql; the first
        // two have shown a message, the last is silent.
        if (r.rowCount() == 0) {
            ShowError(kNoSql);
            return QString();
        }
        return r.value(0, 0).toString();
    } catch (const qdb::DbError &) {
        ShowError(kDbError);
        return QString();
    }
}

bool OpenModuleFields(const QString &DataNo, qdb::DataSet &ds)
{
    try {
        ds.close();
        ds.setConnection(&sharedConn());
        ds.setCommandText(kFieldRowsSql, {DataNo});
        ds.openResult(fw::read({kFieldRowsSql, {DataNo}}));
    } catch (const qdb::DbError &) {
        ds.close();
        ShowError(kDbError);
        return false;
    }
    // When false is returned, the dataset is closed after a database error but open without rows
    // when DataNo has none.
    if (ds.isEmpty()) {
        ShowError(kNoSql);
        return false;
    }
    return true;
}

bool OpenTempSqlField(const QString &DataNo, qdb::DataSet &ds)
{
    // The dataset holds its rows in the client: rewriting the table later does
    // not touch them.
    return OpenModuleFields(DataNo, ds);
}

QString GetModuleKeyField(const QString &DataNo)
{
    qdb::DataSet ds;
    if (OpenModuleFields(DataNo, ds)) {
        const int key = ds.fieldIndex(QStringLiteral("KeyFlag"));
        const int name = ds.fieldIndex(QStringLiteral("SqFieldName"));
        // The rows come in SerialNo order, so of several flagged fields the one with the lowest
        // SerialNo is returned.
        for (int row = 0; row < ds.recordCount(); ++row)
            if (ds.valueAt(row, key).toInt() != 0)
                return ds.valueAt(row, name).toString();
    }
    // Also reached when the field rows could not be opened; OpenModuleFields has then shown its
    // own message before this one.
    ShowError(kNoKey);
    return QString();
}

qdb::Result GetModuleReports(const QString &ModuleNo) { return fw::read({kReportsSql, {ModuleNo}}); }

QString GetModuleName(const QString &ModuleNo)
{
    return sharedConn()
        .scalar(QStringLiteral("select ModuleName from XTModule where IsMain=1 and ModuleNo=? limit 1"), {ModuleNo})
        .toString();
}

QString GetSqlTableName(const QString &SQL)
{
    // The text is lowered before matching, so the name comes back in lower case. The character
    // before from must not belong to an identifier, which keeps a column like datefrom from
    // matching. In "select * from (select a from T1) x" the outer from is followed by a
    // parenthesis and does not match, so the result is t1.
    static const QRegularExpression re(QStringLiteral("(?:^|[^a-z0-9_#@$])from\\s+([^\\s,;()]+)"));
    const QRegularExpressionMatch m = re.match(SQL.toLower());
    return m.hasMatch() ? m.captured(1) : QString();
}

// ---------------------------------------------------------------- layout save

bool SaveGridColumns(const QString &DataNo, QList<GridColumnLayout> &columns)
{
    if (!IsSystemAdmin(ProAndFunc::UserCode)) {
        ShowInfo(QStringLiteral("对不起，只有系统管理员才拥有这个权限！"));
        return false;
    }
    qdb::Connection &conn = sharedConn();
    try {
        // New tags are collected here and copied into columns after the save has succeeded, so a
        // failure leaves the caller's tags matching the stored rows.
        QList<int> newTags;
        fw::runAtomically(conn, [&] {
            // The rows are read under a lock so that two administrators saving
            // one key at once do not interleave.
            const qdb::Result old = conn.query(kFieldRowsSql + QStringLiteral(" for update"), {DataNo});
            const int serialCol = old.column(QStringLiteral("SerialNo"));
            const int widthCol = old.column(QStringLiteral("ClientWidth"));

            // New order: the rows of the grid's columns in display order, then the
            // rows no column shows, in their old order.
            std::vector<int> order, width;
            std::vector<bool> used(size_t(old.rowCount()), false);
            newTags.clear();
            for (const GridColumnLayout &c : columns) {
                // A tag is the SerialNo of the row behind a column, and 0 means there is none.
                // used keeps two columns with the same tag from claiming one row: the second gets
                // 0.
                int found = -1;
                for (int row = 0; row < old.rowCount() && found < 0; ++row)
                    if (!used[size_t(row)] && c.tag != 0 && old.value(row, serialCol).toInt() == c.tag)
                        found = row;
                if (found < 0) {
                    newTags << 0;
                    continue;
                }
                used[size_t(found)] = true;
                order.push_back(found);
                width.push_back(c.width);
                // The position in order, counted from 1, is the SerialNo the row is about to get.
                // With old rows 1, 2, 3 and column tags 3, 1 the new order is 3, 1, 2: the tags
                // become 1 and 2, and row 2, which no column shows, becomes 3.
                newTags << int(order.size());
            }
            for (int row = 0; row < old.rowCount(); ++row)
                if (!used[size_t(row)]) {
                    order.push_back(row);
                    // No column supplies a width here, so -1 tells the insert below to keep the
                    // stored ClientWidth.
                    width.push_back(-1);
                }

            const QStringList writable = fw::insertableColumns(conn, QStringLiteral("XTSqlField"));
            QStringList cols;
            std::vector<int> src;
            for (int c = 0; c < old.columnCount(); ++c)
                if (fw::indexOfName(writable, old.columnName(c)) >= 0) {
                    cols << old.columnName(c);
                    src.push_back(c);
                }
            // The rows are replaced as a whole, which avoids renumbering them in place; their
            // values survive in old, read above.
            conn.execute(QStringLiteral("delete from XTSqlField where DataNo=?"), {DataNo});
            fw::insertRows(conn, QStringLiteral("XTSqlField"), cols, QStringList(cols.size(), QStringLiteral("?")),
                           int(order.size()), [&](int i, int k) -> QVariant {
                               const int c = src[size_t(k)];
                               if (c == serialCol)
                                   return i + 1;
                               if (c == widthCol && width[size_t(i)] >= 0)
                                   return width[size_t(i)];
                               return old.value(order[size_t(i)], c);
                           });
        });
        fw::ReadAhead::forget();
        for (int i = 0; i < columns.size(); ++i)
            columns[i].tag = newTags[i];
        return true;
    } catch (const qdb::DbError &e) {
        ShowError(QStringLiteral("保存列界面失败！原因：") + e.message());
        return false;
    }
}

// ---------------------------------------------------------------- SQL editor

void OpenSqlDataList(qdb::DataSet &ds, const QString &dataType, const QString &search)
{
    QString sql = QStringLiteral("select * from XTSqlData where DataType=?");
    QVariantList params{dataType.trimmed()};
    const QString s = search.trimmed();
    if (!s.isEmpty()) {
        sql += QStringLiteral(" and (DataNo like ? or Name like ?)");
        // escapeLike makes a % or _ in the search text stand for itself. The pattern is bound
        // twice, once for DataNo and once for Name.
        const QString pattern = QLatin1Char('%') + qdb::escapeLike(s) + QLatin1Char('%');
        params << pattern << pattern;
    }
    ds.close();
    ds.setConnection(&sharedConn());
    ds.open(sql + QStringLiteral(" order by DataNo"), params);
}

void OpenSqlFieldRows(qdb::DataSet &ds, const QString &DataNo)
{
    // The rows are read straight from the connection and not through fw::read, so editing starts
    // from what the table holds now.
    ds.close();
    ds.setConnection(&sharedConn());
    ds.open(kFieldRowsSql, {DataNo});
}

bool SaveSqlMade(qdb::DataSet &texts, qdb::DataSet &fields, const QString &DataNo)
{
    qdb::Connection &conn = sharedConn();
    try {
        fw::runAtomically(conn, [&] {
            texts.checkBrowseMode();
            fields.checkBrowseMode();
            // Each row is stamped with DataNo, and its client-side columns are reset from the
            // editor's. A ClientWidth stored earlier by SaveGridColumns is therefore replaced by
            // FieldWidth.
            for (int row = 0; row < fields.recordCount(); ++row) {
                fields.setRecNo(row);
                fields.edit();
                fields.setValue(QStringLiteral("DataNo"), DataNo);
                fields.setValue(QStringLiteral("CClientName"), fields.value(QStringLiteral("SqCFieldName")));
                fields.setValue(QStringLiteral("ClientWidth"), fields.value(QStringLiteral("FieldWidth")));
                fields.setValue(QStringLiteral("ClientVisibleFlag"), fields.value(QStringLiteral("VisibleFlag")));
                fields.post();
            }
            // Both datasets are written in the same block, so an error in fields undoes the write
            // of texts too.
            texts.applyUpdates(&conn);
            fields.applyUpdates(&conn);
        });
        fw::ReadAhead::forget();
        return true;
    } catch (const std::exception &) {
        showPlain(QStringLiteral("保存数据失败！"));
        return false;
    }
}

bool DeleteSqlMade(const QString &DataNo)
{
    qdb::Connection &conn = sharedConn();
    try {
        fw::runAtomically(conn, [&] {
            // Field rows and text go in one block, so a failure cannot leave one without the
            // other.
            conn.execute(QStringLiteral("delete from XTSqlField where DataNo=?"), {DataNo});
            conn.execute(QStringLiteral("delete from XTSqlData where DataNo=?"), {DataNo});
        });
        fw::ReadAhead::forget();
        return true;
    } catch (const std::exception &) {
        showPlain(QStringLiteral("删除数据失败！"));
        return false;
    }
}
