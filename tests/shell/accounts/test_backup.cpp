// Backup and restore through their dialogs, and the scheduled backup on the
// server.
#include "AccountsFixture.h"

#include "shell/accounts/Backup.h"
#include "ui_TfrmAutoBackUp.h"

#include <QDateTime>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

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

// A bad archive, a declined end of another session, the path rule: the set
// stays exactly as it was.
TEST_F(AccountsTest, RestoreRefusalsChangeNothing)
{
    addBooks(conn());
    TfrmDataBaseRestore restore;
    restore.Show();
    const auto before = tableFingerprints(conn());
    QTemporaryDir dir;
    QFile tova(programFile(QStringLiteral("Data/Tova.dat")));
    ASSERT_TRUE(tova.open(QIODevice::ReadOnly));
    const QString truncated = dir.filePath(QStringLiteral("cut.dat"));
    {
        QFile out(truncated);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(tova.readAll().left(int(tova.size() / 2)));
    }
    const QStringList bad = run(restore, truncated, [&] { restore.btStartClick(); });
    EXPECT_TRUE(bad.last() == QStringLiteral("恢复数据失败！，可能有人正在使用该帐套")) << bad.join('|').toStdString();

    qdb::Connection other; // another workstation in the set
    open(other, set);
    Boxes boxes;
    boxes.answer(QStringLiteral("有其他用户正在使用该帐套"), MsgResult::No);
    restore.dbeRestoreDir->setText(programFile(QStringLiteral("Data/Tova.dat")));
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
// names and folders that could reach the shell as anything but a word are
// refused.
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
    EXPECT_EQ(schedule(set.toUpper(), kServerFolder, QStringLiteral("013000"), 4, 0, 1), QStringLiteral("30 17 * * *"));
    EXPECT_EQ(jobOf(reg, set),
              QStringLiteral("30 17 * * * select P_RunBackUp('%1', '%2')").arg(set.toLower(), kServerFolder));
    EXPECT_EQ(schedule(set, kServerFolder, QStringLiteral("013000"), 4, 0, 0), QString());
    EXPECT_TRUE(jobOf(reg, set).isEmpty());

    const QString hostileNames[] = {QStringLiteral("a;b"), QStringLiteral("x'y"), QStringLiteral("$(reboot)"),
                                    QStringLiteral("zelu 3"), QStringLiteral("帐套"), QStringLiteral("a`id`")};
    for (const QString &db : hostileNames) {
        SCOPED_TRACE(db.toStdString());
        EXPECT_THROW(schedule(db, kServerFolder, QStringLiteral("010000"), 4, 0, 1), qdb::DbError);
    }
    const QString hostileFolders[] = {QStringLiteral("/tmp/x'y"), QStringLiteral("/tmp/a b"),
                                      QStringLiteral("/tmp/a;rm -rf ~"), QStringLiteral("relative/path"),
                                      QStringLiteral("/tmp/$(id)"), QStringLiteral("/tmp/\"q\"")};
    for (const QString &folder : hostileFolders) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_THROW(schedule(set, folder, QStringLiteral("010000"), 4, 0, 1), qdb::DbError);
        EXPECT_THROW(reg.query(QStringLiteral("select P_RunBackUp(?, ?)"), {set, folder}), qdb::DbError);
    }
    EXPECT_TRUE(jobOf(reg, set).isEmpty());
}

// The job's command writes an archive on the server that restores the set.
TEST_F(AccountsTest, TheJobsCommandWritesARestorableArchive)
{
    addBooks(conn());
    const auto before = tableFingerprints(conn());
    qdb::Connection reg;
    openCronRegistry(reg);
    const QString archive = reg.scalar(QStringLiteral("select P_RunBackUp(?, ?)"), {set, kServerFolder}).toString();
    ASSERT_TRUE(QFileInfo(archive).isFile()) << archive.toStdString();
    EXPECT_TRUE(QFileInfo(archive).fileName().startsWith(set.toLower() + QLatin1Char('_')));
    EXPECT_FALSE(QFile::exists(archive + QStringLiteral(".part")));
    const QString copy = willMake(QStringLiteral("fromjob"));
    ASSERT_TRUE(RestoreDatabase(archive, copy, QString()));
    qdb::Connection c;
    open(c, copy);
    EXPECT_EQ(changedTables(tableFingerprints(c), before), QStringList());
    QFile::remove(archive);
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
