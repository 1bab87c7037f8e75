#pragma once
// The start-up of the program up to the main window: the workstation's server
// settings, the splash, the connection to the server's registry database, the
// registry table and the default account set, the account-set dialog, the data
// upgrade and the WeChat settings.
//
// The registry (AccountInfo) is reached through DMFM.MSDB, the account set
// through DMFM.PADOConnetion1 (PostgreSQL has no statements across databases).
#include "platform/db/Connection.h"
#include "shell/admin/PgTools.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace admin {
class NewSetClaim;
}

namespace fw {
class ReadAhead;
}

class QWidget;

// What the start-up works with. The program uses the defaults; tests and the
// benchmark give a registry and a default set of their own so that they never
// touch the server's real ones.
struct StartupSettings {
    QString registryDatabase;   // "msdb"
    QString defaultDBName;      // "Zelu" + the version flag: "Zelu3"
    QString defaultAccountName; // ends in "(默认帐套)"
    QString templateFile;       // the template archive under the program folder
    int splashMs = 2000;        // how long the splash stays after connecting
    // The data upgrade of the chosen set: 1 nothing done, 2 upgrade completed,
    // 0 upgrade failed. Empty: no upgrade is needed (1).
    std::function<int()> updateOldAccount;
};
StartupSettings &Startup();
// Back to the program's defaults.
void ResetStartupSettings();

// The value of AccountInfo.VersionFlag of every set this system registers.
inline constexpr int kVersionFlag = 3;
// The condition of the sets the account page lists (this system's, not
// hidden), kVersionFlag bound.
inline const QString kListedAccountsWhere = QStringLiteral("VersionFlag=? And coalesce(HideFlag,0)=0");

// Removes what an interrupted carry-forward or data processing of this
// workstation left (the account administration installs it): run once the
// registry is open, before the account list is shown.
inline std::function<void()> ClearInterruptedJobs;

// Opens DMFM.MSDB on the registry database of the server with the login. A
// hosted server name opens the registry of the hosted server with the hosted
// login and leaves HostedDBName set. A server that answers but has no registry
// database yet gets one. False (and DMFM.MSDB closed) when the server cannot be
// reached or the name resolved; nothing is shown.
bool OpenRegistry(const QString &Server, const QString &UserID, const QString &Password);

// Starts opening the registry's session as ConfigServer.ini of the program
// folder names it, on a worker thread (ConnectAhead.h): the password exchange
// runs while the program builds its first windows, and OpenRegistry takes the
// session over. Nothing for a hosted server name (its resolution goes over the
// network and belongs to OpenRegistry).
void OpenRegistryAhead();
// The account page's list (AccountListStatement) as the worker of
// OpenRegistryAhead read it with its other reads, for the registry session
// open now; given once, none when it was not read, was given already or the
// registry was written since (CreateDemoAccount).
std::optional<qdb::Result> TakeAccountListAhead();

// The database of the account set this workstation went on with last
// ("下一步" on the account page), kept in ConfigServer.ini: OpenRegistryAhead
// opens its session alongside the registry's, kept while the registry still
// lists that set (the session made ahead is then that set's rather than the
// first listed one's; a set no longer listed: as without it).
QString LastAccountDatabase();
void RememberAccountDatabase(const QString &dbName);

// Creates the registry table and the procedures of the scheduled backup from
// "account.mis" of the program folder when the registry lacks them (a failing
// script is reported by RunSQLScript).
void EnsureRegistryTable();

// Steps that the folders above the shell add to the opening of an account set
// (the front desk loads the WeChat settings): run after an operator has logged
// in on the set at start-up, and again after "切换帐套". The steps do not
// depend on each other; the error of one is shown and the others still run.
// A step nothing on the main window waits for (a check the server takes a
// while over) is added to run after the main window: the start-up and the
// change of set leave it to the main window, which runs it once it has been
// painted (RunDeferredAccountOpenSteps), before the simple desktop opens.
enum class AccountOpenStepTime { BeforeMainWindow, AfterMainWindow };
// reads: statements the step reads with fw::read; those of the steps run
// together are sent in one round trip (with the login's log line, which waits
// for the next statement) before the first of them is read.
void AddAccountOpenStep(std::function<void()> step, AccountOpenStepTime when = AccountOpenStepTime::BeforeMainWindow,
                        std::vector<qdb::Connection::Statement> reads = {});
// Runs the steps; with deferring, those to run after the main window wait for
// RunDeferredAccountOpenSteps.
// alsoRead: reads of what follows the steps (the main window's), sent in the
// steps' round trip; keep (when given) takes the read-ahead that holds their
// results, for the caller to keep while it reads them.
void RunAccountOpenSteps(bool deferring = false, std::vector<qdb::Connection::Statement> alsoRead = {},
                         std::unique_ptr<fw::ReadAhead> *keep = nullptr);
// The steps the last RunAccountOpenSteps(true) left, once (nothing when none wait).
void RunDeferredAccountOpenSteps();
// One line in a .cpp of the folder that brings the step (its library goes
// whole into the program).
#define QUENDO_ACCOUNT_OPEN_STEP_NAME_(line) quendoAccountOpenStep_##line
#define QUENDO_ACCOUNT_OPEN_STEP_NAME(line) QUENDO_ACCOUNT_OPEN_STEP_NAME_(line)
#define QUENDO_ACCOUNT_OPEN_STEP(fn) \
    static const bool QUENDO_ACCOUNT_OPEN_STEP_NAME(__LINE__) = (AddAccountOpenStep(fn), true)
#define QUENDO_ACCOUNT_OPEN_STEP_AFTER_MAIN_WINDOW(fn)                   \
    static const bool QUENDO_ACCOUNT_OPEN_STEP_NAME(__LINE__) =           \
        (AddAccountOpenStep(fn, AccountOpenStepTime::AfterMainWindow), true)

// Loads the toolkit's image plugins on a worker, once a process: the first
// picture read of a format the toolkit reads itself (the style's PNG icons,
// the main window's menu bar first of all) would otherwise ask every plugin
// whether it reads it, loading and linking each (some 5 ms), on the way to
// the main window. Started when the login page is shown: it is done while
// the operator types.
void LoadImagePluginsAhead();

// TfrmMain.IniMain: the start-up sequence. True when the main window may open
// (an operator is logged in on the chosen set and its data need no upgrade);
// false ends the program. owner: the main window (owner of the dialogs).
// windowReads and keep: the main window's own reads, read with the set's
// opening steps (RunAccountOpenSteps).
// whileStepsRead: what the main window makes while the server answers the
// round trip of the set's opening steps (its widgets: nothing that depends on
// the answers; it must not use the shared connection). Empty: nothing.
bool IniMain(QWidget *owner, std::vector<qdb::Connection::Statement> windowReads = {},
             std::unique_ptr<fw::ReadAhead> *keep = nullptr, std::function<void()> whileStepsRead = {});

// TfrmMain.CreateDemoAccount: makes sure the registry table exists and, when
// the registry holds no set of this system and neither the default set's
// database name nor its display name is taken, restores the template archive
// as the default set and registers it. The restore runs outside any
// transaction; the registration runs in one, and when it fails the new
// database is dropped again unless the registry names it by then (another
// workstation registered it) ("创建默认帐套！原因：" + the reason is shown). A
// missing template archive makes no default set and shows nothing.
void CreateDemoAccount(QWidget *owner);

// A new account set from an archive, under the name's claim (the caller's,
// when it holds it, else taken here; qdb::DbError NameBeingMadeElsewhere when
// another workstation holds it): the restore outside any transaction, into a
// new database only (RestoreNewDatabase: one that exists is never replaced),
// then the registration in one on the registry, which checks that the
// database is there (UpdateAccountInp); when the registration fails the new
// database is dropped again and the failure propagates as qdb::DbError.
// False when the restore failed (it has shown why).
bool RestoreAndRegister(const QString &archive, const QString &accountName, const QString &dbName,
                        const QString &dataFolder, const AdminProgress &progress = {},
                        const admin::NewSetClaim *claim = nullptr);

// TfrmMain.UpdateAccountInp: registers an account set (AccountNo = largest + 1,
// VersionFlag 3, PosFlag 0, UseOA 0). False, with nothing written, when the
// name or the database name is empty. Errors of the insert propagate.
bool UpdateAccountInp(const QString &strAccount, const QString &strDBName, const QString &strSqlPath);

// TfrmMain.UpdateOldAccount (the data upgrade is brought by its own module;
// until it is installed in Startup().updateOldAccount nothing needs upgrading).
int UpdateOldAccount();
// The upgrade step of a set just logged in to, at the start and after a
// change of set: false, its message shown, when the program must end (the
// upgrade failed, or it is done and the metadata must be read anew).
bool UpgradeLetsTheSetOpen();

// The notice of the connection failure at start-up: names the database server
// and how to install it.
QString ConnectionFailedQuestion();
