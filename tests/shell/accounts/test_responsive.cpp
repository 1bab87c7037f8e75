// Every long job keeps the program answering: while it runs, its progress
// moves and a timer of the test keeps firing.
#include "AccountsFixture.h"

#include "platform/sqlite/LocalDb.h"
#include "shell/accounts/CreateAccount.h"
#include "shell/accounts/Reset.h"
#include "shell/accounts/Upgrade.h"
#include "shell/accounts/YearEnd.h"
#include "shell/startup/Startup.h"
#include "shell/startup/Waiting.h"
#include "ui_TfrmCreateAccount.h"

#include <QTemporaryDir>

using namespace attest;

namespace {

// The furthest any progress window got while the job ran.
struct WindowSampler {
    // Fires only when the job lets the event loop turn, so a job that blocks leaves furthest at 0.
    QTimer timer;
    int furthest = 0;
    WindowSampler()
    {
        // The lambda holds this, so a sampler has to stay where it was built; as a local of the
        // loop it lives exactly as long as its job.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The job makes its window itself and hands out no pointer, so the sampler looks
            // through the top-level windows. The maximum is kept because the window may be gone by
            // the time run() returns.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<TfrmProgressForm *>(w); p && p->isVisible())
                    furthest = std::max(furthest, p->position());
        });
        timer.start(10);
    }
};

} // namespace

TEST_F(AccountsTest, LongJobsKeepTheProgramAnswering)
{
    addBooks(conn());
    // enough lines that emptying them takes a while
    conn().execute(QStringLiteral("insert into CKJHCheckDetail (OrderNo, SerialNo, GoodsNo, Quantity, CKPrice, CKAmount) "
                                  "select 'JH0001', 100 + g, 'G1', 1, 2.5, 2.5 from generate_series(1, 50000) g"));
    // Removes the archive with itself at the end of the test, so it must outlive the restore job
    // that reads it.
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("set.dat"));
    // Taken after the 50000 lines were added, so the restore has the same bulk to bring back.
    ASSERT_TRUE(BackupDatabase(conn(), set, archive));

    int steps = 0;
    // The reset reports here in amounts, added to steps; the second callback has nothing to do in
    // this test.
    const admin::JobProgress progress{[&](int n) { steps += n; }, [] {}};
    const QString made = willMake(QStringLiteral("resp")), carried = willMake(QStringLiteral("respy"));
    struct Job {
        const char *name;
        std::function<void()> run;
        bool ownWindow; // the job shows its own progress window
    };
    // The jobs share the open set and run in this order. The ASSERTs inside the lambdas leave just
    // the lambda, so the checks after run() still take place.
    const Job jobs[] = {
        {"creation", [&] {
             TfrmCreateAccount dlg;
             dlg.setActivePage(TfrmCreateAccount::PageCreate);
             dlg.Show();
             Boxes boxes;
             // Answered No, so that no further dialog about the new set's options waits for input.
             boxes.answer(QStringLiteral("是否设置该帐套参数选项目"), MsgResult::No);
             dlg.ui()->suiedtAccountName->setText(QStringLiteral("响应帐套"));
             dlg.ui()->suiedtDBName->setText(made);
             dlg.ui()->suibtNext->click();
             ASSERT_EQ(dlg.DBName, made);
         }, true},
        {"restore", [&] {
             ASSERT_TRUE(RestoreDatabase(archive, set, QString(), [&](int) { ++steps; }));
         }, false},
        {"upgrade", [&] {
             const QString file = programFile(QStringLiteral("Upgrade.dat"));
             // The package is exported from the set itself, so its tables match the set's and the
             // time goes into the upgrade script.
             admin::ExportUpgradeTables(conn(), file);
             qlocal::LocalDb package;
             package.open(file, qlocal::LocalDb::ReadOnly);
             // A single statement that keeps the server busy for 0.4 seconds and reports nothing
             // meanwhile: the timer has to go on firing while the program waits for it.
             admin::UpgradeInPlace(conn(), package,
                                   {{9.0, QStringLiteral("select pg_sleep(0.4)"), QStringLiteral("select 1")}});
             ++steps;
         }, false},
        {"reset", [&] { admin::ResetAccountSet({true, true, true}, progress); }, false},
        {"carry-forward", [&] {
             Boxes boxes;
             // CarryForward reports through what its caller passes in, so the test opens the
             // window that the sampler then finds.
             admin::ProgressWindow window(nullptr);
             ASSERT_TRUE(admin::CarryForward(nullptr, [&](QWidget *) {
                 return admin::NewSet{QStringLiteral("响应年度"), carried};
             }, window.progress())) << boxes.texts().join('|').toStdString();
             ++steps;
         }, true},
    };
    for (const Job &job : jobs) {
        SCOPED_TRACE(job.name);
        // Counter, sampler and tick counter start anew for each job, so a lively one cannot make
        // up for one that stands still.
        steps = 0;
        WindowSampler sampler;
        TickCounter ticks;
        job.run();
        EXPECT_GE(ticks.ticks, 3);
        // A job with a window is judged by how far the window got; one without by steps. For
        // restore and reset steps counts their reports, while upgrade adds its one step after it
        // has finished.
        if (job.ownWindow)
            EXPECT_GT(sampler.furthest, 10) << "the window moved";
        else
            EXPECT_GT(steps, 0);
    }
}
