#pragma once
// Application state of the running program and its shared connection. Filled at
// start-up, when an account set is opened and at login; read everywhere.
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <functional>

// The data module: the one connection of the process to the open account set
// (to the registry before an account set is chosen) and the connection to the
// registry database, which PostgreSQL cannot reach from another database.
class TDMFM {
public:
    qdb::Connection PADOConnetion1;
    qdb::Connection MSDB;
};
extern TDMFM DMFM;

namespace ProAndFunc {

// workstation
inline QString ConfigIniFile;
inline QString ServerName;
// the open account set (its AccountInfo row)
inline int AccountNo = 0;
inline QString AccountName;
inline QString DBName;
inline QString SqlPath;
inline int StorageCountType = 0;
inline int GetBillType = 0;
inline int OrderNoLength = 0;
inline bool MinusStorage = false;
inline bool UnderCostSale = false;
inline bool PrintPrivew = false;
inline bool USeOA = false;
inline bool DayAlarm = false;
inline bool BirthAlarm = false;
inline int AlarmBeforeDay = 0;
inline int SGetPriceType = 0;
inline int BuyPriceType = 0;
// the factors of the cost price that the price options 3 and above take as
// the default purchase and sale price (null: 1)
inline QVariant CPriceX;
inline QVariant CPriceY;
// the operator
inline QString UserNo;
inline QString UserCode;
inline QString UserName;
inline QString ClientRightFilter;
// organisation
inline QString OrgDptNo;
inline int PinyinFlag = 0;
inline QString ImeName;
// defaults of new documents ([Select] of ConfigServer.ini)
inline QString DefaultStoreNo;
inline QString DefaultClientNo;
inline QString DefaultSupplierNo;
inline QString DefaultRePayTypeNo;
// WeChat settings
inline QString WXNo;
inline QString ClientServer;
inline QString ClientSAPSW;
inline bool Use2 = false;
inline QString HostedDBName;
// values handed from one form to the next
inline QString DrillOrderNo;
inline QString DrillQuerystr;
inline QString DrillQueryExplain;
inline QString ReturnTypeNo;
inline QString ReturnTypeName;
inline QString UDReportDataNo;
inline bool ExpenseForIncome = false;
// run state
inline int AutoRunFlag = 0;
inline bool IsWindowsXP = false;

} // namespace ProAndFunc

// ---- the connection
// Database names: PostgreSQL folds unquoted names to lower case, while the
// registry keeps what the operator typed. Every place that creates, drops,
// connects to or compares a database goes through this (trimmed, lower case).
QString NormalizeDBName(const QString &name);

// Opens conn on the server (empty or "." is the local server; "host", "host:port"
// or "host,port" another) with the login and catalog (empty: the login's default
// database). A name carrying a hosted-service label is resolved first and may
// change server, catalog, login and password. An open conn is closed first;
// connection time-out 53 s, command time-out 1800 s. False on any failure (a
// failed hosted resolution included), with conn closed; nothing is shown.
bool ConnectServer(qdb::Connection &conn, QString Server, QString UserID, QString Catalog, QString Password);
// The parameters ConnectServer opens with, after the same resolution. False
// when a hosted name cannot be resolved.
bool ServerConnectParams(QString Server, QString UserID, QString Catalog, QString Password, qdb::ConnectParams &out);
// Opens and closes a connection of its own (time-out 35 s) after the same
// hosted resolution; true when it opened. Nothing is shown.
bool TestServerConnection(const QString &Server, const QString &UserID, const QString &Password,
                          const QString &Catalog);
// Moves conn to another database of the same server: a reconnect with the same
// login. False on failure, and conn is then closed.
bool UseDatabase(qdb::Connection &conn, const QString &DBName);
// The probe "Select UserNo From JBUser Where 1<>1": true when it runs. Inside an
// open transaction it runs under a savepoint, so a failing probe leaves the
// transaction usable.
bool IsConnectionAlive(qdb::Connection &conn);
// The server's clock (statement time) on the shared connection; throws qdb::DbError.
QDateTime GetServerTime();
// CPriceX and CPriceY of the open set as the registry holds them now (another
// workstation may have changed them since the login); those known are kept
// when the registry is not open or does not answer.
void ReadCostFactors();
// The data version: the largest XTUpgrade.CurrVersion as text, empty without
// rows; throws qdb::DbError.
QString GetDBVersion(qdb::Connection &conn);
// The statement GetDBVersion reads it with (for reading it ahead); the
// version is its one value as text (null: empty).
qdb::Connection::Statement DBVersionStatement();
// The data version this program's sets are at (the newest of
// db/upgrade/versions), as text ("2.02").
QString ProgramDataVersion();
// An account set this program cannot use, the refusal naming the set and its
// data version, or empty when conn's set can be used: one made before data
// version 2.0 kept quantities and money as binary fractions (docs/money.md);
// one of a data version newer than ProgramDataVersion() was made by a newer
// program, whose rules this one does not know.
QString SetVersionRefusal(qdb::Connection &conn, const QString &accountName);
// The same from the version read already (GetDBVersion; empty: none or no
// version table).
QString SetVersionRefusal(const QString &version, const QString &accountName);
// The data version of the set on conn as the login page read it
// (NoteDBVersion), so that the step after the login does not read it again;
// read (GetDBVersion) when it was noted for another database or not at all.
// A note serves once: the set may be upgraded after it, and a later opening
// of the same set reads the version as it stands.
void NoteDBVersion(const qdb::Connection &conn, const QString &version);
QString KnownDBVersion(qdb::Connection &conn);
// After an account set is opened: PinyinFlag and OrgDptNo from JBOrgan, which
// gets the sign "1111" when it has none (a new row '001'/'1111'/'Olvan', or the
// code written into the existing first row); then the registry row of AccountNo
// takes the sign when it differs from OrgDptNo as it stood before (the value
// the registry's row gave). The account set is written first, the registry
// last; running it again is harmless. Throws qdb::DbError.
void LoadOrganInfo();
// The same from JBOrgan's rows read already (ReadOrganRows).
void LoadOrganInfo(const qdb::Result &organRows);
// The rows of JBOrgan that LoadOrganInfo reads, in its order.
qdb::Result ReadOrganRows(qdb::Connection &conn);
qdb::Connection::Statement OrganRowsStatement();
// DMFM.MSDB, the registry connection; opened on first use with the login of
// the shared connection. Throws qdb::DbError when it cannot be opened.
qdb::Connection &RegistryConnection();

// Hosted server names ("quendo." or "dovurud." at the start) are resolved by a
// resolver the administration library installs (InstallHostedServerResolver);
// it throws on failure. Without one such a name fails to connect.
using HostedServerResolver = std::function<void(const QString &Server, QString &Catalog, QString &User,
                                                QString &NewServer, QString &Password)>;
void SetHostedServerResolver(HostedServerResolver resolver);
bool IsHostedServerName(const QString &Server);
// The resolution ConnectServer and TestServerConnection make: HostedDBName
// cleared, NewServer := Server; a hosted name is resolved (and may change
// every value). Throws qdb::DbError when it cannot be resolved.
void ResolveServerName(const QString &Server, QString &Catalog, QString &User, QString &NewServer,
                       QString &Password);

// ---- workstation
// One profile-file access per call; a missing key reads as empty.
QString ReadIniString(const QString &IniFile, const QString &Section, const QString &Key);
bool WriteIniString(const QString &IniFile, const QString &Section, const QString &Key, const QString &Value);
// The operating system's name. Off Windows this is the system's own product
// name (for example "Debian GNU/Linux 12 (bookworm)"), never "Windows Xp", so
// IsWindowsXP stays false.
QString WindowsVersionName();
// The workstation's name for the user log: the host name; "127.0.0.1" when it
// cannot be read, "未知计算机" when it is empty.
QString GetLocalComputerName();
