#pragma once
// Shared pieces of the start-up and main-window tests: a program folder of the
// test's own (so that the connection page may write its ConfigServer.ini), a
// registry database and a default-set name of the test's own (the server's
// real registry is never touched), message boxes answered by text, and
// drivers that act in modal dialogs while they run.
#include "platform/db/Connection.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/forms/Root.h"
#include "shell/menu/FormRegistry.h"
#include "shell/startup/Startup.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace sutest {

// Records every box; a question is answered by the first rule whose text is
// part of it, else with defaultAnswer.
struct Boxes {
    std::vector<MessageRequest> seen;
    std::vector<std::pair<QString, MsgResult>> rules;
    MsgResult defaultAnswer = MsgResult::Yes;
    bool enter = false; // questions no rule answers get their default button: a reflex Enter
    MessageHandler previous;

    Boxes()
    {
        previous = setMessageHandler([this](const MessageRequest &r) {
            seen.push_back(r);
            if (r.buttons == MsgButtons::Ok)
                return MsgResult::Ok;
            for (const auto &[part, answer] : rules)
                if (r.text.contains(part))
                    return answer;
            return enter ? r.defaultButton : defaultAnswer;
        });
    }
    ~Boxes() { setMessageHandler(previous); }
    void answer(const QString &part, MsgResult r) { rules.emplace_back(part, r); }
    bool saw(const QString &part) const
    {
        for (const auto &r : seen)
            if (r.text.contains(part))
                return true;
        return false;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &r : seen)
            out << r.text;
        return out;
    }
};

// Boxes nobody expected fail the test instead of waiting for a click that
// never comes (tests that expect boxes answer them with Boxes).
struct UnexpectedBoxes : ::testing::Environment {
    void SetUp() override
    {
        setMessageHandler([](const MessageRequest &r) {
            ADD_FAILURE() << "unexpected box: " << r.text.toStdString();
            return r.buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::No;
        });
    }
};
inline ::testing::Environment *const unexpectedBoxes = ::testing::AddGlobalTestEnvironment(new UnexpectedBoxes);

// Acts once in the visible form of that Name while a modal loop runs.
class Driver : public QObject {
public:
    Driver(const QString &formName, std::function<void(TfrmRoot &)> act) : m_name(formName), m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            TfrmRoot *f = FindForm(m_name);
            if (!f || !f->isVisible())
                return;
            m_timer.stop();
            ++m_runs;
            m_act(*f);
        });
        m_timer.start();
    }
    int runs() const { return m_runs; }

private:
    QString m_name;
    std::function<void(TfrmRoot &)> m_act;
    QTimer m_timer;
    int m_runs = 0;
};

inline qdb::ConnectParams paramsFor(const QString &database)
{
    qdb::ConnectParams p = testdb::params();
    p.database = database;
    return p;
}

inline bool databaseExists(const QString &name)
{
    qdb::Connection c;
    c.open(sutest::paramsFor(QStringLiteral("postgres")));
    return c.scalar(QStringLiteral("select count(*) from pg_database where datname=?"), {name.toLower()}).toInt() > 0;
}

inline void dropDatabase(const QString &name)
{
    testdb::serverExec(QStringLiteral("drop database if exists \"%1\" with (force)").arg(name.toLower()));
}

// A program folder of the test's own with the registry and default set of the
// test's own.
class StartupTest : public ::testing::Test {
protected:
    static QString registryName() { return testdb::name() + QStringLiteral("_reg"); }
    // mixed case as an operator would type it: the server keeps it lower case
    static QString defaultDbName() { return testdb::name() + QStringLiteral("_Zelu3"); }
    static QString defaultAccountName() { return QStringLiteral("测试(默认帐套)"); }

    void SetUp() override
    {
        const QString real = programDir();
        m_oldDir = qgetenv("QUENDO_PROGRAM_DIR");
        for (const char *f : {"ConfigServer.ini", "account.mis"})
            QFile::copy(real + QLatin1Char('/') + QLatin1String(f), dir.filePath(QLatin1String(f)));
        QFile::setPermissions(dir.filePath(QStringLiteral("ConfigServer.ini")),
                              QFile::ReadOwner | QFile::WriteOwner);
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        QFile::link(real + QStringLiteral("/Data/Tova.dat"), dir.filePath(QStringLiteral("Data/Tova.dat")));
        QFile::link(real + QStringLiteral("/Image"), dir.filePath(QStringLiteral("Image")));
        // the modules loaded when first used lie beside the program
        for (const char *f : {"libquendo_charts.so", "libquendo_bars3d.so", "libquendo_network.so"})
            QFile::link(real + QLatin1Char('/') + QLatin1String(f), dir.filePath(QLatin1String(f)));
        qputenv("QUENDO_PROGRAM_DIR", dir.path().toLocal8Bit());
        ini = dir.filePath(QStringLiteral("ConfigServer.ini"));
        ProAndFunc::ConfigIniFile = ini;

        ResetStartupSettings();
        Startup().registryDatabase = registryName();
        Startup().defaultDBName = defaultDbName();
        Startup().defaultAccountName = defaultAccountName();
        Startup().splashMs = 0;
        dropDatabase(defaultDbName());
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmRoot *>(w))
                w->hide();
        DMFM.PADOConnetion1.close();
        DMFM.MSDB.close();
        ResetStartupSettings();
        resetState();
        qputenv("QUENDO_PROGRAM_DIR", m_oldDir);
        dropDatabase(defaultDbName());
        dropDatabase(registryName());
    }
    static void resetState()
    {
        using namespace ProAndFunc;
        AccountNo = 0;
        AccountName.clear();
        DBName.clear();
        UserNo.clear();
        UserCode.clear();
        UserName.clear();
        ClientRightFilter.clear();
        USeOA = false;
        WXNo.clear();
        Use2 = false;
    }

    // The test's registry with its table, open on DMFM.MSDB; rows removed.
    static qdb::Connection &freshRegistry()
    {
        const ServerConfig &s = testdb::server();
        if (!OpenRegistry(s.server, s.login, s.password))
            throw qdb::DbError(QStringLiteral("registry"));
        EnsureRegistryTable();
        DMFM.MSDB.execute(QStringLiteral("delete from AccountInfo"));
        return DMFM.MSDB;
    }
    // Registers a set of this system on a database.
    static void registerSet(int no, const QString &name, const QString &db, int versionFlag = kVersionFlag)
    {
        DMFM.MSDB.execute(QStringLiteral("insert into AccountInfo(AccountNo,AccountName,DBName,VersionFlag) "
                                         "values(?,?,?,?)"),
                          {no, name, db, versionFlag});
    }
    // A fresh registry listing a new empty set "先列出的帐套" first and the
    // test's own database second, closed again; returns the first's database.
    static QString registerFirstAndTestSets()
    {
        const QString first = testdb::createDatabase(QStringLiteral("first"));
        freshRegistry();
        registerSet(1, QStringLiteral("先列出的帐套"), first);
        registerSet(2, QStringLiteral("测试帐套"), testdb::name());
        DMFM.MSDB.close();
        return first;
    }
    static void openShared(const QString &db)
    {
        const ServerConfig &s = testdb::server();
        ASSERT_TRUE(ConnectServer(DMFM.PADOConnetion1, s.server, s.login, db, s.password));
    }

    // The test's own database as set 1 "测试帐套" of a fresh registry, open on
    // the shared connection, with the system administrator signed in.
    static void signInToTestSet()
    {
        openShared(testdb::name());
        freshRegistry();
        registerSet(1, QStringLiteral("测试帐套"), testdb::name());
        using namespace ProAndFunc;
        AccountNo = 1;
        AccountName = QStringLiteral("测试帐套");
        DBName = testdb::name();
        UserNo = QStringLiteral("001");
        UserCode = QStringLiteral("system");
        UserName = QStringLiteral("系统管理员");
    }

    QTemporaryDir dir;
    QString ini;

private:
    QByteArray m_oldDir;
};

// Lets queued closes and deferred deletions happen.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Lets events happen until the main window's simple desktop is open (it opens
// once the main window has been painted), for at most a second.
inline void settleUntilDeskIsOpen()
{
    QElapsedTimer t;
    t.start();
    while (!FindOpenForm(QStringLiteral("frmMainDock")) && t.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    settle();
}

} // namespace sutest
