#pragma once
// Administration of account-set databases from the workstation: backup and
// restore (pg_dump / pg_restore archives), dropping, ending other sessions,
// running script files, testing for objects, and copying base data and print
// templates from one account set into another.
//
// Database names are normalised with NormalizeDBName (lower case) wherever a
// database is created, dropped, connected to or compared.
#include "platform/db/Connection.h"
#include "shell/admin/PgTools.h"

#include <QString>
#include <functional>

// A database name as it stands in a statement (create, drop, alter database):
// quoted, so that any name the registry holds is taken as it is and nothing
// else. Normalise the name first.
QString QuotedDbName(const QString &name);
// The server conn is on has a database of that (normalised) name.
bool DatabaseExists(qdb::Connection &conn, const QString &name);

// Drops the database (ending its sessions) on a server connection of its own,
// outside any transaction; a database that is already gone counts as dropped,
// so a half-done delete can be repeated. Refuses (qdb::DbError) while conn
// itself is connected to it. Other failures propagate as qdb::DbError.
bool DropDatabase(qdb::Connection &conn, const QString &DBName);

// Writes a custom-format archive of the database (pg_dump -Fc) with the login
// of conn. The archive is written beside FileName and replaces it only when
// complete, so a failed backup leaves an older file intact. A FileName without
// a folder goes to the default backup folder. No command time-out; events keep
// flowing meanwhile (see RunPgTool). True on success; nothing is shown.
bool BackupDatabase(qdb::Connection &conn, const QString &DBName, const QString &FileName,
                    const AdminProgress &progress = {}, QString *error = nullptr);

// Why the file cannot be restored as an account set, before anything is
// touched: missing, not an archive of ours ("所选文件不是本系统的备份文件":
// no custom-format archive, or one without the tables every set of this
// system has, of whatever version), or an archive whose contents cannot be
// read ("所选备份文件不完整或已损坏"). Empty when it can be.
QString BackupArchiveRefusal(const QString &BackupFile);

// Restores an archive into DBName on the server of the shared connection:
// the archive goes into a fresh database first, which replaces DBName (its
// sessions ended) only when the restore succeeded and the copy is an account
// set (JBUser, XTTables, XTUpgrade); on failure the old database
// is untouched and the half-restored copy dropped. DataFolder is accepted for
// the callers' sake: the server keeps every database under its own data
// directory. A shared connection on DBName is re-opened on the restored
// database. Failures show "还原数据库失败！原因：" + the reason and return false.
bool RestoreDatabase(const QString &BackupFile, const QString &DBName, const QString &DataFolder,
                     const AdminProgress &progress = {});

// A restore that makes a new database and never replaces one: the same,
// but a database DBName that exists (or is made by another session
// meanwhile) is left as it is and the restore fails. The restored database
// carries mark, when given, as its comment (DatabaseMark): the job that
// made it knows it by that as its own.
bool RestoreNewDatabase(const QString &BackupFile, const QString &DBName, const AdminProgress &progress = {},
                        const QString &mark = QString());
// The comment of the database (empty when there is none or no such
// database): the mark RestoreNewDatabase gave it.
QString DatabaseMark(qdb::Connection &conn, const QString &name);

// The databases a restore into DBName works under: the fresh copy and the
// old database while they are swapped. Short, fixed per target (so that a
// later restore clears what an interrupted one left), never the target itself.
QStringList RestoreWorkDatabases(const QString &DBName);

// Attaching database files has no counterpart on this server: always refused
// with "附加数据库失败！原因：" + the explanation, false.
bool AttachDatabase(const QString &MdfFile, const QString &LdfFile, const QString &DBName);

// Other sessions on DBName (conn's own excluded): none, true; else asks
// "有其他用户正在使用该帐套，要还原数据库必须断开，连接确实要断开吗？" once;
// No gives false and leaves them; Yes ends them (waiting for them to go) and
// gives true. conn stays where it is. Errors propagate as qdb::DbError.
bool KillDatabaseUsers(qdb::Connection &conn, const QString &DBName);

// Runs a script file batch by batch on conn: a line that reads exactly "GO" (any
// letter case, nothing else on the line) ends a batch, a last batch without GO
// runs too. The first failing batch stops the run ("执行SQL脚本文件错误！原因："
// + the server's message); batches already run stay done unless the caller's
// transaction is rolled back. A missing file shows "文件%s不存在!". The file is
// UTF-8 (GBK is read as well).
bool RunSQLScript(qdb::Connection &conn, const QString &FileName);

// Where the server keeps its databases: its data directory with a trailing
// "/". New account sets always go there (a client cannot choose the folder of
// a database). Empty when the login may not read the setting (it needs
// pg_read_all_settings) or the shared connection is closed.
QString GetSqlDataFolder();

// A table, view, sequence or function of that name (case ignored) exists in
// DBName (conn's current database when empty or the same; another database is
// looked at through a connection of its own, and a missing database has no
// objects).
bool SysObjectExists(qdb::Connection &conn, const QString &DBName, const QString &ObjectName);

// Empties the base tables of the target, copies the tables XTTables lists by
// TLevel -3 to 8 (except XTUpgrade and those marked SysDefault) from source to
// target, then merges the print templates. Runs in the target's open
// transaction or in one of its own; errors propagate as qdb::DbError.
void CopyBaseData(qdb::Connection &SourceConn, qdb::Connection &TargetConn);

// Adds the source's print templates to the target; where a module has a
// template of the same name in both, the target's own stays and the copy goes.
// Atomic like CopyBaseData; errors propagate.
void MergeReportTemplates(qdb::Connection &SourceConn, qdb::Connection &TargetConn);
// The same merge with templates from elsewhere: copyIn appends them to the
// target's XTReport (the upgrade reads them from its package file).
void MergeReportTemplates(qdb::Connection &TargetConn, const std::function<void()> &copyIn);

// A backup file name as the tools get it: a name without a folder lies in the
// program folder's "Data".
QString BackupFilePath(const QString &FileName);
