/*
 * Turns a labelled server name into the address, catalog and login to connect with, and opens the
 * hosted web database. A name goes through HostedRuleFor, which picks a location and an address;
 * FetchHostedDescription then gets and parses that location's XML, and ResolveHostedServer looks
 * the name up in the directory database the XML describes. The settings are shared by the whole
 * process and read from the ini file at first use, so SetHostedService replaces them for later
 * fetches. Failures travel as DbError, except that ConnectWebDatabase turns them into false and a
 * reason.
 */
#include "shell/admin/Hosted.h"
#include "platform/ini/IniFile.h"
#include "shell/core/Network.h"
#include "shell/core/ProAndFunc.h"
#include "shell/core/ServerConfig.h"

#include <QCoreApplication>
#include <QUuid>
#include <QXmlStreamReader>

using qdb::DbError;

namespace {

const QString kLabel1 = QStringLiteral("quendo.");
const QString kLabel2 = QStringLiteral("dovurud.");

// loaded tells settings not yet read from those in force, whether they came from the ini file or
// from SetHostedService.
struct SettingsHolder {
    HostedServiceSettings s;
    bool loaded = false;
};

SettingsHolder &holder()
{
    static SettingsHolder h;
    return h;
}

QString joinUrl(const QString &base, const QString &path)
{
    if (base.isEmpty())
        return QString();
    if (base.endsWith(QLatin1Char('/')))
        return base + path;
    return base + QLatin1Char('/') + path;
}

// What a description may hold: a root and its few elements, some hundred
// bytes in all. A larger or deeper one is no description (and a nesting
// without end would exhaust the reader).
constexpr qint64 kDescriptionBytes = 64 * 1024;
constexpr int kDescriptionDepth = 8;

DbError invalidDescription(const QString &why) { return DbError(QStringLiteral("托管服务说明无效：") + why); }

// A GET with a time-out, waited for under a local event loop.
QByteArray httpGet(const QString &url, const QString &setting, int timeoutMs)
{
    if (url.isEmpty())
        throw DbError(QStringLiteral("没有设置托管服务的地址：ConfigServer.ini 中 [HostedService] 的 %1").arg(setting));
    // The wait runs under an event loop, which needs the application object; without one the call
    // is refused before the request starts.
    if (!QCoreApplication::instance())
        throw DbError(QStringLiteral("读取托管服务说明需要程序的事件循环"));
    const qnet::HttpReply reply = qnet::network().get(url, timeoutMs, kDescriptionBytes);
    // Tested before ok, so an oversized reply is reported by its size and not as a general read
    // error.
    if (reply.tooLarge)
        throw invalidDescription(QStringLiteral("超过%1KB").arg(kDescriptionBytes / 1024));
    if (!reply.ok)
        throw DbError(QStringLiteral("读取托管服务说明失败：%1").arg(reply.error));
    if (reply.status != 200)
        throw DbError(QStringLiteral("读取托管服务说明失败：HTTP %1").arg(reply.status));
    return reply.body;
}

// The elements under the root, read in one pass without recursion: an
// element's text is all the text inside it.
HostedDescription parseDescription(const QByteArray &xml)
{
    if (xml.size() > kDescriptionBytes)
        throw invalidDescription(QStringLiteral("超过%1KB").arg(kDescriptionBytes / 1024));
    HostedDescription d;
    // fields and names run in parallel, and the first four are the required ones that seen tracks.
    // Adding or reordering an element means changing both arrays, the 7 and the 4 together.
    QString *const fields[] = {&d.ip, &d.dbname, &d.sa, &d.password, &d.ip2, &d.user, &d.userpassword};
    static const char *const names[] = {"ip", "dbname", "sa", "password", "ip2", "user", "userpassword"};
    bool seen[4] = {};
    QXmlStreamReader r(xml);
    int depth = 0;
    QString *field = nullptr; // the element of depth 2 being read, when it is one of ours
    QString text;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kDescriptionDepth)
                throw invalidDescription(QStringLiteral("元素嵌套超过%1层").arg(kDescriptionDepth));
            // Depth 1 is the root, so its direct children are the candidates. An unknown child
            // leaves field null and its text is dropped; names match in any letter case.
            if (depth == 2) {
                field = nullptr;
                text.clear();
                const QString name = r.name().toString().toLower();
                for (int i = 0; i < 7; ++i)
                    if (name == QLatin1String(names[i])) {
                        field = fields[i];
                        if (i < 4)
                            seen[i] = true;
                    }
            }
            break;
        case QXmlStreamReader::Characters:
            // field stays set after its element has ended; the depth test keeps the white space
            // between elements out of text.
            if (depth >= 2 && field)
                text += r.text();
            break;
        case QXmlStreamReader::EndElement:
            // Stored only when the child itself closes: in <ip>a<b>b</b></ip> the end of b comes
            // at depth 3 and stores nothing, then the end of ip stores "ab". A repeated element
            // overwrites the earlier value.
            if (depth == 2 && field)
                *field = text.trimmed();
            --depth;
            break;
        default:
            break;
        }
    }
    // A parse error also ends the loop, so it must be looked at before the elements; otherwise a
    // cut-off document would be reported as a missing element.
    if (r.hasError())
        throw invalidDescription(QStringLiteral("不是有效的 XML：%1").arg(r.errorString()));
    // Presence is what counts here: an empty element passes, and an empty address is caught later
    // by chosenAddress.
    for (int i = 0; i < 4; ++i)
        if (!seen[i])
            throw DbError(QStringLiteral("托管服务说明缺少元素 %1").arg(QLatin1String(names[i])));
    return d;
}

// The address to use: ip or ip2 (which must be there when asked for).
QString chosenAddress(const HostedDescription &d, bool useIp2)
{
    const QString a = useIp2 ? d.ip2 : d.ip;
    if (a.isEmpty())
        throw DbError(QStringLiteral("托管服务说明没有给出 %1").arg(useIp2 ? QStringLiteral("ip2") : QStringLiteral("ip")));
    return a;
}

// connectTimeout is in seconds, unlike timeoutMs. The catalog is normalised here, while readDbXml
// hands dbname out as the description has it.
qdb::ConnectParams hostedParams(const HostedDescription &d, const QString &address, int connectTimeout)
{
    qdb::ConnectParams p = qdb::ConnectParams::fromServerName(address, d.sa, d.password, NormalizeDBName(d.dbname));
    p.connectTimeout = connectTimeout;
    return p;
}

void readDbXml(int location, QString &Ip, QString &DBName, QString &SaUser, bool UseIp2, QString &Password)
{
    const HostedDescription d = FetchHostedDescription(location);
    Ip = chosenAddress(d, UseIp2);
    DBName = d.dbname;
    SaUser = d.sa;
    Password = d.password;
}

} // namespace

HostedServiceSettings &HostedService()
{
    SettingsHolder &h = holder();
    if (!h.loaded) {
        IniFile f(configIniPath());
        const QString section = QStringLiteral("HostedService");
        h.s.location1 = f.readString(section, QStringLiteral("Location1"));
        h.s.location2 = f.readString(section, QStringLiteral("Location2"));
        // At least one second, so a zero or negative TimeOut becomes 1000 ms; a missing one gives
        // 15000.
        h.s.timeoutMs = std::max(1, f.readInteger(section, QStringLiteral("TimeOut"), 15)) * 1000;
        h.s.ftpPort = f.readInteger(section, QStringLiteral("FtpPort"), 21);
        h.s.webBase = f.readString(section, QStringLiteral("WebBase"));
        h.loaded = true;
    }
    return h.s;
}

void SetHostedService(const HostedServiceSettings &s)
{
    holder().s = s;
    holder().loaded = true;
}

HostedDescription FetchHostedDescription(int location)
{
    const HostedServiceSettings &s = HostedService();
    const QString url = location == 2 ? joinUrl(s.location2, QStringLiteral("uploadfiles/db.xml"))
                                      : joinUrl(s.location1, QStringLiteral("UploadFile/db.xml"));
    return parseDescription(
        httpGet(url, location == 2 ? QStringLiteral("Location2") : QStringLiteral("Location1"), s.timeoutMs));
}

void ReadDbXml(QString &Ip, QString &DBName, QString &SaUser, bool UseIp2, QString &Password)
{
    readDbXml(1, Ip, DBName, SaUser, UseIp2, Password);
}

void ReadDbXml2(QString &Ip, QString &DBName, QString &SaUser, bool UseIp2, QString &Password)
{
    readDbXml(2, Ip, DBName, SaUser, UseIp2, Password);
}

HostedRule HostedRuleFor(const QString &Server)
{
    HostedRule rule;
    if (!IsHostedServerName(Server))
        return rule;
    rule.hosted = true;
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    // The endings are tested first because a name may carry a label at both ends:
    // "dovurud.shopquendo." takes location 1 with ip2 and is looked up as "dovurud.shop", while
    // "quendo.shop" takes location 1 with ip and is looked up whole.
    if (Server.endsWith(kLabel1, cs)) {
        rule.location = 1;
        rule.useIp2 = true;
    } else if (Server.startsWith(kLabel1, cs)) {
        rule.location = 1;
    } else if (Server.endsWith(kLabel2, cs)) {
        rule.location = 2;
        rule.useIp2 = true;
    } else {
        rule.location = 2;
    }
    if (Server.endsWith(kLabel1, cs))
        rule.lookupName = Server.left(Server.size() - kLabel1.size());
    else if (Server.endsWith(kLabel2, cs))
        rule.lookupName = Server.left(Server.size() - kLabel2.size());
    else
        rule.lookupName = Server;
    return rule;
}

void ResolveHostedServer(const QString &Server, QString &Catalog, QString &User, QString &NewServer,
                         QString &Password)
{
    // Cleared before anything can return or throw, so no name from an earlier connection survives
    // an ordinary server name or a failed lookup.
    ProAndFunc::HostedDBName.clear();
    NewServer = Server;
    const HostedRule rule = HostedRuleFor(Server);
    if (!rule.hosted)
        return;
    const HostedDescription d = FetchHostedDescription(rule.location);
    const QString address = chosenAddress(d, rule.useIp2);

    qdb::Connection directory;
    // Back to whole seconds: 15000 gives 15, and a value under 1000 set by code still gives 1
    // instead of 0.
    directory.open(hostedParams(d, address, std::max(1, HostedService().timeoutMs / 1000)));
    const qdb::Result r =
        directory.query(QStringLiteral("Select IP,DBName,DBPSW From JBUser Where DnsName=?"), {rule.lookupName});
    if (r.rowCount() == 0)
        return;
    const QString dbName = r.value(0, QStringLiteral("DBName")).toString().trimmed();
    const QString ip = r.value(0, QStringLiteral("IP")).toString().trimmed();
    // DBName takes precedence when the row has both; IP alone only redirects the server and leaves
    // catalog, user and password as typed.
    if (!dbName.isEmpty()) {
        NewServer = address;
        ProAndFunc::HostedDBName = dbName;
        Catalog = dbName;
        User = d.sa;
        const QVariant dbpsw = r.value(0, QStringLiteral("DBPSW"));
        // a wrong password fails like any wrong password: the server refuses it
        Password = !dbpsw.isNull() && Password == dbpsw.toString() ? d.password
                                                                   : QUuid::createUuid().toString(QUuid::Id128);
    } else if (!ip.isEmpty()) {
        NewServer = ip;
    }
}

void InstallHostedServerResolver() { SetHostedServerResolver(ResolveHostedServer); }

bool ConnectWebDatabase(qdb::Connection &conn, bool UseIp2, QString *why)
{
    // Closed before the fetch, so conn does not stay on its former database when the description
    // cannot be read.
    conn.close();
    try {
        const HostedDescription d = FetchHostedDescription(2);
        qdb::ConnectParams p = hostedParams(d, chosenAddress(d, UseIp2), 53);
        p.commandTimeout = 1800;
        return conn.tryOpen(p, why);
    } catch (const DbError &e) {
        if (why)
            *why = e.message();
        return false;
    }
}
