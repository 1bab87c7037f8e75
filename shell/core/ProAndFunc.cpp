/*
 * Turns server names and logins into open database connections, judges by its data version whether
 * an account set can be used, and keeps the organisation's sign in step with the registry. A
 * server name goes through ResolveServerName before connection parameters are built from it. The
 * functions share DMFM's two connections and the variables of ProAndFunc, so order counts: the
 * shared connection needs its parameters before RegistryConnection can borrow its login, and
 * OrgDptNo and AccountNo must hold the registry row's values before LoadOrganInfo runs. Connecting
 * and probing report failure as false.
 */
#include "shell/core/ProAndFunc.h"
#include "platform/ini/IniFile.h"
#include "shell/core/ServerConfig.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <utility>

#include <unistd.h>

TDMFM DMFM;

using namespace ProAndFunc;

QString NormalizeDBName(const QString &name) { return name.trimmed().toLower(); }

// ---------------------------------------------------------------- hosted names

static HostedServerResolver &hostedResolver()
{
    static HostedServerResolver r;
    return r;
}

void SetHostedServerResolver(HostedServerResolver resolver) { hostedResolver() = std::move(resolver); }

bool IsHostedServerName(const QString &Server)
{
    // host names ignore letter case
    return Server.startsWith(QLatin1String("quendo."), Qt::CaseInsensitive) ||
           Server.startsWith(QLatin1String("dovurud."), Qt::CaseInsensitive);
}

void ResolveServerName(const QString &Server, QString &Catalog, QString &User, QString &NewServer,
                       QString &Password)
{
    // Cleared for plain names too, so that the value of an earlier hosted resolution does not
    // outlast a change of server.
    HostedDBName.clear();
    NewServer = Server;
    if (!IsHostedServerName(Server))
        return;
    // Calling an empty std::function would throw std::bad_function_call, which a caller catching
    // qdb::DbError would miss.
    if (!hostedResolver())
        throw qdb::DbError(QStringLiteral("托管服务器名不能解析：%1").arg(Server));
    hostedResolver()(Server, Catalog, User, NewServer, Password);
}

// ---------------------------------------------------------------- the connection

bool ServerConnectParams(QString Server, QString UserID, QString Catalog, QString Password, qdb::ConnectParams &out)
{
    if (Server.isEmpty())
        Server = QStringLiteral(".");
    QString newServer;
    // The resolver may throw other types than DbError, hence the wide catch; out is untouched when
    // this returns false.
    try {
        ResolveServerName(Server, Catalog, UserID, newServer, Password);
    } catch (const std::exception &) {
        return false;
    }
    out = qdb::ConnectParams::fromServerName(newServer, UserID, Password, NormalizeDBName(Catalog));
    out.connectTimeout = 53;
    out.commandTimeout = 1800;
    return true;
}

bool ConnectServer(qdb::Connection &conn, QString Server, QString UserID, QString Catalog, QString Password)
{
    qdb::ConnectParams p;
    if (!ServerConnectParams(Server, UserID, Catalog, Password, p)) {
        // tryOpen is not reached on this path, so the old connection has to be closed here to keep
        // the rule that false leaves conn closed.
        conn.close();
        return false;
    }
    return conn.tryOpen(p);
}

bool TestServerConnection(const QString &Server, const QString &UserID, const QString &Password,
                          const QString &Catalog)
{
    // Copies, because the resolver writes its results into the variables it is given.
    QString catalog = Catalog, user = UserID, password = Password, newServer;
    bool ok = false;
    try {
        ResolveServerName(Server, catalog, user, newServer, password);
        qdb::ConnectParams p = qdb::ConnectParams::fromServerName(newServer, user, password, NormalizeDBName(catalog));
        p.connectTimeout = 35;
        qdb::Connection probe;
        ok = probe.tryOpen(p);
    } catch (const std::exception &) {
        ok = false;
    }
    // Override cursors exist only under a QGuiApplication, so a console program skips this. The
    // loop empties the whole stack, on success as on failure: a caller that still wants a wait
    // cursor must set it again.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    return ok;
}

bool UseDatabase(qdb::Connection &conn, const QString &DBName)
{
    qdb::ConnectParams p = conn.params();
    if (p.user.isEmpty())
        return false; // never connected: nothing to move
    p.database = NormalizeDBName(DBName);
    return conn.tryOpen(p);
}

bool IsConnectionAlive(qdb::Connection &conn)
{
    if (!conn.isOpen())
        return false;
    // The condition holds for no row, so nothing is transferred, but the table must exist: a
    // database without JBUser counts as not alive.
    static const QString probe = QStringLiteral("Select UserNo From JBUser Where 1<>1");
    if (!conn.inTransaction()) {
        try {
            conn.query(probe);
            return true;
        } catch (const qdb::DbError &) {
            return false;
        }
    }
    // PostgreSQL refuses further statements in a transaction after one has failed; going back to
    // the savepoint lifts that. A savepoint needs an open transaction, hence the separate path
    // above.
    static const QString sp = QStringLiteral("alive_probe");
    try {
        conn.savepoint(sp);
    } catch (const qdb::DbError &) {
        return false;
    }
    try {
        conn.query(probe);
        conn.releaseSavepoint(sp);
        return true;
    } catch (const qdb::DbError &e) {
        // Rolling back to a savepoint leaves it defined, so it is released as well. With the
        // connection lost there is no transaction left to rescue.
        if (!e.connectionLost()) {
            try {
                conn.rollbackToSavepoint(sp);
                conn.releaseSavepoint(sp);
            } catch (const qdb::DbError &) {
            }
        }
        return false;
    }
}

QDateTime GetServerTime()
{
    return DMFM.PADOConnetion1.query(QStringLiteral("Select GetDate() As ServerTime"))
        .value(0, QStringLiteral("ServerTime"))
        .toDateTime();
}

void ReadCostFactors()
{
    // Does not go through RegistryConnection, which would open the connection and could throw.
    if (!DMFM.MSDB.isOpen())
        return;
    try {
        const qdb::Result r = DMFM.MSDB.query(
            QStringLiteral("Select CPriceX, CPriceY From AccountInfo Where AccountNo=?"), {ProAndFunc::AccountNo});
        if (r.rowCount() == 1) {
            ProAndFunc::CPriceX = r.value(0, 0);
            ProAndFunc::CPriceY = r.value(0, 1);
        }
    } catch (const qdb::DbError &) {
        // (the factors read before stay)
    }
}

qdb::Connection::Statement DBVersionStatement()
{
    return {QStringLiteral("Select Max(CurrVersion)As CurrVersion From XTUpgrade"), {}};
}

QString GetDBVersion(qdb::Connection &conn)
{
    // Max over an empty table still gives one row, holding null, which becomes the empty text
    // here.
    const QVariant v = conn.scalar(DBVersionStatement().sql);
    return v.isNull() ? QString() : v.toString();
}

QString ProgramDataVersion() { return QStringLiteral(QUENDO_DATA_VERSION); }

QString SetVersionRefusal(qdb::Connection &conn, const QString &accountName)
{
    // Stays empty when the read throws; the overload below then refuses the set and shows 无 as its
    // version.
    QString version;
    try {
        version = GetDBVersion(conn);
    } catch (const qdb::DbError &) {
        // no version table: not a set of this system's template
    }
    return SetVersionRefusal(version, accountName);
}

QString SetVersionRefusal(const QString &version, const QString &accountName)
{
    // Compared as numbers, since as text "10.0" would sort before "2.02". For a program at 2.02, a
    // set at 2.01 gives the empty result, 2.03 the newer-program refusal, and 1.9 or a text that
    // does not parse the early-version refusal.
    const std::optional<qdb::Decimal> v = qdb::Decimal::fromString(version);
    if (v && *v >= 2) {
        const std::optional<qdb::Decimal> mine = qdb::Decimal::fromString(ProgramDataVersion());
        if (!mine || *v <= *mine)
            return QString();
        return QStringLiteral("帐套“%1”由新版本的程序建立（数据版本 %2），本程序只能使用数据版本 %3 及以前的帐套。"
                              "请使用新版本的程序打开该帐套。")
            .arg(accountName, version, ProgramDataVersion());
    }
    return QStringLiteral("帐套“%1”由早期版本建立（数据版本 %2），其中的金额和数量不是精确小数，本版本不能使用。"
                          "请新建帐套，再复制基础资料。")
        .arg(accountName, version.isEmpty() ? QStringLiteral("无") : version);
}

namespace {
// the version the login page read, and the database it was read of
struct NotedVersion {
    QString database, version;
};
NotedVersion &notedVersion()
{
    static NotedVersion noted;
    return noted;
}
} // namespace

void NoteDBVersion(const qdb::Connection &conn, const QString &version)
{
    notedVersion() = {NormalizeDBName(conn.database()), version};
}

QString KnownDBVersion(qdb::Connection &conn)
{
    // The note is taken out before it is compared, so one made for another database is used up as
    // well.
    const NotedVersion noted = std::exchange(notedVersion(), NotedVersion{});
    if (!noted.database.isEmpty() && noted.database == NormalizeDBName(conn.database()))
        return noted.version;
    return GetDBVersion(conn);
}

qdb::Connection &RegistryConnection()
{
    qdb::Connection &reg = DMFM.MSDB;
    if (reg.isOpen())
        return reg;
    // Parameters from an earlier opening are used again; only the first opening borrows the server
    // and login of the shared connection, replacing just the database.
    if (!reg.params().user.isEmpty()) {
        reg.reopen();
        return reg;
    }
    qdb::ConnectParams p = DMFM.PADOConnetion1.params();
    p.database = kRegistryDatabase;
    reg.open(p);
    return reg;
}

// The order decides which row counts, as LoadOrganInfo uses the first alone: of '001' and '002' it
// takes '001'.
qdb::Connection::Statement OrganRowsStatement() { return {QStringLiteral("Select * From JBOrgan order by OrganNO"), {}}; }

qdb::Result ReadOrganRows(qdb::Connection &conn) { return conn.query(OrganRowsStatement().sql); }

void LoadOrganInfo() { LoadOrganInfo(ReadOrganRows(DMFM.PADOConnetion1)); }

void LoadOrganInfo(const qdb::Result &r)
{
    qdb::Connection &conn = DMFM.PADOConnetion1;
    // Must be read before OrgDptNo is overwritten below. If the registry gave "" and JBOrgan has
    // no code, OrgDptNo becomes "1111", the two differ, and the registry is written; if it gave
    // "1111" already, that write is left out.
    const QString registered = OrgDptNo; // as the registry's row of the set gave it
    const bool hasRow = r.rowCount() > 0;
    // Rows without this column leave PinyinFlag as it was; a column without rows sets it to 0.
    if (r.column(QStringLiteral("PinyinFlag")) >= 0)
        PinyinFlag = hasRow ? r.value(0, QStringLiteral("PinyinFlag")).toInt() : 0;
    const QString code = hasRow ? r.value(0, QStringLiteral("OrganCode")).toString() : QString();
    if (!code.isEmpty()) {
        OrgDptNo = code;
    } else {
        OrgDptNo = QStringLiteral("1111");
        if (!hasRow)
            conn.execute(QStringLiteral("Insert Into JBOrgan(OrganNO,OrganCode,OrganName )Values('001',?,'Olvan')"),
                         {OrgDptNo});
        else // a row without a code takes the sign; a second row would never be read
            conn.execute(QStringLiteral("Update JBOrgan Set OrganCode=? Where OrganNO=?"),
                         {OrgDptNo, r.value(0, QStringLiteral("OrganNO"))});
    }
    // the registry's copy of the sign, written when it changed (a write
    // waits for the server's disk)
    if (OrgDptNo != registered)
        RegistryConnection().execute(QStringLiteral("Update AccountInfo Set OrgDptNo=? Where AccountNo=?"),
                                     {OrgDptNo, AccountNo});
}

// ---------------------------------------------------------------- workstation

QString ReadIniString(const QString &IniFile, const QString &Section, const QString &Key)
{
    // The leading :: reaches the class, whose name the parameter hides.
    return ::IniFile(IniFile).readString(Section, Key);
}

bool WriteIniString(const QString &IniFile, const QString &Section, const QString &Key, const QString &Value)
{
    return ::IniFile(IniFile).writeString(Section, Key, Value);
}

QString WindowsVersionName() { return QSysInfo::prettyProductName(); }

QString GetLocalComputerName()
{
    // Zero-filled and offered one byte short, so the text stays terminated even if gethostname
    // cuts a long name without ending it.
    char buf[256] = {0};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return QStringLiteral("127.0.0.1");
    const QString name = QString::fromLocal8Bit(buf).trimmed();
    return name.isEmpty() ? QStringLiteral("未知计算机") : name;
}
