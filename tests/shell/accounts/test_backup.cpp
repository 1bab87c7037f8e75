// Backup and restore through their dialogs, and the scheduled backup on the
// server.
#include "AccountsFixture.h"

#include "shell/accounts/Backup.h"
#include "ui_TfrmAutoBackUp.h"

#include <QDateTime>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <unistd.h>

using namespace attest;

namespace {

const QString kServerFolder = QStringLiteral("/var/backups/quendo");

QStringList run(TfrmBackUp &dlg, const QString &path, std::function<void()> act)
{
    dlg.dbeBackUpDir->setText(path);
    Boxes boxes;
    act();
    return boxes.texts();
}

// The registry database of the server, where the scheduler lives, with the
// procedures of the scheduled backup.
void openCronRegistry(qdb::Connection &c)
{
    c.open(sutest::paramsFor(QStringLiteral("msdb")));
    ASSERT_TRUE(RunSQLScript(c, programFile(QStringLiteral("account.mis"))));
}

QString jobOf(qdb::Connection &c, const QString &db)
{
    return c.scalar(QStringLiteral("select schedule || ' ' || command from cron.job where jobname=?"),
                    {QString(QStringLiteral("quendo_backup_") + db.toLower())})
        .toString();
}


// The archives of a set in the server's backup folder.
QStringList archivesOf(const QString &db)
{
    QStringList out;
    for (QDirIterator it(kServerFolder, {db.toLower() + QStringLiteral("_*")}, QDir::Files); it.hasNext();)
        out << it.next();
    return out;
}

// What a call refused with (empty when it was not).
QString refusal(const std::function<void()> &call)
{
    try {
        call();
    } catch (const qdb::DbError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Backed up, changed, restored: every table as it was; the program ends.
TEST_F(AccountsTest, BackupAndRestoreRoundTrip)
{
    addBooks(conn());
    TfrmBackUp backup;
    backup.Show();
    TfrmDataBaseRestore restore;
    restore.Show();
    const auto before = tableFingerprints(conn()); // the dialogs' opening logged
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("books.dat"));
    EXPECT_EQ(run(backup, file, [&] { backup.btStartClick(); }), QStringList{QStringLiteral("备份数据完成！")});
    ASSERT_TRUE(QFile::exists(file));

    conn().execute(QStringLiteral("delete from CKJHCheckDetail; update JBClient set NeedRecive=0"));
    EXPECT_EQ(run(restore, file, [&] { restore.btStartClick(); }).last(),
              QStringLiteral("恢复数据完成,系统将自动退出，请重新登陆！"));
    EXPECT_EQ(ended, 1);
    ASSERT_TRUE(conn().isOpen());
    EXPECT_EQ(changedTables(tableFingerprints(conn()), before), QStringList());
}

// A file that is no backup of ours, a damaged one, Enter on the warning, a
// declined end of another session, the path rule: the set stays exactly as it
// was, and other users are blamed only where they are there.
TEST_F(AccountsTest, RestoreRefusalsChangeNothing)
{
    addBooks(conn());
    TfrmDataBaseRestore restore;
    restore.Show();
    const auto before = tableFingerprints(conn());
    QTemporaryDir dir;
    QFile tova(programFile(QStringLiteral("Data/Tova.dat")));
    ASSERT_TRUE(tova.open(QIODevice::ReadOnly));
    const QByteArray archive = tova.readAll();
    const auto file = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    };
    const QString otherDatabase = dir.filePath(QStringLiteral("other.dat"));
    ASSERT_TRUE(BackupDatabase(conn(), QStringLiteral("postgres"), otherDatabase));
    const QString notOurs = QStringLiteral("所选文件不是本系统的备份文件");
    struct File {
        QString path, told; // told: the last box, or how it begins
    };
    const File files[] = {
        {file("notes.dat", "进货单 2026-03-01\n"), notOurs},
        {file("head.dat", archive.left(3)), notOurs},
        {otherDatabase, notOurs},
        {file("cut.dat", archive.left(archive.size() / 2)), QStringLiteral("所选备份文件不完整或已损坏")},
    };
    for (const File &c : files) {
        SCOPED_TRACE(c.path.toStdString());
        const QStringList told = run(restore, c.path, [&] { restore.btStartClick(); });
        ASSERT_FALSE(told.isEmpty());
        EXPECT_TRUE(told.last().startsWith(c.told)) << told.join('|').toStdString();
        EXPECT_FALSE(told.join('|').contains(QStringLiteral("可能有人正在使用该帐套"))) << told.join('|').toStdString();
    }

    restore.dbeRestoreDir->setText(programFile(QStringLiteral("Data/Tova.dat")));
    {
        Boxes enter; // a reflex Enter on the warning keeps the set
        enter.enter = true;
        restore.btStartClick();
        EXPECT_EQ(enter.texts(), QStringList{QStringLiteral("警告：恢复以前的数据将覆盖现有帐套的数据。\r确认要恢复数据吗？")});
    }
    qdb::Connection other; // another workstation in the set
    open(other, set);
    Boxes boxes;
    boxes.answer(QStringLiteral("警告：恢复以前的数据"), MsgResult::Yes);
    boxes.enter = true; // the question to end the other session defaults to No
    restore.btStartClick();
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("恢复数据失败！，可能有人正在使用该帐套"));
    EXPECT_TRUE(IsConnectionAlive(other));
    EXPECT_EQ(ended, 0);
    ASSERT_TRUE(conn().isOpen());
    EXPECT_EQ(changedTables(tableFingerprints(conn()), before), QStringList());

    // the path rule
    struct Case {
        QString path, message;
    };
    const Case cases[] = {
        {QStringLiteral("  "), QStringLiteral("请输入备份路径名！")},
        {QStringLiteral("/no/such/folder/a.dat"), QStringLiteral("您输入的文件路径不存在！")},
        {QStringLiteral("bare.dat"), QStringLiteral("你没有选择路径，系统将保存到默认的数据库备份目录，是否继续？")},
    };
    TfrmBackUp backup;
    backup.Show();
    for (const Case &c : cases) {
        backup.dbeBackUpDir->setText(c.path);
        Boxes asked;
        asked.defaultAnswer = MsgResult::No;
        backup.btStartClick();
        EXPECT_EQ(asked.texts(), QStringList{c.message});
    }
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("Data/bare.dat"))));
}

// P_BackUp: one job per set in the scheduler's GMT, removed again with used 0;
// names and folders that could reach the shell as anything but a word, and
// folders the server does not list, are refused, saying why, and nothing is
// backed up: by the schedule and by the server's backup function itself.
TEST_F(AccountsTest, ScheduleIsRegisteredInGmtAndHostileNamesAreRefused)
{
    qdb::Connection reg;
    openCronRegistry(reg);
    const auto schedule = [&](const QString &db, const QString &folder, const QString &at, int type, int day, int used) {
        QString out;
        qdb::inTransaction(reg, [&] {
            reg.execute(QStringLiteral("set local time zone 'Asia/Shanghai'"));
            out = reg.scalar(QStringLiteral("select P_BackUp(?, ?, ?, ?, ?, ?)"), {db, folder, at, type, day, used})
                      .toString();
        });
        return out;
    };
    // 01:30 in Shanghai is 17:30 GMT the day before: a Monday backup is a Sunday job
    EXPECT_EQ(schedule(set, kServerFolder, QStringLiteral("013000"), 8, 2, 1), QStringLiteral("30 17 * * 0"));
    EXPECT_EQ(schedule(set, kServerFolder, QStringLiteral("093000"), 8, 2 | 64, 1), QStringLiteral("30 1 * * 1,6"));
    EXPECT_EQ(schedule(set.toUpper(), kServerFolder + QLatin1Char('/'), QStringLiteral("013000"), 4, 0, 1),
              QStringLiteral("30 17 * * *"));
    EXPECT_EQ(jobOf(reg, set), QStringLiteral("30 17 * * * select quendo_backup.run_backup('%1', '%2')")
                                   .arg(set.toLower(), kServerFolder));
    EXPECT_EQ(schedule(set, kServerFolder, QStringLiteral("013000"), 4, 0, 0), QString());
    EXPECT_TRUE(jobOf(reg, set).isEmpty());

    const QStringList before = archivesOf(set);
    const QString hostileNames[] = {QStringLiteral("a;b"), QStringLiteral("x'y"), QStringLiteral("$(reboot)"),
                                    QStringLiteral("zelu 3"), QStringLiteral("帐套"), QStringLiteral("a`id`"),
                                    set + QStringLiteral(";id")};
    for (const QString &db : hostileNames) {
        SCOPED_TRACE(db.toStdString());
        EXPECT_TRUE(refusal([&] { schedule(db, kServerFolder, QStringLiteral("010000"), 4, 0, 1); }).contains(db));
        EXPECT_TRUE(refusal([&] {
                        reg.query(QStringLiteral("select quendo_backup.run_backup(?, ?)"), {db, kServerFolder});
                    }).contains(db));
    }
    const QString hostileFolders[] = {QStringLiteral("/tmp/x'y"), QStringLiteral("/tmp/a b"),
                                      QStringLiteral("/tmp/a;rm -rf ~"), QStringLiteral("relative/path"),
                                      QStringLiteral("/tmp/$(id)"), QStringLiteral("/tmp/\"q\""),
                                      QStringLiteral("/tmp"), kServerFolder + QStringLiteral("/../../tmp")};
    const QString notListed = QStringLiteral("不是数据库服务器允许的备份目录");
    for (const QString &folder : hostileFolders) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_TRUE(refusal([&] { schedule(set, folder, QStringLiteral("010000"), 4, 0, 1); }).contains(notListed));
        for (const char *call : {"select P_RunBackUp(?, ?)", "select quendo_backup.run_backup(?, ?)"})
            EXPECT_TRUE(refusal([&] { reg.query(QString::fromLatin1(call), {set, folder}); }).contains(notListed)) << call;
    }
    // a database of another login's is not this login's to back up
    EXPECT_TRUE(refusal([&] {
                    reg.query(QStringLiteral("select quendo_backup.run_backup('template1', ?)"), {kServerFolder});
                }).contains(QStringLiteral("不能备份")));
    EXPECT_TRUE(jobOf(reg, set).isEmpty());
    EXPECT_EQ(archivesOf(set), before);
}

// The login every workstation knows may not run programs on the server; the
// job's command (run as the scheduler runs it, as this login) writes an
// archive that restores the set, and so does the call of jobs scheduled before.
TEST_F(AccountsTest, TheJobsCommandWritesARestorableArchiveWithoutTheLoginsRight)
{
    qdb::Connection reg;
    openCronRegistry(reg);
    EXPECT_FALSE(
        reg.scalar(QStringLiteral("select pg_has_role(current_user, 'pg_execute_server_program', 'USAGE')")).toBool());
    try {
        reg.query(QStringLiteral("copy (select 1) to program 'true'"));
        ADD_FAILURE() << "the login ran a program on the server";
    } catch (const qdb::DbError &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("42501")) << e.message().toStdString();
    }

    addBooks(conn());
    const auto before = tableFingerprints(conn());
    reg.query(QStringLiteral("select P_BackUp(?, ?, '013000', 4, 1, 1)"), {set, kServerFolder});
    const QString command = jobOf(reg, set).section(QLatin1Char(' '), 5);
    reg.query(QStringLiteral("select P_BackUp(?, ?, '013000', 4, 1, 0)"), {set, kServerFolder});
    ASSERT_TRUE(command.startsWith(QStringLiteral("select "))) << command.toStdString();
    for (const QString &run : {command, QStringLiteral("select P_RunBackUp('%1', '%2/')").arg(set, kServerFolder)}) {
        SCOPED_TRACE(run.toStdString());
        const QString archive = reg.scalar(run).toString();
        ASSERT_TRUE(QFileInfo(archive).isFile()) << archive.toStdString();
        EXPECT_TRUE(QFileInfo(archive).fileName().startsWith(set.toLower() + QLatin1Char('_')));
        EXPECT_FALSE(QFile::exists(archive + QStringLiteral(".part")));
        const QString copy = willMake(QStringLiteral("fromjob"));
        ASSERT_TRUE(RestoreDatabase(archive, copy, QString()));
        qdb::Connection c;
        open(c, copy);
        EXPECT_EQ(changedTables(tableFingerprints(c), before), QStringList());
        c.close();
        QFile::remove(archive);
        QThread::msleep(1000); // the next archive is named by another second
    }
}

// A server set up before gets the right taken from its login when the set-up
// runs again; running it once more changes nothing.
TEST_F(AccountsTest, SettingUpTheServerAgainTakesTheRightFromTheLogin)
{
    const QString source = qEnvironmentVariable("QUENDO_SOURCE_DIR");
    if (source.isEmpty() || geteuid() != 0)
        GTEST_SKIP() << "needs the source folder and the server's superuser (run as root)";
    const QString login = QStringLiteral("t_oldlogin_%1").arg(QCoreApplication::applicationPid());
    // psql as the server's superuser on the registry
    const auto asSuperuser = [&](const QStringList &args, const QString &input = QString()) {
        QProcess p;
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), QStringLiteral("psql"),
                            QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                            QStringLiteral("-d"), QStringLiteral("msdb")} +
                    args);
        if (!input.isEmpty()) {
            QFile f(input);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << input.toStdString();
            p.write(f.readAll());
        }
        p.closeWriteChannel();
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    asSuperuser({QStringLiteral("-c"), QStringLiteral("create role %1 login; grant pg_execute_server_program to %1").arg(login)});
    const auto drop = qScopeGuard(
        [&] { asSuperuser({QStringLiteral("-c"), QStringLiteral("drop owned by %1; drop role %1").arg(login)}); });
    qdb::Connection reg;
    openCronRegistry(reg);
    const QString rights = QStringLiteral("select pg_has_role('%1', 'pg_execute_server_program', 'USAGE')::int::text || "
                                          "has_function_privilege('%1', 'quendo_backup.run_backup(text,text)', 'execute')::int::text")
                               .arg(login);
    EXPECT_EQ(reg.scalar(rights).toString(), QStringLiteral("10"));
    for (int run = 1; run <= 2; ++run) {
        asSuperuser({QStringLiteral("-v"), QStringLiteral("role=") + login},
                    source + QStringLiteral("/db/registry/backup_runner.sql"));
        EXPECT_EQ(reg.scalar(rights).toString(), QStringLiteral("01")) << "run " << run;
    }
}

// The schedule dialog keeps its row in the set and the job on the server; a
// stop removes the job; a folder with a quote is refused with nothing kept.
TEST_F(AccountsTest, ScheduleDialog)
{
    DMFM.MSDB.close();
    openCronRegistry(DMFM.MSDB);
    TfrmAutoBackUp dlg;
    dlg.Show();
    EXPECT_EQ(dlg.ui()->dbeBackUpDir->text(), kServerFolder + QLatin1Char('/'));
    dlg.ui()->rbWeekly->click();
    EXPECT_TRUE(dlg.ui()->rbDay1->isChecked()) << "switching type starts on Sunday";
    dlg.ui()->rbDay8->setChecked(true);
    dlg.ui()->dtpBackTime->setTime(QTime(23, 15));
    {
        Boxes boxes;
        dlg.btOKClick();
        EXPECT_TRUE(boxes.seen.empty()) << boxes.texts().join('|').toStdString();
    }
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("select BackType, BackNum, used, to_char(BackTime,'HH24MI') from XTBackUp")),
              QStringList{QStringLiteral("8|8|1|2315")});
    EXPECT_FALSE(jobOf(DMFM.MSDB, set).isEmpty());

    TfrmAutoBackUp stop;
    stop.Show();
    EXPECT_TRUE(stop.ui()->rbWeekly->isChecked());
    EXPECT_TRUE(stop.ui()->rbDay8->isChecked());
    stop.ui()->chkStop->click();
    stop.ui()->dbeBackUpDir->setText(QStringLiteral("/tmp/it's"));
    stop.ui()->dbeBackUpDir->link().updateData();
    {
        Boxes boxes;
        stop.btOKClick();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.startsWith(QStringLiteral("设置自动备份失败！原因：")));
    }
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("select PathFile, used from XTBackUp")),
              QStringList{kServerFolder + QStringLiteral("/|1")});
    stop.ui()->dbeBackUpDir->setText(kServerFolder);
    stop.ui()->dbeBackUpDir->link().updateData();
    stop.btOKClick();
    EXPECT_EQ(rowsOf(conn(), QStringLiteral("select used from XTBackUp")), QStringList{QStringLiteral("0")});
    EXPECT_TRUE(jobOf(DMFM.MSDB, set).isEmpty());
}

// The server's scheduler runs the job by itself: scheduled for the next
// minute, it succeeds and leaves its archive. (Slow: waits for the minute.)
TEST_F(AccountsTest, TheSchedulerRunsTheBackup)
{
    qdb::Connection reg;
    openCronRegistry(reg);
    // jobs log in by themselves only as the server's background workers
    // (scripts/setup.sh turns them on; the server must have been restarted since)
    if (reg.scalar(QStringLiteral("select current_setting('cron.use_background_workers')")).toString() != QLatin1String("on"))
        GTEST_SKIP() << "the scheduler does not run jobs as background workers: run scripts/setup.sh";
    const QDateTime start = reg.scalar(QStringLiteral("select localtimestamp")).toDateTime();
    QDateTime at = start.addSecs(60);
    if (at.time().second() > 50) // too close to the minute after that
        at = at.addSecs(60);
    reg.query(QStringLiteral("select P_BackUp(?, ?, ?, 4, 1, 1)"),
              {set, kServerFolder, at.time().toString(QStringLiteral("hhmm00"))});
    const QVariant job = reg.scalar(QStringLiteral("select jobid from cron.job where jobname=?"),
                                    {QString(QStringLiteral("quendo_backup_") + set.toLower())});
    ASSERT_FALSE(job.isNull());
    QString status;
    for (int i = 0; i < 180 && status != QLatin1String("succeeded") && status != QLatin1String("failed"); ++i) {
        QThread::msleep(1000);
        status = reg.scalar(QStringLiteral("select status from cron.job_run_details where jobid=? "
                                           "order by runid desc limit 1"),
                            {job})
                     .toString();
    }
    const QString detail = reg.scalar(QStringLiteral("select return_message from cron.job_run_details where jobid=? "
                                                     "order by runid desc limit 1"),
                                      {job})
                               .toString();
    reg.query(QStringLiteral("select P_BackUp(?, ?, '000000', 4, 1, 0)"), {set, kServerFolder});
    EXPECT_EQ(status, QStringLiteral("succeeded")) << detail.toStdString();
    QStringList archives;
    for (QDirIterator it(kServerFolder, {set.toLower() + QStringLiteral("_*.dat")}, QDir::Files); it.hasNext();)
        archives << it.next();
    EXPECT_EQ(archives.size(), 1);
    for (const QString &a : archives)
        QFile::remove(a);
}
