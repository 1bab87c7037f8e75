// The waiting windows: the progress bar's own creep and the step message, and
// that they really move while an external tool runs.
#include "StartupFixture.h"

#include "platform/ui/WindowMessages.h"
#include "shell/admin/PgTools.h"
#include "shell/startup/Waiting.h"

#include <QLabel>
#include <QProgressBar>

using namespace sutest;

TEST(ProgressForm, CreepsToTheMaximumAndStepsNeverPassIt)
{
    TfrmProgressForm p;
    p.Show();
    EXPECT_EQ(p.position(), 10);
    EXPECT_EQ(p.Timer1->interval(), 100);
    EXPECT_EQ(p.suiProgressBar1->maximum(), 100);
    for (int i = 0; i < 89; ++i)
        p.Timer1Timer();
    EXPECT_EQ(p.position(), 99);
    p.Timer1Timer();
    p.Timer1Timer();
    EXPECT_EQ(p.position(), 100); // and stays

    TfrmProgressForm q;
    q.intProgressMax = 50;
    q.Show();
    qui::SendMessage(&q, qui::WM_STEPPROGRESS, 20);
    EXPECT_EQ(q.position(), 30);
    qui::SendMessage(&q, qui::WM_STEPPROGRESS, 500);
    EXPECT_EQ(q.position(), 50);
    q.Close();
    EXPECT_FALSE(q.Timer1->isActive());
}

// A tool that runs for a while keeps the events flowing: the bar creeps and
// the animation of a busy notice loops meanwhile.
TEST(ProgressForm, MovesWhileAToolRuns)
{
    TfrmProgressForm p;
    p.Show();
    TfrmShowMessage notice;
    notice.Animate1->setActive(true);
    notice.showNow();
    QString error;
    ASSERT_TRUE(RunPgTool(QStringLiteral("psql"),
                          {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-c"),
                           QStringLiteral("select pg_sleep(0.8)"), QStringLiteral("-d"), testdb::name()},
                          testdb::params(), [&](int ms) { notice.setElapsed(ms); }, &error))
        << error.toStdString();
    EXPECT_GE(p.position(), 14);
    EXPECT_GE(notice.Animate1->framesShown(), 5);
}

TEST(Splash, ShowsItsTextAndKeepsTheClock)
{
    TfrmSplash s;
    s.Show();
    EXPECT_EQ(s.lblMsg->text(), QStringLiteral("正在与服务器建立连接，请稍候..................."));
    EXPECT_TRUE(s.Timer1->isActive());
    EXPECT_EQ(s.Timer1->interval(), 1000);
    s.Timer1Timer();
    EXPECT_TRUE(s.lblTime->text().startsWith(QStringLiteral("当前时间：")));
    EXPECT_TRUE(s.Timer1->isActive());
    EXPECT_TRUE(s.lblTime->isHidden());
}
