// The main window: what it shows, the OA poll, the connection guard, the exit
// question, and changing the operator and the account set.
#include "tests/shell/startup/StartupFixture.h"

#include "frontdesk/mobile/MobileSet.h"
#include "platform/ini/IniFile.h"
#include "ui_TfrmMobileSet.h"
#include "platform/ui/MdiHost.h"
#include "shell/forms/RootMDI.h"
#include "shell/mainwin/MainForm.h"
#include "shell/mainwin/OARec.h"
#include "shell/mainwin/Program.h"
#include "shell/menu/FormRegistry.h"
#include "shell/menu/MainMenu.h"
#include "shell/startup/UseAccount.h"
#include "tests/support/Shots.h"
#include "ui_TfrmUseAccount.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using namespace sutest;

namespace {

// A module window with an edit that has not been saved.
class TfrmDirtyModule : public TfrmRootMDI {
public:
    explicit TfrmDirtyModule(QWidget *owner) : TfrmRootMDI(QStringLiteral("frmDirtyModule"), owner)
    {
        setWindowTitle(QStringLiteral("脏窗口"));
        dts = new qdb::DataSet(&DMFM.PADOConnetion1, this);
        dts->open(QStringLiteral("select UserNo, UserName from JBUser order by UserNo"));
    }
    void touch()
    {
        dts->edit();
        dts->setValue(QStringLiteral("UserName"), QStringLiteral("改过的名字"));
    }
    qdb::DataSet *dts;
};

class MainTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        signInToTestSet();
        terminated = 0;
        TfrmMain::TerminateApplication = [this] { ++terminated; };
        db().execute(QStringLiteral("delete from FZOAInfo"));
        db().execute(QStringLiteral("delete from XTUserLog"));
    }
    void TearDown() override
    {
        if (main)
            main->hide();
        main.reset();
        settle();
        TfrmMain::TerminateApplication = nullptr;
        StartupTest::TearDown();
    }
    static qdb::Connection &db() { return testdb::conn(); }
    void showMain()
    {
        main = std::make_unique<TfrmMain>();
        main->Show();
        settleUntilDeskIsOpen();
    }
    int logCount(const QString &text)
    {
        return db().scalar(QStringLiteral("select count(*) from XTUserLog where ActionContent=?"), {text}).toInt();
    }
    QList<TfrmOARec *> popups() const { return main->findChildren<TfrmOARec *>(); }

    std::unique_ptr<TfrmMain> main;
    int terminated = 0;
};

} // namespace

TEST_F(MainTest, ShowsTheSetTheOperatorAndTheNavigationWindow)
{
    Boxes boxes;
    main = std::make_unique<TfrmMain>();
    main->Show();
    // the status bar has the height its texts need when the window is shown,
    // not one layout later (the whole window laid out again, one row lower)
    const int statusBar = main->suiStatusBar1->height();
    settleUntilDeskIsOpen();
    EXPECT_EQ(main->suiStatusBar1->height(), statusBar);
    EXPECT_EQ(main->windowTitle().left(TfrmMain::ProductTitle().size()), TfrmMain::ProductTitle());
    // the local server, which the settings leave unnamed, by the address in use
    const QString server = testdb::server().server;
    EXPECT_EQ(main->panelText(0), QStringLiteral("服务器名：") +
                                      (server.isEmpty() || server == QLatin1String(".")
                                           ? QStringLiteral("本机 127.0.0.1:%1").arg(testdb::params().port)
                                           : server));
    EXPECT_EQ(main->panelText(1), QStringLiteral("帐套名：测试帐套"));
    EXPECT_EQ(main->panelText(2), QStringLiteral("当前用户：系统管理员"));
    // the template's data version, the highest of its upgrades
    EXPECT_EQ(main->panelText(3),
              QStringLiteral("版本： V") +
                  testdb::conn().query(QStringLiteral("select max(CurrVersion) from XTUpgrade")).value(0, 0).toString());
    // the navigation window and the simple desktop are the start windows
    EXPECT_NE(FindOpenForm(QStringLiteral("frmGuidForm")), nullptr);
    EXPECT_NE(FindOpenForm(QStringLiteral("frmMainDock")), nullptr);
    EXPECT_EQ(main->MDIArea->subWindowList().size(), 2);
    // menu, module area and status bar are parts of the one window
    EXPECT_FALSE(main->suiMDIForm1->isWindow());
    EXPECT_TRUE(main->MDIArea->isVisible());
    EXPECT_TRUE(main->suiStatusBar1->isVisible());
    EXPECT_TRUE(main->suiMainMenu1->menuBar()->isVisible());
    EXPECT_FALSE(main->Timer1->isActive()); // the set uses no OA
    // the frame's own commands are bound in the menu
    for (const char *item : {"NXTChangeUeser", "NXTChangeAccount", "N45", "N88"})
        EXPECT_TRUE(main->suiMainMenu1->item(QLatin1String(item))->isEnabled()) << item;
    EXPECT_TRUE(boxes.seen.empty());
}

// A step of the set's opening that the main window does not wait for runs
// once, after the window is on screen and before the simple desktop opens;
// run without deferring (the tests, a tool) it runs with the others.
TEST_F(MainTest, OpeningStepsLeftToTheMainWindowRunOnceItIsShown)
{
    static int ran = 0;
    static bool shownWhenRun = false, deskWhenRun = true;
    static const bool added = (AddAccountOpenStep(
                                   [] {
                                       ++ran;
                                       shownWhenRun = frmMain && frmMain->isVisible();
                                       deskWhenRun = FindOpenForm(QStringLiteral("frmMainDock")) != nullptr;
                                   },
                                   AccountOpenStepTime::AfterMainWindow),
                               true);
    ASSERT_TRUE(added);
    ran = 0;
    RunAccountOpenSteps(true); // as the start-up does
    EXPECT_EQ(ran, 0);
    showMain();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(shownWhenRun);
    EXPECT_FALSE(deskWhenRun);
    RunDeferredAccountOpenSteps(); // once
    EXPECT_EQ(ran, 1);
    RunAccountOpenSteps();
    EXPECT_EQ(ran, 2);
}

TEST_F(MainTest, MainShowFlagDecidesTheTabs)
{
    showMain();
    const struct {
        const char *value; // null: no key
        bool tabbed;
    } cases[] = {{nullptr, true}, {"True", true}, {"true", false}, {"False", false}, {"", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        IniFile f(ini);
        if (c.value)
            f.writeString(QStringLiteral("MainForm"), QStringLiteral("MainShowFlag"), QLatin1String(c.value));
        else
            f.deleteKey(QStringLiteral("MainForm"), QStringLiteral("MainShowFlag"));
        main->IniForm();
        EXPECT_EQ(main->isTabbed(), c.tabbed);
        EXPECT_EQ(!main->btnSplit->isHidden(), c.tabbed);
    }
    // "拆分窗体" frees the windows and closes the navigation window; "组合窗体"
    // brings the tabs back
    main->IniForm();
    main->SplitClick();
    settle();
    EXPECT_FALSE(main->isTabbed());
    EXPECT_EQ(FindOpenForm(QStringLiteral("frmGuidForm")), nullptr);
    main->suiMainMenu1->click(QStringLiteral("N88"));
    EXPECT_TRUE(main->isTabbed());
}

// "拆分窗体" sits at the right end of the tab row; the tabs, their close
// boxes and scroll arrows stay left of it however many windows are open, at
// either screen width.
TEST_F(MainTest, TheTabsStopLeftOfTheSplitButton)
{
    showMain();
    for (int i = 0; i < 14; ++i) {
        auto *w = new QWidget;
        w->setWindowTitle(QStringLiteral("窗口%1").arg(i));
        main->MDIArea->addForm(w);
    }
    for (const QSize size : {QSize(1024, 768), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        main->setWindowState(Qt::WindowNoState);
        main->resize(size);
        settle();
        QTabBar *tabs = main->MDIArea->tabBar();
        ASSERT_NE(tabs, nullptr);
        const QRect split = main->btnSplit->geometry();
        EXPECT_LT(tabs->geometry().right(), split.left());
        EXPECT_GE(tabs->geometry().bottom(), split.top()) << "on the tab row";
        // the current (last) tab is scrolled into view with its close box
        const int last = tabs->count() - 1;
        tabs->setCurrentIndex(last);
        settle();
        QWidget *close = tabs->tabButton(last, QTabBar::RightSide) ? tabs->tabButton(last, QTabBar::RightSide)
                                                                   : tabs->tabButton(last, QTabBar::LeftSide);
        ASSERT_NE(close, nullptr);
        EXPECT_LT(close->mapTo(main->MDIArea, QPoint(close->width(), 0)).x(), split.left());
    }
    testshot::save(main.get(), QStringLiteral("main-tabs.png"));
}

// Three unread messages give three pop-ups in one tick, each marked read;
// the next tick gives none. Messages of others and read ones are left alone.
TEST_F(MainTest, TheOAPollShowsEachUnreadMessageOnce)
{
    ProAndFunc::USeOA = true;
    db().execute(QStringLiteral("insert into JBUser(UserNo,UserCode,UserName,Password) values('201','ls','李四','') "
                                "on conflict do nothing"));
    db().execute(QStringLiteral(
        "insert into FZOAInfo(SendOperaterID,ReceiveOperaterID,SendTime,SendSubject,SendMsg,Flag) values"
        " ('201','001','2024-03-01 08:30:05','周会','九点开会',0),"
        " ('201','001','2024-03-01 08:31:00','','第二条',null),"
        " ('201','001','2024-03-01 08:32:00','报价','第三条',0),"
        " ('001','201','2024-03-01 08:33:00','给李四','别人的',0),"
        " ('201','001','2024-02-01 08:00:00','旧','已读过的',1)"));
    Boxes boxes;
    showMain();
    EXPECT_TRUE(main->Timer1->isActive());
    EXPECT_EQ(main->Timer1->interval(), 1000);

    main->Timer1Timer();
    QList<TfrmOARec *> shown = popups();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0]->lblSubject->text(), QStringLiteral("周会"));
    EXPECT_EQ(shown[0]->SendOperator->text(), QStringLiteral("李四"));
    EXPECT_EQ(shown[0]->lblSendTime->text(), QStringLiteral("2024-03-01 08:30:05"));
    EXPECT_EQ(shown[0]->ReceiveMsg->toPlainText(), QStringLiteral("九点开会"));
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FZOAInfo where ReceiveOperaterID='001' and Flag=1 "
                                         "and ReceiveTime is not null"))
                  .toInt(),
              3);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FZOAInfo where ReceiveOperaterID='201' and coalesce(Flag,0)=0"))
                  .toInt(),
              1);
    main->Timer1Timer();
    EXPECT_EQ(popups().size(), 3);

    // each pop-up slides up 60 pixels a tick and rests at the first top not
    // below 525
    TfrmOARec *p = shown[0];
    const int start = p->y();
    EXPECT_TRUE(p->Timer1->isActive());
    int ticks = 0;
    while (p->Timer1->isActive() && ticks < 100) {
        p->Timer1Timer();
        ++ticks;
    }
    EXPECT_LE(p->y(), TfrmOARec::RestTop);
    EXPECT_GT(p->y(), TfrmOARec::RestTop - TfrmOARec::Step);
    EXPECT_EQ((start - p->y()) % TfrmOARec::Step, 0);
    EXPECT_TRUE(boxes.seen.empty());
}

// A tick that comes while an action of the operator holds a transaction on the
// shared connection (a box it shows runs the event loop) waits for the next
// one: a message marked read inside that transaction would come again when it
// is rolled back, and a failing poll would spoil it.
TEST_F(MainTest, TheOAPollKeepsOutOfAnotherActionsTransaction)
{
    ProAndFunc::USeOA = true;
    showMain();
    // the message comes after the window's own ticks while it opened (a slow
    // opening passes the poll's second)
    db().execute(QStringLiteral("insert into FZOAInfo(SendOperaterID,ReceiveOperaterID,SendTime,SendMsg,Flag) "
                                "values('001','001','2024-03-01 08:30:05','一条',0)"));
    qdb::Connection &shared = DMFM.PADOConnetion1;
    shared.begin();
    main->Timer1Timer();
    EXPECT_TRUE(popups().isEmpty());
    EXPECT_TRUE(main->Timer1->isActive());
    shared.rollback();
    main->Timer1Timer();
    main->Timer1Timer();
    EXPECT_EQ(popups().size(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from FZOAInfo where Flag=1")).toInt(), 1);
}

TEST_F(MainTest, AnErrorStopsTheOAPollForGood)
{
    ProAndFunc::USeOA = true;
    showMain();
    db().execute(QStringLiteral("alter table FZOAInfo rename to FZOAInfo_away"));
    main->Timer1Timer();
    db().execute(QStringLiteral("alter table FZOAInfo_away rename to FZOAInfo"));
    EXPECT_FALSE(main->Timer1->isActive());
    EXPECT_TRUE(popups().isEmpty());
}

// A terminated backend: the guard reports the error and re-opens the
// connection on the account set; it stays in force for the next error; when
// the re-open fails the program ends after its message.
TEST_F(MainTest, TheConnectionGuard)
{
    showMain();
    qdb::Connection &conn = DMFM.PADOConnetion1;
    const auto escape = [&](const QString &sql) {
        try {
            conn.query(sql);
        } catch (const qdb::DbError &e) {
            HandleEscapedError(e.message()); // what the application does with an escaped error
            return;
        }
        ADD_FAILURE() << "no error";
    };
    const int pid = conn.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
    db().query(QStringLiteral("select pg_terminate_backend(?::int, 5000)"), {pid});
    {
        Boxes boxes;
        escape(QStringLiteral("select 1"));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.contains(QStringLiteral("重新连接")));
        EXPECT_TRUE(IsConnectionAlive(conn));
        EXPECT_EQ(conn.database(), testdb::name());
        EXPECT_NE(conn.scalar(QStringLiteral("select pg_backend_pid()")).toInt(), pid);
        EXPECT_EQ(conn.params().connectTimeout, 15);
    }
    {   // an error that is no connection loss: told, and the connection stays
        const int now = conn.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
        Boxes boxes;
        escape(QStringLiteral("select * from no_such_table_zz"));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.contains(QStringLiteral("no_such_table_zz")));
        EXPECT_EQ(conn.scalar(QStringLiteral("select pg_backend_pid()")).toInt(), now);
    }
    {   // the set cannot be re-opened
        ProAndFunc::DBName = testdb::name() + QStringLiteral("_gone");
        db().query(QStringLiteral("select pg_terminate_backend(?::int, 5000)"),
                   {conn.scalar(QStringLiteral("select pg_backend_pid()"))});
        Boxes boxes;
        escape(QStringLiteral("select 1"));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, QStringLiteral("无法连接到服务器！ 系统将退出。"));
        EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(terminated, 1);
        EXPECT_EQ(logCount(QStringLiteral("退出系统")), 0);
    }
}

TEST_F(MainTest, TheExitQuestion)
{
    ProAndFunc::USeOA = true;
    showMain();
    {
        Boxes boxes;
        boxes.answer(QStringLiteral("确实要退出系统吗？"), MsgResult::No);
        main->suiMainMenu1->click(QStringLiteral("N45"));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("提示"));
        EXPECT_TRUE(main->isVisible());
        EXPECT_FALSE(main->Timer1->isActive()); // no further pop-ups in this run
        EXPECT_EQ(logCount(QStringLiteral("退出系统")), 0);
    }
    Boxes boxes;
    main->Close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(logCount(QStringLiteral("退出系统")), 1);
}

TEST_F(MainTest, ChangingTheOperator)
{
    db().execute(QStringLiteral("insert into JBUser(UserNo,UserCode,UserName,Password) values('202','zs','张三','abc') "
                                "on conflict do nothing"));
    showMain();
    Boxes boxes;
    {
        Driver d(QStringLiteral("frmUseAccount"), [](TfrmRoot &f) {
            static_cast<TfrmUseAccount &>(f).ui()->suiLgCancel->click();
        });
        main->suiMainMenu1->click(QStringLiteral("NXTChangeUeser"));
        EXPECT_EQ(main->panelText(2), QStringLiteral("当前用户：系统管理员"));
    }
    Driver d(QStringLiteral("frmUseAccount"), [](TfrmRoot &f) {
        auto &w = static_cast<TfrmUseAccount &>(f);
        EXPECT_EQ(w.activePage(), int(TfrmUseAccount::PageLogin));
        w.ui()->suicmbName->setCurrentText(QStringLiteral("张三"));
        w.ui()->suidbPassWord->setText(QStringLiteral("abc"));
        w.ui()->suibtLogin->click();
    });
    main->suiMainMenu1->click(QStringLiteral("NXTChangeUeser"));
    EXPECT_EQ(main->panelText(2), QStringLiteral("当前用户：张三"));
    EXPECT_EQ(ProAndFunc::UserNo, QStringLiteral("202"));
}

// From the login page the wizard leads back to the account page: another set
// chosen there is a change of set like any other.
TEST_F(MainTest, ChangingTheOperatorCanChangeTheSet)
{
    const QString other = testdb::createDatabase(QStringLiteral("c"));
    registerSet(2, QStringLiteral("丙帐套"), other);
    showMain();
    Boxes boxes;
    Driver d(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
        auto &w = static_cast<TfrmUseAccount &>(f);
        w.ui()->suiLgLast->click();
        ASSERT_TRUE(w.dtsAccount->locate(QStringLiteral("DBName"), other));
        w.ui()->suibtNext->click();
        w.ui()->suicmbName->setCurrentText(QStringLiteral("系统管理员"));
        w.ui()->suibtLogin->click();
    });
    main->suiMainMenu1->click(QStringLiteral("NXTChangeUeser"));
    settle();
    EXPECT_EQ(DMFM.PADOConnetion1.database(), other);
    EXPECT_EQ(main->panelText(1), QStringLiteral("帐套名：丙帐套"));
    EXPECT_NE(FindOpenForm(QStringLiteral("frmGuidForm")), nullptr);
}

// Back to the connection page and on: the open set stays, on its connection.
TEST_F(MainTest, LeavingTheWizardAfterTheConnectionPageKeepsTheSet)
{
    showMain();
    Boxes boxes;
    const ServerConfig &s = testdb::server();
    Driver d(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
        auto &w = static_cast<TfrmUseAccount &>(f);
        w.ui()->suibtLast->click();
        w.ui()->suiSerName->setText(s.server);
        w.ui()->suiSaName->setText(s.login);
        w.ui()->suiSAPasssword->setText(s.password);
        w.ui()->suiButton5->click();
        EXPECT_EQ(w.activePage(), int(TfrmUseAccount::PageSelectAccount));
        w.ui()->suibtCancel->click();
    });
    main->suiMainMenu1->click(QStringLiteral("NXTChangeAccount"));
    settle();
    ASSERT_EQ(d.runs(), 1) << "the wizard opened and was left";
    EXPECT_TRUE(boxes.seen.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(DMFM.PADOConnetion1.database(), testdb::name());
    EXPECT_EQ(ProAndFunc::UserName, QStringLiteral("系统管理员"));
    EXPECT_NE(FindOpenForm(QStringLiteral("frmGuidForm")), nullptr);
    EXPECT_EQ(terminated, 0);
}

// Changing the set with a module window open: its unsaved edit is named in a
// question; No changes nothing; Yes closes the windows of the old set before
// the connection moves; a login cancelled then leaves no operator in force and
// ends the program; a completed one shows the new set.
TEST_F(MainTest, ChangingTheAccountSetWithAModuleWindowOpen)
{
    const QString other = testdb::createDatabase(QStringLiteral("b"));
    registerSet(2, QStringLiteral("乙帐套"), other);
    showMain();
    auto *module = new TfrmDirtyModule(main.get());
    module->Show();
    module->touch();
    QPointer<TfrmDirtyModule> watch(module);
    ASSERT_EQ(main->MDIArea->subWindowList().size(), 3);

    const auto chooseOther = [&](TfrmRoot &f) {
        auto &w = static_cast<TfrmUseAccount &>(f);
        ASSERT_TRUE(w.dtsAccount->locate(QStringLiteral("DBName"), other));
        w.ui()->suibtNext->click();
    };
    {   // No: nothing closes, nothing moves
        Boxes boxes;
        boxes.answer(QStringLiteral("未保存的修改"), MsgResult::No);
        Driver d(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
            chooseOther(f);
            auto &w = static_cast<TfrmUseAccount &>(f);
            EXPECT_EQ(w.activePage(), int(TfrmUseAccount::PageSelectAccount));
            w.ui()->suibtCancel->click();
        });
        main->suiMainMenu1->click(QStringLiteral("NXTChangeAccount"));
        settle();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.contains(QStringLiteral("脏窗口")));
        EXPECT_TRUE(watch);
        EXPECT_EQ(main->MDIArea->subWindowList().size(), 3);
        EXPECT_EQ(DMFM.PADOConnetion1.database(), testdb::name());
        EXPECT_EQ(ProAndFunc::UserName, QStringLiteral("系统管理员"));
    }
    {   // Yes, then the login on the new set is cancelled
        Boxes boxes;
        bool closedBeforeMove = false;
        Driver d(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
            auto &w = static_cast<TfrmUseAccount &>(f);
            w.BeforeConnect = [&, inner = w.BeforeConnect] {
                const bool ok = inner();
                closedBeforeMove = ok && DMFM.PADOConnetion1.database() == testdb::name() && !watch;
                return ok;
            };
            chooseOther(f);
            EXPECT_EQ(w.activePage(), int(TfrmUseAccount::PageLogin));
            w.ui()->suiLgCancel->click();
        });
        main->suiMainMenu1->click(QStringLiteral("NXTChangeAccount"));
        settle();
        EXPECT_TRUE(closedBeforeMove);
        EXPECT_FALSE(watch);
        // the edit was given up, never written into either set
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from JBUser where UserName='改过的名字'")).toInt(), 0);
        EXPECT_TRUE(ProAndFunc::UserNo.isEmpty());
        EXPECT_TRUE(ProAndFunc::UserName.isEmpty());
        EXPECT_TRUE(ProAndFunc::ClientRightFilter.isEmpty());
        EXPECT_EQ(terminated, 1);
        EXPECT_TRUE(boxes.saw(QStringLiteral("系统将退出")));
        EXPECT_TRUE(main->isEnding());
    }
    // a completed change: the new set, its operator, the start windows again
    main.reset();
    terminated = 0;
    settle();
    openShared(testdb::name());
    ProAndFunc::DBName = testdb::name();
    ProAndFunc::AccountName = QStringLiteral("测试帐套");
    ProAndFunc::UserName = QStringLiteral("系统管理员");
    showMain();
    Boxes boxes;
    Driver d(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
        chooseOther(f);
        auto &w = static_cast<TfrmUseAccount &>(f);
        w.ui()->suicmbName->setCurrentText(QStringLiteral("系统管理员"));
        w.ui()->suibtLogin->click();
    });
    main->suiMainMenu1->click(QStringLiteral("NXTChangeAccount"));
    settleUntilDeskIsOpen();
    EXPECT_TRUE(boxes.seen.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(DMFM.PADOConnetion1.database(), other);
    EXPECT_EQ(main->panelText(1), QStringLiteral("帐套名：乙帐套"));
    EXPECT_EQ(main->panelText(2), QStringLiteral("当前用户：系统管理员"));
    EXPECT_NE(FindOpenForm(QStringLiteral("frmGuidForm")), nullptr);
    EXPECT_NE(FindOpenForm(QStringLiteral("frmMainDock")), nullptr);
    EXPECT_EQ(main->MDIArea->subWindowList().size(), 2);
    EXPECT_EQ(terminated, 0);
}

// The set changed to goes through the upgrade step as at the start: upgraded
// now (or its upgrade failed), the program ends with the step's message.
TEST_F(MainTest, AChangedSetIsUpgradedAsAtTheStart)
{
    const QString other = testdb::createDatabase(QStringLiteral("c"));
    registerSet(2, QStringLiteral("丙帐套"), other);
    showMain();
    const auto hook = Startup().updateOldAccount;
    const auto restore = qScopeGuard([&] { Startup().updateOldAccount = hook; });
    int steps = 0;
    Startup().updateOldAccount = [&] {
        ++steps;
        return 2;
    };
    Boxes boxes;
    Driver d(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
        auto &w = static_cast<TfrmUseAccount &>(f);
        ASSERT_TRUE(w.dtsAccount->locate(QStringLiteral("DBName"), other));
        w.ui()->suibtNext->click();
        w.ui()->suicmbName->setCurrentText(QStringLiteral("系统管理员"));
        w.ui()->suibtLogin->click();
    });
    main->suiMainMenu1->click(QStringLiteral("NXTChangeAccount"));
    settle();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("系统升级完毕,系统将退出，请重新登陆！")});
    EXPECT_EQ(terminated, 1);
}

// The mobile client's settings (one hidden instance exists from the start).
TEST_F(MainTest, MobileSettingsAreSavedInOneRow)
{
    Boxes boxes;
    TfrmMobileSet dlg;
    dlg.Show();
    EXPECT_EQ(dlg.ui()->edtRptLines->text(), QStringLiteral("20"));
    dlg.ui()->edtRptLines->selectAll();
    QTest::keyClicks(dlg.ui()->edtRptLines, QStringLiteral("35")); // typed, not yet left
    dlg.ui()->cmbChartBar->setCurrentIndex(1);
    ASSERT_TRUE(dlg.suibtSaveClick()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    const qdb::Result r = db().query(QStringLiteral("select RptLines, ChartBar, ChartMonth from MB_SysSet"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toInt(), 35);
    EXPECT_EQ(r.value(0, 1).toInt(), 1);
    EXPECT_EQ(r.value(0, 2).toInt(), 0);
    EXPECT_FALSE(dlg.isVisible());
}
