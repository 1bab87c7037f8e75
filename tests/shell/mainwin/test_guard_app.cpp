// The application object of the program: an error that escapes an event
// handler reaches the main window's guard, and the program goes on. Its own
// main, since the test needs the program's application object.
#include "tests/shell/startup/StartupFixture.h"

#include "shell/mainwin/MainForm.h"
#include "shell/mainwin/Program.h"

#include <QEventLoop>
#include <QPushButton>

using namespace sutest;

namespace {

// Runs the event loop until the posted work has been done.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class GuardAppTest : public StartupTest {};

} // namespace

TEST_F(GuardAppTest, EscapedErrorsReachTheGuardAndTheProgramGoesOn)
{
    openShared(testdb::name());
    ProAndFunc::DBName = testdb::name();
    int terminated = 0;
    TfrmMain::TerminateApplication = [&] { ++terminated; };
    Boxes boxes;
    {
        TfrmMain main;
        main.Show();
        // a handler of a click and one of a timer let their errors escape
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked, [] { throw qdb::DbError(QStringLiteral("保存失败：点击")); });
        QTimer::singleShot(0, [] { DMFM.PADOConnetion1.query(QStringLiteral("select * from no_such_table_zz")); });
        QTimer::singleShot(5, &button, [&] { button.click(); });
        spin(50);
        ASSERT_EQ(boxes.seen.size(), 2u) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(boxes.seen[0].text.contains(QStringLiteral("no_such_table_zz")));
        EXPECT_EQ(boxes.seen[1].text, QStringLiteral("保存失败：点击"));

        // a lost connection escapes: re-opened
        const int pid = DMFM.PADOConnetion1.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
        testdb::conn().query(QStringLiteral("select pg_terminate_backend(?::int, 5000)"), {pid});
        QTimer::singleShot(0, [] { DMFM.PADOConnetion1.query(QStringLiteral("select 1")); });
        spin(50);
        ASSERT_EQ(boxes.seen.size(), 3u);
        EXPECT_TRUE(IsConnectionAlive(DMFM.PADOConnetion1));
        EXPECT_EQ(terminated, 0);
        main.hide();
    }
    TfrmMain::TerminateApplication = nullptr;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareProcess();
    TQuendoApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    try {
        testdb::setUp();
    } catch (const qdb::DbError &e) {
        fprintf(stderr, "test database: %s\n", qPrintable(e.message()));
        return 1;
    }
    const int r = RUN_ALL_TESTS();
    DMFM.PADOConnetion1.close();
    DMFM.MSDB.close();
    testdb::tearDown();
    return r;
}
