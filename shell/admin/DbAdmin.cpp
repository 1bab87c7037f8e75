#include "shell/admin/DbAdmin.h"
#include "shell/admin/Responsive.h"
#include "platform/db/Reader.h"
#include "platform/db/SqlScript.h"
#include "platform/ini/IniFile.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/core/ServerConfig.h"
#include "shell/framework/DataSetUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

using qdb::DbError;

namespace {

// A connection to the server's maintenance database with the login of p: for
// statements that must not run on (or inside a transaction of) an account set.
void openServer(qdb::Connection &server, const qdb::ConnectParams &login)
{
    qdb::ConnectParams p = login;
    p.database = QStringLiteral("postgres");
    server.open(p);
}

// Ends the client sessions on a database (not the caller's own), waiting up to
// 5 s for each to go.
int terminateSessions(qdb::Connection &conn, const QString &name)
{
    qdb::Reader::closeIdleSessions(); // the program's own are closed, not ended
    return conn
        .query(QStringLiteral("select pg_terminate_backend(pid, 5000) from pg_stat_activity "
                              "where datname=? and pid<>pg_backend_pid() and backend_type='client backend'"),
               {name})
        .rowCount();
}

void dropQuietly(qdb::Connection &server, const QString &name)
{
    try {
        server.execute(QStringLiteral("drop database if exists ") + QuotedDbName(name) +
                       QStringLiteral(" with (force)"));
    } catch (const DbError &) {
    }
}

void showFailure(const QString &caption, const QString &text)
{
    ShowMessageBox({caption, text, MsgIcon::Error, MsgButtons::Ok, MsgResult::Ok});
}

// Puts the restored copy in place of target in one transaction (old name out,
// new name in); the sessions on target are ended first. Retried a few times
// in case a session comes back in between. With replace false a target that
// exists is never touched: the renaming fails (as it does when another
// session makes the database meanwhile).
void swapInRestored(qdb::Connection &server, const QString &fresh, const QString &target, const QString &old,
                    bool replace)
{
    for (int attempt = 1;; ++attempt) {
        try {
            server.begin();
            if (DatabaseExists(server, target)) {
                if (!replace)
                    throw DbError(QStringLiteral("数据库 %1 已经存在，不能在其上恢复新帐套").arg(target),
                                  QStringLiteral("42P04"));
                terminateSessions(server, target);
                server.execute(QStringLiteral("alter database ") + QuotedDbName(target) +
                               QStringLiteral(" rename to ") + QuotedDbName(old));
            }
            server.execute(QStringLiteral("alter database ") + QuotedDbName(fresh) + QStringLiteral(" rename to ") +
                           QuotedDbName(target));
            server.commit();
            return;
        } catch (const DbError &e) {
            server.rollback();
            if (attempt == 5 || !server.isOpen() || e.sqlState() == QLatin1String("42P04"))
                throw;
            QThread::msleep(200);
        }
    }
}

// The extensions an account set can do without: where the server does not
// offer one (a server set up otherwise), a restore leaves it out rather than
// fail. quendo_ceiling holds a user report's server process under a memory
// ceiling (db/ceiling); a set without it bounds its reports by the counts of
// the text (docs/user-reports.md).
const char *const kOptionalExtensions[] = {"quendo_ceiling"};

// The list of the archive's entries to restore on the server (pg_restore -L)
// when it names an optional extension the server lacks: written beside the
// archive's work (list), every entry but those of the extensions the server
// lacks; false when the archive goes whole.
bool restoreList(qdb::Connection &server, const QString &archive, const QString &list)
{
    QStringList lacking;
    for (const char *e : kOptionalExtensions)
        if (!server.scalar(QStringLiteral("select exists (select from pg_available_extensions where name = ?)"), {QLatin1String(e)})
                 .toBool())
            lacking << QRegularExpression::escape(QLatin1String(e));
    if (lacking.isEmpty())
        return false;
    QProcess toc;
    toc.setStandardInputFile(QProcess::nullDevice());
    toc.start(QStandardPaths::findExecutable(QStringLiteral("pg_restore")), {QStringLiteral("-l"), archive});
    if (!toc.waitForFinished(-1) || toc.exitStatus() != QProcess::NormalExit || toc.exitCode() != 0)
        return false; // the restore says what is wrong with the archive
    // "2; 3079 24388 EXTENSION - name", "3342; 0 0 COMMENT - EXTENSION name"
    const QRegularExpression entry(QStringLiteral("^\\d+; \\d+ \\d+ (?:EXTENSION - |COMMENT - EXTENSION )(?:%1)\\s*$")
                                       .arg(lacking.join(QLatin1Char('|'))));
    QStringList kept;
    bool left = false;
    for (const QString &line : QString::fromUtf8(toc.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (entry.match(line).hasMatch())
            left = true;
        else
            kept << line;
    }
    if (!left)
        return false;
    QFile f(list);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("不能写入文件 %1").arg(list));
    f.write(kept.join(QLatin1Char('\n')).toUtf8());
    return true;
}

// The restore of RestoreDatabase and RestoreNewDatabase.
bool restore(const QString &BackupFile, const QString &DBName, const AdminProgress &progress, bool replace,
             const QString &mark)
{
    const QString target = NormalizeDBName(DBName);
    try {
        if (target.isEmpty())
            throw DbError(QStringLiteral("没有指定数据库名"));
        const QString file = BackupFilePath(BackupFile);
        if (const QString refusal = BackupArchiveRefusal(file); !refusal.isEmpty())
            throw DbError(refusal);

        qdb::Connection &shared = DMFM.PADOConnetion1;
        const qdb::ConnectParams login = shared.params();
        qdb::Connection server;
        openServer(server, login);
        const QStringList work = RestoreWorkDatabases(target);
        const QString &fresh = work[0], &old = work[1];
        dropQuietly(server, fresh); // left by an interrupted restore
        dropQuietly(server, old);
        server.execute(QStringLiteral("create database ") + QuotedDbName(fresh) + accountDatabaseOptions(server));
        if (!mark.isEmpty())
            server.execute(QStringLiteral("comment on database ") + QuotedDbName(fresh) + QStringLiteral(" is ") +
                           server.scalar(QStringLiteral("select quote_literal(?)"), {mark}).toString());

        qdb::ConnectParams fp = login;
        fp.database = fresh;
        QString err;
        QStringList args{QStringLiteral("--no-owner"), QStringLiteral("--no-acl"), QStringLiteral("--exit-on-error"),
                         QStringLiteral("-d"), ToolDbArg(fresh)};
        const QString list = QDir::temp().filePath(fresh + QStringLiteral(".list"));
        if (restoreList(server, file, list))
            args << QStringLiteral("-L") << list;
        const bool restored = RunPgTool(QStringLiteral("pg_restore"), args << file, fp, progress, &err);
        QFile::remove(list);
        if (!restored) {
            dropQuietly(server, fresh);
            throw DbError(err);
        }

        // an archive of some other database restores as well: it must not
        // take the place of an account set
        bool accountSet = false;
        {
            qdb::Connection restored;
            if (restored.tryOpen(fp))
                accountSet = restored
                                 .scalar(QStringLiteral("select to_regclass('jbuser') is not null and "
                                                        "to_regclass('xttables') is not null and "
                                                        "to_regclass('xtupgrade') is not null"))
                                 .toBool();
        }
        if (!accountSet) {
            dropQuietly(server, fresh);
            throw DbError(QStringLiteral("备份文件 %1 不是帐套数据").arg(file));
        }

        const bool sharedOnTarget = shared.isOpen() && NormalizeDBName(shared.database()) == target;
        if (sharedOnTarget && replace)
            shared.close();
        try {
            swapInRestored(server, fresh, target, old, replace);
        } catch (const DbError &) {
            dropQuietly(server, fresh);
            if (sharedOnTarget && replace)
                shared.tryOpen(login);
            throw;
        }
        dropQuietly(server, old);
        if (sharedOnTarget && replace)
            shared.tryOpen(login);
        return true;
    } catch (const DbError &e) {
        showFailure(QStringLiteral("错误"), QStringLiteral("还原数据库失败！原因：") + e.message());
        return false;
    }
}

} // namespace

QString QuotedDbName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

bool DatabaseExists(qdb::Connection &conn, const QString &name)
{
    return conn.scalar(QStringLiteral("select count(*) from pg_database where datname=?"), {name}).toInt() > 0;
}

QStringList RestoreWorkDatabases(const QString &DBName)
{
    const QByteArray h =
        QCryptographicHash::hash(NormalizeDBName(DBName).toUtf8(), QCryptographicHash::Md5).toHex().left(12);
    const QString stem = QStringLiteral("qrst_") + QString::fromLatin1(h);
    return {stem + QStringLiteral("_new"), stem + QStringLiteral("_old")};
}

QString BackupFilePath(const QString &FileName)
{
    if (QFileInfo(FileName).isAbsolute())
        return FileName;
    return QDir(programDir()).filePath(QStringLiteral("Data/") + FileName);
}

bool DropDatabase(qdb::Connection &conn, const QString &DBName)
{
    const QString name = NormalizeDBName(DBName);
    if (name.isEmpty())
        throw DbError(QStringLiteral("没有指定要删除的数据库"));
    if (conn.isOpen() && NormalizeDBName(conn.database()) == name)
        throw DbError(QStringLiteral("数据库 %1 正在使用中，不能删除").arg(DBName), QStringLiteral("55006"));
    qdb::Connection server;
    openServer(server, conn.params());
    server.execute(QStringLiteral("drop database if exists ") + QuotedDbName(name) + QStringLiteral(" with (force)"));
    return true;
}

bool BackupDatabase(qdb::Connection &conn, const QString &DBName, const QString &FileName,
                    const AdminProgress &progress, QString *error)
{
    const QString file = BackupFilePath(FileName);
    if (!QFileInfo(FileName).isAbsolute())
        QDir().mkpath(QFileInfo(file).absolutePath());
    const QString part = file + QStringLiteral(".part");
    qdb::ConnectParams p = conn.params();
    p.database = NormalizeDBName(DBName);
    QFile::remove(part);
    if (!RunPgTool(QStringLiteral("pg_dump"), {QStringLiteral("-Fc"), QStringLiteral("-f"), part, QStringLiteral("-d"),
                                               ToolDbArg(p.database)},
                   p, progress, error)) {
        QFile::remove(part);
        return false;
    }
    if (QFile::exists(file) && !QFile::remove(file)) {
        if (error)
            *error = QStringLiteral("不能覆盖文件 %1").arg(file);
        QFile::remove(part);
        return false;
    }
    return QFile::rename(part, file);
}

QString BackupArchiveRefusal(const QString &BackupFile)
{
    const QString file = BackupFilePath(BackupFile);
    if (!QFileInfo(file).isFile())
        return QStringLiteral("备份文件 %1 不存在").arg(file);
    const QString notOurs = QStringLiteral("所选文件不是本系统的备份文件");
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly) || f.read(5) != "PGDMP") // a custom-format archive begins so
            return notOurs;
    }
    // its table of contents: the tables every account set has, of any version
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pg_restore"));
    if (tool.isEmpty())
        return QString(); // the restore says what is missing
    QProcess list;
    list.setStandardInputFile(QProcess::nullDevice());
    list.start(tool, {QStringLiteral("-l"), file});
    if (!list.waitForFinished(-1) || list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0)
        return QStringLiteral("所选备份文件不完整或已损坏");
    const QString contents = QString::fromUtf8(list.readAllStandardOutput());
    for (const char *table : {"jbuser", "xttables", "xtupgrade"}) {
        const QRegularExpression entry(QStringLiteral("\\bTABLE public %1\\b").arg(QLatin1String(table)),
                                       QRegularExpression::CaseInsensitiveOption);
        if (!contents.contains(entry))
            return notOurs;
    }
    return QString();
}

bool RestoreDatabase(const QString &BackupFile, const QString &DBName, const QString & /*DataFolder*/,
                     const AdminProgress &progress)
{
    return restore(BackupFile, DBName, progress, true, QString());
}

bool RestoreNewDatabase(const QString &BackupFile, const QString &DBName, const AdminProgress &progress,
                        const QString &mark)
{
    return restore(BackupFile, DBName, progress, false, mark);
}

QString DatabaseMark(qdb::Connection &conn, const QString &name)
{
    return conn
        .scalar(QStringLiteral("select shobj_description(oid, 'pg_database') from pg_database where datname=?"),
                {NormalizeDBName(name)})
        .toString();
}

bool AttachDatabase(const QString & /*MdfFile*/, const QString & /*LdfFile*/, const QString & /*DBName*/)
{
    showFailure(QStringLiteral("错误"),
                QStringLiteral("附加数据库失败！原因：PostgreSQL 数据库服务器不能附加数据库文件，"
                               "请用备份文件（.dat）恢复帐套。"));
    return false;
}

bool KillDatabaseUsers(qdb::Connection &conn, const QString &DBName)
{
    const QString name = NormalizeDBName(DBName);
    qdb::Reader::closeIdleSessions(); // the reports' sessions kept unused are the program's own
    const qdb::Result others =
        conn.query(QStringLiteral("select pid from pg_stat_activity "
                                  "where datname=? and pid<>pg_backend_pid() and backend_type='client backend'"),
                   {name});
    if (others.rowCount() == 0)
        return true;
    if (!AskYesNo(QStringLiteral("有其他用户正在使用该帐套，要还原数据库必须断开，连接确实要断开吗？"), QStringLiteral("提示"),
                  MsgIcon::Question, MsgResult::No))
        return false;
    terminateSessions(conn, name);
    return true;
}

bool RunSQLScript(qdb::Connection &conn, const QString &FileName)
{
    QFile f(FileName);
    if (!QFileInfo(FileName).isFile() || !f.open(QIODevice::ReadOnly)) {
        ShowMessageBox({QStringLiteral("提示"), QStringLiteral("文件%1不存在!").arg(FileName), MsgIcon::Information,
                        MsgButtons::Ok, MsgResult::Ok});
        return false;
    }
    const QStringList batches = qdb::splitBatches(IniFile::decode(f.readAll()));
    f.close();
    for (const QString &batch : batches) {
        try {
            // a long script keeps the program answering (the text as it stands)
            admin::ExecResponsive(conn, batch, {}, {}, false);
        } catch (const DbError &e) {
            showFailure(QString(), QStringLiteral("执行SQL脚本文件错误！原因：") + e.message());
            return false;
        }
    }
    return true;
}

QString GetSqlDataFolder()
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    if (!conn.isOpen())
        return QString();
    try {
        // pg_settings shows the row only to logins allowed to read it
        const QString dir =
            conn.scalar(QStringLiteral("select setting from pg_settings where name='data_directory'")).toString();
        return dir.isEmpty() ? QString() : dir + QLatin1Char('/');
    } catch (const DbError &) {
        return QString();
    }
}

bool SysObjectExists(qdb::Connection &conn, const QString &DBName, const QString &ObjectName)
{
    static const QString sql = QStringLiteral(
        "select exists(select 1 from pg_class c join pg_namespace n on n.oid=c.relnamespace"
        " where c.relkind in ('r','p','v','m','S','f') and n.nspname not in ('pg_catalog','information_schema')"
        " and n.nspname not like 'pg_toast%' and lower(c.relname)=lower(?))"
        " or exists(select 1 from pg_proc p join pg_namespace n on n.oid=p.pronamespace"
        " where n.nspname not in ('pg_catalog','information_schema') and lower(p.proname)=lower(?))");
    const QVariantList args{ObjectName, ObjectName};
    const QString db = NormalizeDBName(DBName);
    if (db.isEmpty() || db == NormalizeDBName(conn.database()))
        return conn.scalar(sql, args).toBool();
    if (DMFM.MSDB.isOpen() && NormalizeDBName(DMFM.MSDB.database()) == db)
        return DMFM.MSDB.scalar(sql, args).toBool();
    qdb::ConnectParams p = conn.params();
    p.database = db;
    qdb::Connection other;
    if (!other.tryOpen(p))
        return false;
    return other.scalar(sql, args).toBool();
}

void CopyBaseData(qdb::Connection &SourceConn, qdb::Connection &TargetConn)
{
    static const char *const baseTables[] = {
        "JBUser",        "JBOrgan",         "JBAccountDetail",  "JBSTInOutType", "JBExpenseType",  "JBClientLevel",
        "KHBChanceLevel", "KHBClientKind",  "KHBCreditLevel",   "KHBIndustry",   "KHBInterviewType", "KHBSourece",
        "KHBStatus",     "KHContactKind",   "KHContactMeans",   "XTUserLog"};
    qdb::inTransaction(TargetConn, [&] {
        for (const char *t : baseTables) {
            const QString table = QLatin1String(t);
            if (TableExists(TargetConn, table)) // areas not installed in this set have nothing to empty
                DeleteTableRows(TargetConn, table);
        }
        for (int level = -3; level <= 8; ++level) {
            const qdb::Result tables = SourceConn.query(
                QStringLiteral("Select TableName From XTTables Where TLevel=? And IsNull(SysDefault,0)=0 "
                               "order by TableName"),
                {level});
            for (int i = 0; i < tables.rowCount(); ++i) {
                const QString table = tables.value(i, 0).toString().trimmed();
                if (table.isEmpty() || table.compare(QLatin1String("XTUpgrade"), Qt::CaseInsensitive) == 0)
                    continue;
                CopyTableRows(SourceConn, TargetConn, table, QString(), table);
            }
        }
        MergeReportTemplates(SourceConn, TargetConn);
    });
}

void MergeReportTemplates(qdb::Connection &SourceConn, qdb::Connection &TargetConn)
{
    MergeReportTemplates(TargetConn, [&] {
        CopyTableRows(SourceConn, TargetConn, QStringLiteral("XTReport"), QString(), QStringLiteral("XTReport"));
    });
}

void MergeReportTemplates(qdb::Connection &TargetConn, const std::function<void()> &copyIn)
{
    qdb::inTransaction(TargetConn, [&] {
        TargetConn.execute(QStringLiteral("update XTReport set ReportName='#'||ReportName"));
        copyIn();
        // a copy goes only where the target had its own template of that name
        // (a marked row): another copy whose name ends the same does not count
        TargetConn.execute(QStringLiteral(
            "delete from XTReport a where left(a.ReportName,1)<>'#' and exists (select 1 from XTReport b"
            " where b.ModuleNo=a.ModuleNo and left(b.ReportName,1)='#' and substr(b.ReportName,2)::citext=a.ReportName)"));
        TargetConn.execute(
            QStringLiteral("update XTReport set ReportName=substr(ReportName,2) where left(ReportName,1)='#'"));
    });
}
