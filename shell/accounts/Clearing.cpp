/*
 * Empties an account set's tables in a fixed order, has the server post the opening stock again,
 * and refills code tables from a local file of default rows. ClearTables brackets its deletes
 * between two P_EmptyingTables calls in one transaction and returns the names it emptied.
 * CopyDefaultRows opens no transaction, so its callers decide what is undone when it throws.
 */
#include "shell/accounts/Clearing.h"

#include "platform/sqlite/LocalDb.h"
#include "shell/core/ProgramDir.h"
#include "shell/framework/BillNo.h"
#include "shell/framework/DataSetUtils.h"

namespace admin {

bool IsOperatorTable(const QString &table)
{
    return table.compare(QLatin1String("JBUser"), Qt::CaseInsensitive) == 0 ||
           table.compare(QLatin1String("XTOPRight"), Qt::CaseInsensitive) == 0;
}

QStringList ClearTables(qdb::Connection &conn, const std::function<bool(const QString &table, int type)> &keep,
                        const JobProgress &progress, int stepPerLevel)
{
    QStringList emptied;
    // tables that name each other round about go in any order; the rows kept
    // lose the names of what was emptied (db/account/990_delete_guards.sql)
    qdb::inTransaction(conn, [&] {
        conn.execute(QStringLiteral("select P_EmptyingTables(true)"));
        // Twelve levels, 8 down to -3, each advancing the bar even when it holds no table: a
        // stepPerLevel of 5 adds up to 60.
        for (int level = 8; level >= -3; --level) {
            const qdb::Result tables = conn.query(
                QStringLiteral("Select TableName, coalesce(TType,0) From XTTables Where TLevel=? And "
                               "coalesce(SysDefault,0)=0 order by TableName"),
                {level});
            for (int i = 0; i < tables.rowCount(); ++i) {
                // A table that is listed but absent from this set is skipped, so emptied names
                // only tables a Delete really ran on.
                const QString table = tables.value(i, 0).toString().trimmed();
                if (keep(table, tables.value(i, 1).toInt()) || !TableExists(conn, table))
                    continue;
                // A table name cannot be bound as a parameter, so it is checked before it is
                // joined into the statement.
                CheckSqlIdentifier(table);
                ExecResponsive(conn, QStringLiteral("Delete From ") + table, {}, progress.tick);
                emptied << table;
            }
            progress.advance(stepPerLevel);
            KeepResponsive();
        }
        // Must follow the last Delete: it needs the complete list, sent as one tab-separated
        // string that chr(9) splits again.
        conn.execute(QStringLiteral("select P_EmptyingTables(false, string_to_array(?, chr(9)))"),
                     {emptied.join(QLatin1Char('\t'))});
    });
    return emptied;
}

void RepostOpeningStock(qdb::Connection &conn, const JobProgress &progress)
{
    ExecResponsive(conn, QStringLiteral("select P_RepostOpeningStock()"), {}, progress.tick);
}

QString DefaultRowsFile() { return programFile(QStringLiteral("Data/Tova.MDB")); }

const QStringList &CodeTables()
{
    static const QStringList tables = {
        QStringLiteral("JBClientLevel"),  QStringLiteral("KHBChanceLevel"), QStringLiteral("KHBClientKind"),
        QStringLiteral("KHBCreditLevel"), QStringLiteral("KHBIndustry"),    QStringLiteral("KHBInterviewType"),
        QStringLiteral("KHBSourece"),     QStringLiteral("KHBStatus"),      QStringLiteral("KHContactKind"),
        QStringLiteral("KHContactMeans")};
    return tables;
}

void CopyDefaultRows(qdb::Connection &conn, const QStringList &tables)
{
    qlocal::LocalDb file;
    file.open(DefaultRowsFile(), qlocal::LocalDb::ReadOnly);
    for (const QString &table : tables) {
        // Tested before the delete, so a table missing from the file keeps its rows; tables
        // earlier in the list have been replaced by then.
        if (!file.tableExists(table))
            throw qlocal::LocalError(QStringLiteral("文件 %1 中没有表 %2").arg(DefaultRowsFile(), table));
        DeleteTableRows(conn, table);
        qlocal::ImportTable(file, conn, table);
    }
}

} // namespace admin
