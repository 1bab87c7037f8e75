#include "shell/startup/Startup.h"

#include "shell/admin/DbAdmin.h"
#include "shell/admin/NewSetClaim.h"
#include "shell/core/Messages.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ProgramDir.h"
#include "shell/core/ServerConfig.h"
#include "shell/core/StartupMarks.h"
#include "shell/forms/Root.h"
#include "shell/framework/SqlHelpers.h"
#include "shell/startup/ConnectAhead.h"
#include "shell/startup/UseAccount.h"
#include "shell/startup/Waiting.h"

#include <libpq-fe.h>

#include <QBuffer>
#include <QDesktopServices>
#include <QImageReader>
#include <QThreadPool>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <mutex>
#include <optional>
#include <vector>

using namespace ProAndFunc;

namespace {

StartupSettings defaults()
{
    StartupSettings s;
    s.registryDatabase = kRegistryDatabase;
    s.defaultDBName = QStringLiteral("Zelu") + QString::number(kVersionFlag);
    s.defaultAccountName = QStringLiteral("Quendo(默认帐套)");
    s.templateFile = QStringLiteral("Data/Tova.dat");
    return s;
}

// Keeps the splash on screen for ms without taking the operator's input.
void waitShowing(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool hasRow(qdb::Connection &reg, const QString &sql, const QVariant &value)
{
    return reg.query(sql, {value}).rowCount() > 0;
}

// Runs the account-set dialog on a page and frees it; true when an operator
// logged in.
bool runAccountDialog(std::unique_ptr<TfrmUseAccount> dlg, int page)
{
    dlg->setActivePage(page);
    dlg->ShowModal();
    return dlg->Loginflag;
}

// What the worker that opens the registry's session ahead reads there before
// handing it over (OpenRegistryAhead), for that session only: whether the
// registry is complete, whether it holds a set of this system, and the set the
// account page offers first. Written by the worker before the session is
// taken; read only for the session taken.
struct RegistryFacts {
    std::pair<const void *, int> session{nullptr, 0};
    bool complete = false;
    bool hasSetOfThisSystem = false;
    bool firstSetAhead = false; // its session is being made ahead
    std::optional<qdb::Result> accounts; // the account page's list, until taken
};
std::mutex registryFactsLock;
RegistryFacts registryFacts;

std::pair<const void *, int> registrySession()
{
    PGconn *c = DMFM.MSDB.raw();
    return {c, c ? PQbackendPID(c) : 0};
}

// The facts read ahead, when they are the open registry session's.
std::optional<RegistryFacts> factsOfOpenRegistry()
{
    if (!DMFM.MSDB.isOpen())
        return std::nullopt;
    const std::lock_guard<std::mutex> lock(registryFactsLock);
    if (!registryFacts.session.first || registryFacts.session != registrySession())
        return std::nullopt;
    return registryFacts;
}

// The list read ahead is given no more (taken, or the registry written).
void dropAccountListAhead()
{
    const std::lock_guard<std::mutex> lock(registryFactsLock);
    registryFacts.accounts.reset();
}

bool registryComplete(qdb::Connection &reg)
{
    return SysObjectExists(reg, QString(), QStringLiteral("ACCountInfo")) &&
           SysObjectExists(reg, QString(), QStringLiteral("P_BackUpFolder"));
}

// The set the account page offers first, connected ahead while the splash and
// the page are on screen (not for a hosted server: its resolution goes over
// the network and belongs to the page's own connect). The registry's session
// made ahead has started it already.
void connectAheadToFirstSet(const ServerConfig &cfg)
{
    if (!HostedDBName.isEmpty() || IsHostedServerName(cfg.server))
        return;
    if (factsOfOpenRegistry())
        return; // the worker has started it, or there is none to start

    QString db;
    try {
        db = DMFM.MSDB
                 .scalar(QStringLiteral("Select DBName From AccountInfo Where ") + kListedAccountsWhere +
                             QStringLiteral(" order by AccountNo limit 1"),
                         {kVersionFlag})
                 .toString();
    } catch (const qdb::DbError &) {
        return; // no registry table yet: the default set comes first
    }
    qdb::ConnectParams p;
    if (!db.isEmpty() && ServerConnectParams(cfg.server, cfg.login, db, cfg.password, p))
        ConnectAhead(p);
}

} // namespace

StartupSettings &Startup()
{
    static StartupSettings s = defaults();
    return s;
}

void ResetStartupSettings() { Startup() = defaults(); }

void LoadImagePluginsAhead()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    QThreadPool::globalInstance()->start([] {
        QByteArray none;
        QBuffer buffer(&none);
        buffer.open(QIODevice::ReadOnly);
        QImageReader(&buffer, "png").canRead();
    });
}

void OpenRegistryAhead()
{
    const ServerConfig cfg = ServerConfig::read(programFile(QStringLiteral("ConfigServer.ini")));
    const QString server = cfg.server.isEmpty() ? QStringLiteral(".") : cfg.server;
    if (IsHostedServerName(server))
        return;
    const QString hosted = HostedDBName; // the resolution of a plain name clears it
    qdb::ConnectParams p;
    const bool known = ServerConnectParams(server, cfg.login, Startup().registryDatabase, cfg.password, p);
    HostedDBName = hosted;
    if (!known)
        return;
    // On the worker, once the session is open: what the start-up asks the
    // registry before the account page (in one round trip after the check of
    // the registry's objects), and the session to the set the workstation
    // went on with last (while listed) or else to the set the page offers
    // first, opened on the same worker (the parameters are the registry's on
    // the set's database, as the page makes them for a server named plainly;
    // the page takes the session only when they are the same).
    const bool offerFirstSet = hosted.isEmpty();
    // the set this workstation went on with last time, most likely the one the
    // registry will name: its session opens alongside the registry's
    const QString last = offerFirstSet ? LastAccountDatabase() : QString();
    std::optional<qdb::ConnectParams> likelySet;
    if (!last.isEmpty()) {
        likelySet = p;
        likelySet->database = NormalizeDBName(last);
    }
    ConnectAhead(p, [p, offerFirstSet, last](qdb::Connection &reg) -> std::optional<qdb::ConnectParams> {
        StartupMark("registry_open");
        RegistryFacts facts;
        PGconn *c = reg.raw();
        facts.session = {c, c ? PQbackendPID(c) : 0};
        QString first;
        try {
            // the registry's objects under the names its script gives them,
            // found through the catalogue's indexes (a new session's first
            // statements are slow enough); found otherwise, or not at all,
            // they are EnsureRegistryTable's to look for
            const std::vector<qdb::Result> r = reg.queryAll(
                {{QStringLiteral("select exists(select 1 from pg_class c join pg_namespace n on n.oid=c.relnamespace"
                                 " where c.relname='accountinfo' and c.relkind in ('r','p','v','m','S','f')"
                                 " and n.nspname not in ('pg_catalog','information_schema'))"
                                 " and exists(select 1 from pg_proc p join pg_namespace n on n.oid=p.pronamespace"
                                 " where p.proname='p_backupfolder' and n.nspname not in ('pg_catalog','information_schema'))")},
                 // the set to connect ahead: the one this workstation went on
                 // with last while the registry lists it, else the first listed
                 // (compared as text: citext's own comparison would load its
                 // module into the new backend, some 1 ms)
                 {QStringLiteral("select coalesce((Select DBName From AccountInfo Where ") + kListedAccountsWhere +
                      QStringLiteral(" And lower(DBName::text)=lower(cast(? as text)) limit 1), "
                                     "(Select DBName From AccountInfo Where ") +
                      kListedAccountsWhere +
                      QStringLiteral(" order by AccountNo limit 1)), exists(Select 1 From AccountInfo Where VersionFlag=?)"),
                  {kVersionFlag, last, kVersionFlag, kVersionFlag}},
                 // what the account page lists (a plainly named server's)
                 AccountListStatement()});
            facts.complete = r[0].value(0, 0).toBool();
            if (facts.complete) {
                first = r[1].value(0, 0).toString();
                facts.hasSetOfThisSystem = r[1].value(0, 1).toBool();
                if (offerFirstSet)
                    facts.accounts = r[2];
            }
        } catch (const qdb::DbError &) {
            // no registry table yet: EnsureRegistryTable makes it
        }
        std::optional<qdb::ConnectParams> set;
        if (offerFirstSet && !first.isEmpty()) {
            set = p;
            set->database = NormalizeDBName(first);
            facts.firstSetAhead = true;
        }
        StartupMark("registry_read");
        const std::lock_guard<std::mutex> lock(registryFactsLock);
        registryFacts = facts;
        return set;
    }, [](qdb::Connection &set) {
        // what "下一步" reads first on the set: its data version, its
        // organisation and the operators (the answers are read again then)
        StartupMark("set_open");
        GetDBVersion(set);
        ReadOrganRows(set);
        OperatorNames(set);
        StartupMark("set_read");
    }, likelySet);
}

namespace {
const QString kLastSetSection = QStringLiteral("Select");
const QString kLastSetKey = QStringLiteral("LastDBName");
} // namespace

std::optional<qdb::Result> TakeAccountListAhead()
{
    std::optional<qdb::Result> list;
    if (const auto facts = factsOfOpenRegistry(); facts && facts->complete)
        list = facts->accounts;
    dropAccountListAhead();
    return list;
}

QString LastAccountDatabase() { return ReadIniString(configIniPath(), kLastSetSection, kLastSetKey); }

void RememberAccountDatabase(const QString &dbName)
{
    if (dbName.compare(LastAccountDatabase(), Qt::CaseInsensitive) != 0)
        WriteIniString(configIniPath(), kLastSetSection, kLastSetKey, dbName);
}

bool OpenRegistry(const QString &Server, const QString &UserID, const QString &Password)
{
    const QString registry = Startup().registryDatabase;
    // a hosted name: the registry of the hosted server, reached with the hosted
    // login (the resolution would otherwise take the firm's own database)
    QString server, catalog = registry, user = UserID, password = Password;
    try {
        ResolveServerName(Server.isEmpty() ? QStringLiteral(".") : Server, catalog, user, server, password);
    } catch (const std::exception &) {
        DMFM.MSDB.close();
        return false;
    }
    const QString hosted = HostedDBName;
    const auto done = [&hosted](bool ok) {
        HostedDBName = hosted; // the connects below resolve a plain name, which clears it
        return ok;
    };
    // the session opened ahead (OpenRegistryAhead) when it was for this
    // registry; its failure stands for the first attempt
    qdb::ConnectParams p;
    bool tried = false;
    if (ServerConnectParams(server, user, registry, password, p) && TakeConnectionAhead(p, DMFM.MSDB, &tried))
        return done(true);
    if (!tried && ConnectServer(DMFM.MSDB, server, user, registry, password))
        return done(true);
    // the server answers but holds no registry yet: it gets one
    qdb::Connection maintenance;
    if (!ConnectServer(maintenance, server, user, QString(), password))
        return done(false);
    try {
        const QString name = NormalizeDBName(registry);
        if (!DatabaseExists(maintenance, name))
            maintenance.execute(QStringLiteral("create database ") + QuotedDbName(name) +
                                QStringLiteral(" template template0 encoding 'UTF8'"));
    } catch (const qdb::DbError &) {
        // another workstation made it meanwhile, or the login may not create
        // databases: the second attempt tells
    }
    return done(ConnectServer(DMFM.MSDB, server, user, registry, password));
}

void EnsureRegistryTable()
{
    // The session found complete last: the start-up asks on the way to the
    // account page more than once, and a registry once complete stays so.
    static std::pair<const void *, int> checked{nullptr, 0};
    const auto session = registrySession;
    if (DMFM.MSDB.isOpen() && session().first && session() == checked)
        return;
    if (const auto facts = factsOfOpenRegistry(); facts && facts->complete) {
        checked = facts->session; // found so by the worker that opened it
        return;
    }
    // the script also brings the procedures of the scheduled backup to a
    // registry made before them (or before they left the running of the
    // backup to the server's own function: P_BackUpFolder came with that)
    const auto complete = [&] {
        const bool yes = registryComplete(DMFM.MSDB);
        if (yes)
            checked = session();
        return yes;
    };
    if (complete())
        return;
    // Workstations starting together on a new server would run the script
    // side by side and the server refuses one of two concurrent replacements
    // of the same function: one runs it, the others wait and find it done.
    const QString lock = QStringLiteral("select %1(hashtext('registry script'))");
    DMFM.MSDB.execute(lock.arg(QStringLiteral("pg_advisory_lock")));
    const auto unlock = qScopeGuard([&] {
        try {
            DMFM.MSDB.execute(lock.arg(QStringLiteral("pg_advisory_unlock")));
        } catch (const qdb::DbError &) {
            // a lost session has released its lock with it
        }
    });
    if (!complete())
        RunSQLScript(DMFM.MSDB, programFile(QStringLiteral("account.mis")));
}

QString ConnectionFailedQuestion()
{
    const QString sep = QStringLiteral("\n\r");
    return QStringList{QStringLiteral("与服务器建立连接失败，是否退出系统并安装数据库服务器？"),
                       QStringLiteral("       "),
                       QStringLiteral(" 1、请确认您或您的服务器端已经安装并启动了 PostgreSQL 15 数据库服务器."),
                       QStringLiteral(" 2、如果没有安装，请按程序说明（README）运行 scripts/setup.sh，"),
                       QStringLiteral("     它会安装并启动数据库服务器，并建立 ConfigServer.ini 中的管理员帐号."),
                       QStringLiteral(" 3、点击[是]退出系统，安装完成后再次登陆本系统；点击[否]修改服务器连接设置。")}
        .join(sep);
}

bool IniMain(QWidget *owner, std::vector<qdb::Connection::Statement> windowReads, std::unique_ptr<fw::ReadAhead> *keep,
             std::function<void()> whileStepsRead)
{
    ConfigIniFile = programFile(QStringLiteral("ConfigServer.ini"));
    const ServerConfig cfg = ServerConfig::read(ConfigIniFile);
    IsWindowsXP = WindowsVersionName() == QLatin1String("Windows Xp");

    ReadAccountPageAhead(); // while the splash is made and the registry answers
    auto splash = std::make_unique<TfrmSplash>();
    splash->Animate1->setActive(true);
    splash->Show();
    PaintNow(splash.get());
    StartupMark("splash_painted");
    // the account dialog is made while the registry's session is on its way
    // (it reads nothing before it is shown)
    auto dlg = std::make_unique<TfrmUseAccount>(owner);
    dlg->layOutAhead();
    StartupMark("account_dialog_laid_out");

    // The shared connection points at the registry as the registry's own
    // connection does, but makes its session only if something uses it before
    // an account set is chosen: choosing one connects it to that set, so the
    // server sees one registry session, not two.
    const bool connected = OpenRegistry(cfg.server, cfg.login, cfg.password);
    StartupMark("registry_taken");
    bool loggedIn;
    if (connected) {
        DMFM.PADOConnetion1.openOnFirstUse(DMFM.MSDB.params());
        connectAheadToFirstSet(cfg);
        waitShowing(Startup().splashMs);
        splash->Animate1->setActive(false);
        splash.reset();
        if (ClearInterruptedJobs)
            ClearInterruptedJobs();
        CreateDemoAccount(owner);
        loggedIn = runAccountDialog(std::move(dlg), TfrmUseAccount::PageSelectAccount);
        DropConnectionAhead(); // another set was chosen, or none
    } else {
        const QString readme = programFile(QStringLiteral("olvanread/olvanreadme.html"));
        if (QFileInfo(readme).isFile())
            QDesktopServices::openUrl(QUrl::fromLocalFile(readme));
        if (ShowMessageBox({QStringLiteral("提示"), ConnectionFailedQuestion(), MsgIcon::Question, MsgButtons::YesNo,
                            MsgResult::Yes}) == MsgResult::Yes)
            TfrmRoot::TerminateSelf();
        splash->Animate1->setActive(false);
        splash.reset();
        loggedIn = runAccountDialog(std::move(dlg), TfrmUseAccount::PageConnect);
    }
    if (!loggedIn)
        return false;
    StartupMark("dialog_closed");

    if (!UpgradeLetsTheSetOpen())
        return false;
    // what the main window does not wait for runs once it is painted
    StartupMark("upgrade_checked");
    const auto steps = [&] { RunAccountOpenSteps(true, std::move(windowReads), keep); };
    if (whileStepsRead)
        fw::sharedConn().whileAnswering(whileStepsRead, steps);
    else
        steps();
    // the login's log line went with the steps' reads; without any, it goes now
    try {
        fw::sharedConn().sendWaiting();
    } catch (const qdb::DbError &) {
        // the connection broke: the next statement says so
    }
    StartupMark("open_steps");
    return true;
}

namespace {
struct AccountOpenSteps {
    std::vector<std::function<void()>> before, after;
    std::vector<qdb::Connection::Statement> beforeReads, afterReads;
    bool afterPending = false;
};
AccountOpenSteps &accountOpenSteps()
{
    static AccountOpenSteps steps;
    return steps;
}

void runSteps(const std::vector<std::function<void()>> &steps, std::vector<qdb::Connection::Statement> reads,
              std::vector<qdb::Connection::Statement> alsoRead = {}, std::unique_ptr<fw::ReadAhead> *keep = nullptr)
{
    // what the steps read (and what follows them), in one round trip at the first read
    reads.insert(reads.end(), std::make_move_iterator(alsoRead.begin()), std::make_move_iterator(alsoRead.end()));
    auto ahead = std::make_unique<fw::ReadAhead>(std::move(reads), true);
    for (const auto &step : steps) {
        try {
            step();
        } catch (const qdb::DbError &e) {
            // the program works without what a step loads
            ShowError(e.message());
        }
    }
    if (keep)
        *keep = std::move(ahead);
}
} // namespace

void AddAccountOpenStep(std::function<void()> step, AccountOpenStepTime when,
                        std::vector<qdb::Connection::Statement> reads)
{
    auto &steps = accountOpenSteps();
    const bool after = when == AccountOpenStepTime::AfterMainWindow;
    (after ? steps.after : steps.before).push_back(std::move(step));
    for (qdb::Connection::Statement &r : reads)
        (after ? steps.afterReads : steps.beforeReads).push_back(std::move(r));
}

void RunAccountOpenSteps(bool deferring, std::vector<qdb::Connection::Statement> alsoRead,
                         std::unique_ptr<fw::ReadAhead> *keep)
{
    auto &steps = accountOpenSteps();
    if (deferring) {
        runSteps(steps.before, steps.beforeReads, std::move(alsoRead), keep);
    } else {
        std::vector<qdb::Connection::Statement> reads = steps.beforeReads;
        reads.insert(reads.end(), steps.afterReads.begin(), steps.afterReads.end());
        std::vector<std::function<void()>> all = steps.before;
        all.insert(all.end(), steps.after.begin(), steps.after.end());
        runSteps(all, std::move(reads), std::move(alsoRead), keep);
    }
    steps.afterPending = deferring;
}

void RunDeferredAccountOpenSteps()
{
    auto &steps = accountOpenSteps();
    if (!steps.afterPending)
        return;
    steps.afterPending = false;
    runSteps(steps.after, steps.afterReads);
}

void CreateDemoAccount(QWidget *owner)
{
    qdb::Connection &reg = DMFM.MSDB;
    const QString dbName = Startup().defaultDBName, accountName = Startup().defaultAccountName;
    try {
        EnsureRegistryTable();
        if (const auto facts = factsOfOpenRegistry(); facts && facts->complete && facts->hasSetOfThisSystem)
            return; // as the registry's session read when it was opened
        dropAccountListAhead(); // a default set may be registered below
        if (hasRow(reg, QStringLiteral("Select AccountNo From AccountInfo Where VersionFlag=?"), kVersionFlag))
            return; // an account set of this system exists
        if (hasRow(reg, QStringLiteral("Select AccountNo From AccountInfo Where DBName=?"), dbName) ||
            hasRow(reg, QStringLiteral("Select AccountNo From AccountInfo Where AccountName=?"), accountName))
            return;
    } catch (const qdb::DbError &e) {
        ShowMessageBox({QString(), QStringLiteral("创建默认帐套！原因：") + e.message(), MsgIcon::Error});
        return;
    }
    const QString archive = programFile(Startup().templateFile);
    if (!QFileInfo(archive).isFile())
        return;
    const QString dataFolder = GetSqlDataFolder();

    TfrmShowMessage notice(owner);
    notice.lblMsg->setText(QStringLiteral("正在创建默认帐套，请销候......"));
    notice.Animate1->setActive(true);
    notice.showNow();

    try {
        RestoreAndRegister(archive, accountName, dbName, dataFolder, [&notice](int ms) { notice.setElapsed(ms); });
    } catch (const qdb::DbError &e) {
        notice.hide();
        ShowMessageBox({QString(), QStringLiteral("创建默认帐套！原因：") + e.message(), MsgIcon::Error});
    }
}

bool RestoreAndRegister(const QString &archive, const QString &accountName, const QString &dbName,
                        const QString &dataFolder, const AdminProgress &progress, const admin::NewSetClaim *claim)
{
    qdb::Connection &reg = DMFM.MSDB;
    // nobody else makes a set of the name meanwhile, and nobody's clearing
    // takes what this one makes for the leftover of a stopped run
    std::optional<admin::NewSetClaim> own;
    if (!claim || NormalizeDBName(claim->dbName()) != NormalizeDBName(dbName))
        claim = &own.emplace(dbName);
    if (!claim->held())
        throw qdb::DbError(admin::NameBeingMadeElsewhere(dbName));
    // the restore makes a database and cannot run inside a transaction; it
    // reports its own failure
    if (!RestoreNewDatabase(archive, dbName, progress))
        return false;
    try {
        qdb::inTransaction(reg, [&] {
            if (!DatabaseExists(reg, NormalizeDBName(dbName)))
                throw qdb::DbError(QStringLiteral("新帐套的数据库 %1 不存在").arg(dbName));
            if (!UpdateAccountInp(accountName, dbName, dataFolder))
                throw qdb::DbError(QStringLiteral("帐套名和数据库名不能为空"));
        });
    } catch (const qdb::DbError &) {
        // an unregistered copy would block the next attempt; one that a
        // program not taking the claim (an earlier build) registered
        // meanwhile is that program's set and stays
        try {
            if (!hasRow(reg, QStringLiteral("Select AccountNo From AccountInfo Where DBName=?"), dbName))
                DropDatabase(reg, dbName);
        } catch (const qdb::DbError &) {
        }
        throw;
    }
    return true;
}

bool UpdateAccountInp(const QString &strAccount, const QString &strDBName, const QString &strSqlPath)
{
    if (strAccount.isEmpty() || strDBName.isEmpty())
        return false;
    DMFM.MSDB.execute(
        QStringLiteral("insert Into AccountInfo(AccountNo,AccountName,DBName,SqlPath,VersionFlag,PosFlag,UseOA) "
                       "values((Select coalesce(Max(AccountNo),0)+1 From AccountInfo),?,?,?,?,?,0)"),
        {strAccount, strDBName, strSqlPath, kVersionFlag, 0});
    return true;
}

int UpdateOldAccount()
{
    const auto &upgrade = Startup().updateOldAccount;
    return upgrade ? upgrade() : 1;
}

bool UpgradeLetsTheSetOpen()
{
    switch (UpdateOldAccount()) {
    case 0: ShowInfo(QStringLiteral("系统升级失败，请重新登陆！")); return false;
    case 2: ShowInfo(QStringLiteral("系统升级完毕,系统将退出，请重新登陆！")); return false;
    default: return true;
    }
}
