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

// A GET with a time-out, waited for under a local event loop.
QByteArray httpGet(const QString &url, int timeoutMs)
{
    if (url.isEmpty())
        throw DbError(QStringLiteral("没有设置托管服务的地址"));
    if (!QCoreApplication::instance())
        throw DbError(QStringLiteral("读取托管服务说明需要程序的事件循环"));
    const qnet::HttpReply reply = qnet::network().get(url, timeoutMs);
    if (!reply.ok)
        throw DbError(QStringLiteral("读取托管服务说明失败：%1").arg(reply.error));
    if (reply.status != 200)
        throw DbError(QStringLiteral("读取托管服务说明失败：HTTP %1").arg(reply.status));
    return reply.body;
}

HostedDescription parseDescription(const QByteArray &xml)
{
    HostedDescription d;
    bool seen[5] = {};
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement())
        throw DbError(QStringLiteral("托管服务说明不是有效的 XML：%1").arg(r.errorString()));
    while (r.readNextStartElement()) {
        const QString name = r.name().toString().toLower();
        const QString text = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        if (name == QLatin1String("ip")) {
            d.ip = text;
            seen[0] = true;
        } else if (name == QLatin1String("ip2")) {
            d.ip2 = text;
        } else if (name == QLatin1String("dbname")) {
            d.dbname = text;
            seen[1] = true;
        } else if (name == QLatin1String("sa")) {
            d.sa = text;
            seen[2] = true;
        } else if (name == QLatin1String("password")) {
            d.password = text;
            seen[3] = true;
        } else if (name == QLatin1String("user")) {
            d.user = text;
        } else if (name == QLatin1String("userpassword")) {
            d.userpassword = text;
        }
    }
    if (r.hasError())
        throw DbError(QStringLiteral("托管服务说明不是有效的 XML：%1").arg(r.errorString()));
    static const char *const required[] = {"ip", "dbname", "sa", "password"};
    for (int i = 0; i < 4; ++i)
        if (!seen[i])
            throw DbError(QStringLiteral("托管服务说明缺少元素 %1").arg(QLatin1String(required[i])));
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
    return parseDescription(httpGet(url, s.timeoutMs));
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
    ProAndFunc::HostedDBName.clear();
    NewServer = Server;
    const HostedRule rule = HostedRuleFor(Server);
    if (!rule.hosted)
        return;
    const HostedDescription d = FetchHostedDescription(rule.location);
    const QString address = chosenAddress(d, rule.useIp2);

    qdb::Connection directory;
    directory.open(hostedParams(d, address, std::max(1, HostedService().timeoutMs / 1000)));
    const qdb::Result r =
        directory.query(QStringLiteral("Select IP,DBName,DBPSW From JBUser Where DnsName=?"), {rule.lookupName});
    if (r.rowCount() == 0)
        return;
    const QString dbName = r.value(0, QStringLiteral("DBName")).toString().trimmed();
    const QString ip = r.value(0, QStringLiteral("IP")).toString().trimmed();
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

bool ConnectWebDatabase(qdb::Connection &conn, bool UseIp2)
{
    conn.close();
    try {
        const HostedDescription d = FetchHostedDescription(2);
        qdb::ConnectParams p = hostedParams(d, chosenAddress(d, UseIp2), 53);
        p.commandTimeout = 1800;
        return conn.tryOpen(p);
    } catch (const DbError &) {
        return false;
    }
}
