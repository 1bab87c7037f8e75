// The start-up sequence: from an empty server to the main window, the
// registry and the default account set, the connection page after a failed
// connection, and the endings of the data upgrade.
#include "StartupFixture.h"

#include "platform/ini/IniFile.h"
#include "shell/accounts/CreateAccount.h"
#include "shell/admin/Hosted.h"
#include "tests/support/Hosted.h"
#include "shell/core/Password.h"
#include "shell/mainwin/MainForm.h"
#include "shell/mainwin/Program.h"
#include "shell/menu/FormRegistry.h"
#include "shell/menu/MainMenu.h"
#include "shell/startup/OpertorLogin.h"
#include "shell/startup/UseAccount.h"
#include "shell/startup/Waiting.h"
#include "ui_TfrmCreateAccount.h"
#include "ui_TfrmOpertorLogin.h"
#include "ui_TfrmUseAccount.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

using namespace sutest;

namespace {

// Logs in on the login page of the wizard as the set's administrator.
void loginAsAdmin(TfrmUseAccount &w)
{
    ASSERT_EQ(w.activePage(), TfrmUseAccount::PageLogin);
    w.ui()->suicmbName->setCurrentText(QStringLiteral("系统管理员"));
    w.ui()->suidbPassWord->setText(QString());
    w.ui()->suibtLogin->click();
}

// On the account page: the row of that database, then "下一步" and the login.
void chooseAndLogin(TfrmRoot &form, const QString &db)
{
    auto &w = static_cast<TfrmUseAccount &>(form);
    ASSERT_EQ(w.activePage(), TfrmUseAccount::PageSelectAccount);
    ASSERT_TRUE(w.dtsAccount->locate(QStringLiteral("DBName"), db));
    w.ui()->suibtNext->click();
    loginAsAdmin(w);
}

// The client sessions open on a database, by their server process ids.
QVariantList sessions(const QString &db)
{
    const qdb::Result r = testdb::conn().query(
        QStringLiteral("select pid from pg_stat_activity where datname=? and backend_type='client backend' order by pid"),
        {db.toLower()});
    QVariantList pids;
    for (int i = 0; i < r.rowCount(); ++i)
        pids << r.value(i, 0);
    return pids;
}

} // namespace

TEST_F(StartupTest, EmptyServerReachesTheMainWindowOnTheDefaultSet)
{
    dropDatabase(registryName()); // nothing on the server: no registry, no set
    Boxes boxes;
    // samples the busy notice while the template is restored
    int noticeFrames = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *n = qobject_cast<TfrmShowMessage *>(w); n && n->isVisible())
                noticeFrames = std::max(noticeFrames, n->Animate1->framesShown());
    });
    sampler.start(20);
    QStringList listed;
    Driver wizard(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
        auto &w = static_cast<TfrmUseAccount &>(f);
        for (w.dtsAccount->first(); !w.dtsAccount->eof(); w.dtsAccount->next())
            listed << w.dtsAccount->value(QStringLiteral("AccountName")).toString();
        chooseAndLogin(f, defaultDbName());
    });

    ProgramForms forms;
    ASSERT_TRUE(StartProgram(forms)) << boxes.texts().join(QLatin1Char('|')).toStdString();
    settle();

    EXPECT_TRUE(boxes.seen.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(listed, QStringList{defaultAccountName()});
    // the default set: restored, registered with the next number, opened
    const qdb::Result reg = DMFM.MSDB.query(
        QStringLiteral("select AccountNo, AccountName, VersionFlag, PosFlag, UseOA from AccountInfo where DBName=?"),
        {defaultDbName()});
    ASSERT_EQ(reg.rowCount(), 1);
    EXPECT_EQ(reg.value(0, 0).toInt(), 1);
    EXPECT_TRUE(reg.value(0, 1).toString().endsWith(QStringLiteral("(默认帐套)")));
    EXPECT_EQ(reg.value(0, 2).toInt(), kVersionFlag);
    EXPECT_EQ(reg.value(0, 3).toInt() + reg.value(0, 4).toInt(), 0);
    EXPECT_EQ(DMFM.PADOConnetion1.database(), defaultDbName().toLower());
    EXPECT_EQ(ProAndFunc::UserName, QStringLiteral("系统管理员"));
    EXPECT_GT(noticeFrames, 2) << "the busy notice stood still during the restore";
    // the main window on the set, with the navigation window as its first tab
    TfrmMain &main = *forms.frmMain;
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.panelText(1), QStringLiteral("帐套名：") + defaultAccountName());
    EXPECT_EQ(main.panelText(2), QStringLiteral("当前用户：系统管理员"));
    ASSERT_TRUE(FormRegistry::global().contains(QStringLiteral("frmGuidForm")));
    EXPECT_NE(FindOpenForm(QStringLiteral("frmGuidForm")), nullptr);
    // the login is logged on the set
    EXPECT_EQ(DMFM.PADOConnetion1.scalar(QStringLiteral("select count(*) from XTUserLog where ActionContent='登陆系统'"))
                  .toInt(),
              1);
    main.Close(); // the exit question is answered Yes
    settle();
}

// The start-up keeps one session on the registry while the account page is
// up (the shared connection makes none there), and the session it opens ahead
// to the first set never stands in the way of deleting that set.
TEST_F(StartupTest, OneRegistrySessionAndTheFirstSetDeletable)
{
    const QString first = registerFirstAndTestSets();
    Boxes boxes;
    int registrySessions = -1;
    Driver wizard(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
        auto &w = static_cast<TfrmUseAccount &>(f);
        // a session closed just before may take a moment to leave the list
        for (int wait = 0; wait < 100 && registrySessions != 1; ++wait, QThread::msleep(10))
            registrySessions = testdb::conn()
                                   .scalar(QStringLiteral("select count(*) from pg_stat_activity where datname=?"),
                                           {registryName().toLower()})
                                   .toInt();
        ASSERT_TRUE(w.dtsAccount->locate(QStringLiteral("AccountNo"), 1));
        Driver confirm(QStringLiteral("frmOpertorLogin"), [](TfrmRoot &c) {
            static_cast<TfrmOpertorLogin &>(c).ui()->suibtLogin->click(); // the administrator, no password
        });
        w.ui()->suibtDeleteAccount->click();
        EXPECT_FALSE(databaseExists(first)) << boxes.texts().join(QLatin1Char('|')).toStdString();
        chooseAndLogin(f, testdb::name());
    });
    TfrmMain main;
    ASSERT_TRUE(main.IniMain()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(registrySessions, 1);
    EXPECT_FALSE(boxes.saw(QStringLiteral("删除帐套失败")));
    EXPECT_EQ(DMFM.PADOConnetion1.database(), testdb::name());
}

// The menu and the navigation window are made while the server answers the
// set's opening steps: a refused password keeps the login page with its
// message and makes nothing; after the login the window made ahead stays
// hidden until the main window shows it, the one navigation window there.
TEST_F(StartupTest, WhatIsMadeWhileTheServerAnswersStaysHiddenUntilTheLogin)
{
    freshRegistry();
    registerSet(1, QStringLiteral("测试帐套"), testdb::name());
    DMFM.MSDB.close();
    Boxes boxes;
    TfrmMain main;
    bool keptThePage = false;
    Driver wizard(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
        auto &w = static_cast<TfrmUseAccount &>(f);
        ASSERT_TRUE(w.dtsAccount->locate(QStringLiteral("DBName"), testdb::name()));
        w.ui()->suibtNext->click();
        w.ui()->suicmbName->setCurrentText(QStringLiteral("系统管理员"));
        w.ui()->suidbPassWord->setText(QStringLiteral("wrong"));
        w.ui()->suibtLogin->click();
        keptThePage = w.isVisible() && w.activePage() == TfrmUseAccount::PageLogin;
        EXPECT_TRUE(boxes.saw(QStringLiteral("密码错误！")));
        EXPECT_FALSE(main.isVisible());
        EXPECT_TRUE(main.findChildren<QWidget *>(QStringLiteral("frmGuidForm")).isEmpty());
        loginAsAdmin(w);
    });
    ASSERT_TRUE(main.IniMain()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(keptThePage);
    const MainMenu *menu = main.suiMainMenu1;
    EXPECT_NE(menu, nullptr);
    const QList<QWidget *> made = main.findChildren<QWidget *>(QStringLiteral("frmGuidForm"));
    ASSERT_EQ(made.size(), 1);
    EXPECT_FALSE(made.front()->isVisible());
    main.Show();
    settle();
    EXPECT_EQ(main.suiMainMenu1, menu);
    EXPECT_EQ(FindOpenForm(QStringLiteral("frmGuidForm")), made.front());
    EXPECT_EQ(main.findChildren<QWidget *>(QStringLiteral("frmGuidForm")).size(), 1);
    EXPECT_TRUE(made.front()->isVisible());
    main.Close(); // the exit question is answered Yes
    settle();
}

// The program's start-up opens the registry's session ahead and, on the same
// worker, the session to the set the account page offers first (read from
// the registry there): "下一步" on that set takes that session over, and the
// other set is still reached through a session of its own.
TEST_F(StartupTest, TheFirstSetsSessionIsMadeAheadWithTheRegistrys)
{
    const QString first = registerFirstAndTestSets();
    struct Case {
        const char *what;
        QString db;
        bool madeAhead;
    };
    for (const Case &c : {Case{"the set offered first", first, true}, Case{"another set", testdb::name(), false}}) {
        SCOPED_TRACE(c.what);
        Boxes boxes;
        QVariantList onFirstSet;
        int registrySessions = -1;
        Driver wizard(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
            for (int wait = 0; wait < 100 && onFirstSet.isEmpty(); ++wait, QThread::msleep(10))
                onFirstSet = sessions(first);
            registrySessions = int(sessions(registryName()).size());
            chooseAndLogin(f, c.db);
        });
        OpenRegistryAhead(); // as the program's entry does before its first windows
        TfrmMain main;
        ASSERT_TRUE(main.IniMain()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(boxes.seen.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(onFirstSet.size(), 1);
        EXPECT_EQ(registrySessions, 1);
        EXPECT_EQ(DMFM.PADOConnetion1.database(), c.db.toLower());
        const QVariant own = DMFM.PADOConnetion1.scalar(QStringLiteral("select pg_backend_pid()"));
        EXPECT_EQ(onFirstSet.contains(own), c.madeAhead);
        DMFM.PADOConnetion1.close();
        DMFM.MSDB.close();
        resetState();
    }
}

// The set the workstation went on with last (remembered by "下一步") gets its
// session together with the registry's, before the registry answers (its
// table locked here until the session shows): taken by "下一步" while the
// registry still lists that set, even when it is not the first; a set no
// longer listed has its session closed and the first set's is made as before.
TEST_F(StartupTest, TheRememberedSetsSessionOpensBeforeTheRegistryAnswers)
{
    const QString first = testdb::createDatabase(QStringLiteral("first"));
    const QString second = testdb::createDatabase(QStringLiteral("second"));
    const QString unlisted = testdb::createDatabase(QStringLiteral("unlisted"));
    freshRegistry();
    registerSet(1, QStringLiteral("先列出的帐套"), first);
    registerSet(2, QStringLiteral("第二个帐套"), second);
    DMFM.MSDB.close();
    struct Case {
        const char *what;
        QString remembered, chosen;
        bool rememberedTaken;
    };
    for (const Case &c : {Case{"listed, not the first", second, second, true},
                          Case{"no longer listed", unlisted, first, false}}) {
        SCOPED_TRACE(c.what);
        RememberAccountDatabase(c.remembered);
        qdb::Connection locker;
        locker.open(paramsFor(registryName()));
        locker.execute(QStringLiteral("begin"));
        locker.execute(QStringLiteral("lock table AccountInfo in access exclusive mode"));
        OpenRegistryAhead();
        QVariantList early;
        // (a loaded server may take seconds to show a new backend)
        for (int wait = 0; wait < 3000 && early.isEmpty(); ++wait, QThread::msleep(10))
            early = sessions(c.remembered);
        locker.execute(QStringLiteral("rollback"));
        ASSERT_EQ(early.size(), 1) << "no session on the remembered set while the registry had not answered";

        Boxes boxes;
        QVariantList remembered;
        Driver wizard(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
            // a closed session leaves the server's list when its backend has
            // ended, which a loaded server does a moment after the close
            remembered = sessions(c.remembered);
            for (int wait = 0; wait < 1000 && !c.rememberedTaken && !early.isEmpty() &&
                               remembered.contains(early.first());
                 ++wait, QThread::msleep(10))
                remembered = sessions(c.remembered);
            chooseAndLogin(f, c.chosen);
        });
        TfrmMain main;
        ASSERT_TRUE(main.IniMain()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(boxes.seen.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(DMFM.PADOConnetion1.database(), c.chosen.toLower());
        const QVariant own = DMFM.PADOConnetion1.scalar(QStringLiteral("select pg_backend_pid()"));
        EXPECT_EQ(own == early.first(), c.rememberedTaken);
        if (!c.rememberedTaken) {
            EXPECT_FALSE(remembered.contains(early.first())) << "the unlisted set's session was left open";
        }
        EXPECT_EQ(LastAccountDatabase(), c.chosen);
        DMFM.PADOConnetion1.close();
        DMFM.MSDB.close();
        resetState();
    }
}

// The account page lists what the registry holds when the page is shown,
// though its first list comes with the registry's first reads: a default set
// registered after those reads is listed, and the page's next listing (back
// from the login page) reads again.
TEST_F(StartupTest, TheAccountPageListsTheRegistryAsItIsWhenShown)
{
    struct Case {
        const char *what;
        bool setOfThisSystem; // else only a set of another system: the default set is made
    };
    for (const Case &c : {Case{"a set of this system", true}, Case{"none of this system", false}}) {
        SCOPED_TRACE(c.what);
        freshRegistry();
        registerSet(1, QStringLiteral("测试帐套"), testdb::name(), c.setOfThisSystem ? kVersionFlag : kVersionFlag - 1);
        DMFM.MSDB.close();
        const QString main = c.setOfThisSystem ? QStringLiteral("测试帐套") : defaultAccountName();
        Boxes boxes;
        QStringList first, again;
        Driver wizard(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
            auto &w = static_cast<TfrmUseAccount &>(f);
            const auto listed = [&w] {
                QStringList names;
                for (w.dtsAccount->first(); !w.dtsAccount->eof(); w.dtsAccount->next())
                    names << w.dtsAccount->value(QStringLiteral("AccountName")).toString();
                return names;
            };
            first = listed();
            registerSet(3, QStringLiteral("后登记的帐套"), testdb::name() + QStringLiteral("_later"));
            w.IniForm(); // as "上一步" on the login page lists the sets again
            again = listed();
            chooseAndLogin(f, c.setOfThisSystem ? testdb::name() : defaultDbName());
        });
        OpenRegistryAhead();
        TfrmMain window;
        ASSERT_TRUE(window.IniMain()) << boxes.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(first, QStringList{main});
        EXPECT_EQ(again, (QStringList{main, QStringLiteral("后登记的帐套")}));
        DMFM.PADOConnetion1.close();
        DMFM.MSDB.close();
        resetState();
    }
}

// When the registry already holds what the default set would be, no default
// set is made (and nothing is restored).
TEST_F(StartupTest, NoDefaultSetWhereTheRegistryHoldsOne)
{
    struct Case {
        const char *what;
        int versionFlag;
        bool sameDb, sameName;
        const char *templateFile;
    };
    const Case cases[] = {
        {"any set of this system", kVersionFlag, false, false, "Data/Tova.dat"},
        {"the default database under another flag", 2, true, false, "Data/Tova.dat"},
        {"the default name under another flag", 2, false, true, "Data/Tova.dat"},
        {"no template archive", 2, false, false, "Data/none.dat"},
    };
    openShared(testdb::name());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshRegistry();
        registerSet(7, c.sameName ? defaultAccountName() : QStringLiteral("其他帐套"),
                    c.sameDb ? defaultDbName() : testdb::name(), c.versionFlag);
        Startup().templateFile = QLatin1String(c.templateFile);
        Boxes boxes;
        CreateDemoAccount(nullptr);
        EXPECT_TRUE(boxes.seen.empty());
        EXPECT_FALSE(databaseExists(defaultDbName()));
        EXPECT_EQ(DMFM.MSDB.scalar(QStringLiteral("select count(*) from AccountInfo")).toInt(), 1);
    }
}

TEST_F(StartupTest, AFailedRegistrationDropsTheRestoredDatabase)
{
    openShared(testdb::name());
    qdb::Connection &reg = freshRegistry();
    reg.executeBatch(QStringLiteral(
        "create function refuse_set() returns trigger language plpgsql as $$ begin raise exception '登记被拒绝'; end $$;"
        "create trigger refuse_set before insert on AccountInfo for each row execute function refuse_set();"));
    Boxes boxes;
    CreateDemoAccount(nullptr);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("创建默认帐套！原因：登记被拒绝"));
    EXPECT_EQ(boxes.seen[0].icon, MsgIcon::Error);
    EXPECT_FALSE(databaseExists(defaultDbName()));
    EXPECT_EQ(reg.scalar(QStringLiteral("select count(*) from AccountInfo")).toInt(), 0);
    EXPECT_FALSE(reg.inTransaction());
}

// Two workstations making the default set at once: the one whose registration
// loses finds the database registered by the other and leaves it standing.
TEST_F(StartupTest, ALostRegistrationRaceKeepsTheSetTheOtherWorkstationRegistered)
{
    openShared(testdb::name());
    qdb::Connection &reg = freshRegistry();
    qdb::Connection other;
    other.open(paramsFor(registryName()));
    // the other workstation registers while this one restores
    QTimer::singleShot(0, [&] { other.execute(QStringLiteral("insert into AccountInfo(AccountNo,AccountName,DBName,"
                                                             "VersionFlag) values(1,'别的工作站',?,3)"),
                                              {defaultDbName()}); });
    Boxes boxes;
    CreateDemoAccount(nullptr);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE(boxes.seen[0].text.startsWith(QStringLiteral("创建默认帐套！原因：")));
    EXPECT_TRUE(databaseExists(defaultDbName()));
    EXPECT_EQ(reg.scalar(QStringLiteral("select AccountName from AccountInfo")).toString(), QStringLiteral("别的工作站"));
}

// A set made from the account page, before any set is open: the wizard has
// nowhere to log to and says nothing but that the set was made.
TEST_F(StartupTest, ASetMadeAtTheStartIsToldMadeAndNothingElse)
{
    freshRegistry();
    DMFM.PADOConnetion1.openOnFirstUse(DMFM.MSDB.params());
    const QString made = testdb::name() + QStringLiteral("_made");
    dropDatabase(made);
    Boxes boxes;
    boxes.answer(QStringLiteral("是否设置该帐套参数选项目"), MsgResult::No);
    TfrmUseAccount w;
    w.Show();
    Driver wizard(QStringLiteral("frmCreateAccount"), [&](TfrmRoot &f) {
        auto &dlg = static_cast<TfrmCreateAccount &>(f);
        dlg.ui()->suiedtAccountName->setText(QStringLiteral("新店"));
        dlg.ui()->suiedtDBName->setText(made);
        dlg.ui()->suibtNext->click();
    });
    w.ui()->suibtCreateAccount->click();
    EXPECT_EQ(wizard.runs(), 1);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("创建帐套成功！\n\r是否设置该帐套参数选项目？")});
    EXPECT_TRUE(databaseExists(made));
    w.hide();
    DMFM.PADOConnetion1.close();
    dropDatabase(made);
}

TEST_F(StartupTest, UpdateAccountInpTakesTheNextNumberAndRefusesEmptyNames)
{
    freshRegistry();
    registerSet(4, QStringLiteral("甲"), QStringLiteral("db_a"));
    EXPECT_FALSE(UpdateAccountInp(QString(), QStringLiteral("db_b"), QString()));
    EXPECT_FALSE(UpdateAccountInp(QStringLiteral("乙"), QString(), QString()));
    ASSERT_TRUE(UpdateAccountInp(QStringLiteral("乙"), QStringLiteral("db_b"), QStringLiteral("/data/")));
    const qdb::Result r = DMFM.MSDB.query(QStringLiteral("select AccountNo, VersionFlag from AccountInfo order by 1"));
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(1, 0).toInt(), 5);
    EXPECT_EQ(r.value(1, 1).toInt(), kVersionFlag);
}

// The server does not answer: the question names the database server and
// its setup; No opens the connection page, where the right settings lead on
// to the account page and the login.
TEST_F(StartupTest, AnUnreachableServerOpensTheConnectionPage)
{
    freshRegistry();
    registerSet(1, QStringLiteral("测试帐套"), testdb::name());
    DMFM.MSDB.close();
    IniFile(ini).writeString(QStringLiteral("服务器配置"), QStringLiteral("服务器名"), QStringLiteral("127.0.0.1:1"));
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    Boxes boxes;
    boxes.answer(QStringLiteral("与服务器建立连接失败"), MsgResult::No);
    int pageShown = -1;
    const ServerConfig &s = testdb::server();
    Driver wizard(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) {
        auto &w = static_cast<TfrmUseAccount &>(f);
        pageShown = w.activePage();
        EXPECT_EQ(w.ui()->suiSerName->text(), QStringLiteral("127.0.0.1:1"));
        w.ui()->suiSerName->setText(s.server);
        w.ui()->suiSaName->setText(s.login);
        w.ui()->suiSAPasssword->setText(s.password + QStringLiteral("  ")); // blanks are not part of it
        w.ui()->suiButton5->click();
        chooseAndLogin(f, testdb::name());
    });
    TfrmMain main;
    ASSERT_TRUE(main.IniMain()) << boxes.texts().join(QLatin1Char('|')).toStdString();

    ASSERT_FALSE(boxes.seen.empty());
    const MessageRequest &q = boxes.seen.front();
    EXPECT_EQ(q.caption, QStringLiteral("提示"));
    EXPECT_EQ(q.buttons, MsgButtons::YesNo);
    EXPECT_TRUE(q.text.contains(QStringLiteral("PostgreSQL")));
    EXPECT_TRUE(q.text.contains(QStringLiteral("scripts/setup.sh")));
    EXPECT_EQ(pageShown, int(TfrmUseAccount::PageConnect));
    // the settings that worked are the workstation's now
    IniFile saved(ini);
    EXPECT_EQ(saved.readString(QStringLiteral("服务器配置"), QStringLiteral("服务器名")), s.server);
    EXPECT_EQ(DecodePassword(saved.readString(QStringLiteral("服务器配置"), QStringLiteral("管理员密码"))), s.password);
    // the password's encoding is reversible: the file is its owner's alone
    EXPECT_EQ(QFile::permissions(ini) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
    EXPECT_EQ(DMFM.PADOConnetion1.database(), testdb::name());
    EXPECT_FALSE(databaseExists(defaultDbName())); // a set of this system existed
}

// A hosted server name: the registry of the hosted server is read with the
// hosted login, only the firm's own set is listed, and it opens.
TEST_F(StartupTest, AHostedNameListsOnlyTheHostedSet)
{
    const QString directory = hostedDirectory(QStringLiteral("hdir"));
    {
        qdb::Connection d;
        d.open(paramsFor(directory));
        d.execute(QStringLiteral("insert into JBUser values ('quendo.firm', null, ?, 'pw1')"), {testdb::name()});
    }
    HttpFixture web;
    const QString address = testServerHost() + QLatin1Char(':') + QString::number(testdb::params().port);
    web.files.insert(QStringLiteral("/UploadFile/db.xml"), description(address, address, directory));
    SetHostedService({web.base(), web.base(), 3000});
    InstallHostedServerResolver();
    freshRegistry();
    registerSet(1, QStringLiteral("托管帐套"), testdb::name());
    registerSet(2, QStringLiteral("别家的帐套"), QStringLiteral("db_other"));
    DMFM.MSDB.close();

    // the start-up's two connections, as IniMain makes them
    const QString server = QStringLiteral("quendo.firm"), login = QStringLiteral("typed");
    ASSERT_TRUE(OpenRegistry(server, login, QStringLiteral("pw1")));
    ASSERT_TRUE(ConnectServer(DMFM.PADOConnetion1, server, login, registryName(), QStringLiteral("pw1")));
    EXPECT_EQ(ProAndFunc::HostedDBName, testdb::name());
    EXPECT_FALSE(OpenRegistry(server, login, QStringLiteral("wrong")));

    ASSERT_TRUE(OpenRegistry(server, login, QStringLiteral("pw1")));
    IniFile(ini).writeString(QStringLiteral("服务器配置"), QStringLiteral("服务器名"), server);
    IniFile(ini).writeString(QStringLiteral("服务器配置"), QStringLiteral("管理员名"), login);
    IniFile(ini).writeString(QStringLiteral("服务器配置"), QStringLiteral("管理员密码"), EncodePassword(QStringLiteral("pw1")));
    Boxes boxes;
    TfrmUseAccount w;
    w.setActivePage(TfrmUseAccount::PageSelectAccount);
    w.Show();
    ASSERT_EQ(w.dtsAccount->recordCount(), 1);
    EXPECT_EQ(w.dtsAccount->value(QStringLiteral("AccountName")).toString(), QStringLiteral("托管帐套"));
    EXPECT_TRUE(w.ui()->suibtCreateAccount->isHidden());
    EXPECT_TRUE(w.ui()->suibtDeleteAccount->isHidden());
    w.ui()->suibtNext->click();
    EXPECT_EQ(w.activePage(), int(TfrmUseAccount::PageLogin));
    EXPECT_EQ(DMFM.PADOConnetion1.database(), testdb::name());
    EXPECT_TRUE(boxes.seen.empty()) << boxes.texts().join(QLatin1Char('|')).toStdString();
    w.hide();
    ProAndFunc::HostedDBName.clear();
}

// The data upgrade after the login: 0 and 2 end the program with their
// messages; anything else loads the WeChat settings and opens the main window.
TEST_F(StartupTest, TheUpgradeResultDecidesAndTheWeChatSettingsAreLoaded)
{
    freshRegistry();
    registerSet(1, QStringLiteral("测试帐套"), testdb::name());
    testdb::conn().execute(QStringLiteral("delete from WXSysSet"));
    testdb::conn().execute(QStringLiteral("insert into WXSysSet(WXNo,ClientServer,ClientSAPSW,Use2) values('gh_1','srv','pw',1)"));
    struct Case {
        int result;
        bool opens;
        const char *message;
    };
    const Case cases[] = {{0, false, "系统升级失败，请重新登陆！"},
                          {2, false, "系统升级完毕,系统将退出，请重新登陆！"},
                          {1, true, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        resetState();
        Startup().updateOldAccount = [&] { return c.result; };
        Boxes boxes;
        Driver wizard(QStringLiteral("frmUseAccount"), [&](TfrmRoot &f) { chooseAndLogin(f, testdb::name()); });
        TfrmMain main;
        EXPECT_EQ(main.IniMain(), c.opens);
        if (c.message) {
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(boxes.seen[0].caption, QStringLiteral("提示！"));
            EXPECT_TRUE(ProAndFunc::WXNo.isEmpty());
        } else {
            EXPECT_TRUE(boxes.seen.empty());
            EXPECT_EQ(ProAndFunc::WXNo, QStringLiteral("gh_1"));
            EXPECT_EQ(ProAndFunc::ClientServer, QStringLiteral("srv"));
            EXPECT_TRUE(ProAndFunc::Use2);
            // the window's own reads (the data version) came with the steps' and
            // are let go once it has filled its status bar: the next filling
            // reads afresh
            const QString version =
                testdb::conn().query(QStringLiteral("select max(CurrVersion) from XTUpgrade")).value(0, 0).toString();
            testdb::conn().execute(QStringLiteral("insert into XTUpgrade (UpgradeID, CurrVersion) values (9001, 9.5)"));
            main.IniForm();
            EXPECT_EQ(main.panelText(3), QStringLiteral("版本： V") + version);
            main.IniForm();
            EXPECT_EQ(main.panelText(3), QStringLiteral("版本： V9.5"));
            testdb::conn().execute(QStringLiteral("delete from XTUpgrade where UpgradeID=9001"));
        }
    }
    testdb::conn().execute(QStringLiteral("delete from WXSysSet"));
}

// Closing the wizard without a login ends the start-up.
TEST_F(StartupTest, NoLoginNoMainWindow)
{
    freshRegistry();
    registerSet(1, QStringLiteral("测试帐套"), testdb::name());
    Boxes boxes;
    Driver wizard(QStringLiteral("frmUseAccount"), [](TfrmRoot &f) {
        auto &w = static_cast<TfrmUseAccount &>(f);
        w.ui()->suibtNext->click();
        w.ui()->suiLgCancel->click();
    });
    TfrmMain main;
    EXPECT_FALSE(main.IniMain());
    EXPECT_TRUE(ProAndFunc::UserName.isEmpty());
}

