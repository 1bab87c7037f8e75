// Hosted server names against a local web location (a tiny HTTP server that
// hands out db.xml) and a directory database on the test server.
#include "AdminFixture.h"
#include "shell/admin/Hosted.h"
#include "shell/core/ProAndFunc.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// Answers GET requests from a table of paths; counts connections; can be told
// to keep silent.
class HttpFixture : public QTcpServer {
public:
    QHash<QString, QByteArray> files;
    bool silent = false;
    int connections = 0;

    HttpFixture()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }

private:
    void serve(QTcpSocket *s)
    {
        QByteArray req = s->property("req").toByteArray() + s->readAll();
        s->setProperty("req", req);
        if (!req.contains("\r\n\r\n") || silent)
            return;
        const QString path = QString::fromLatin1(req.split(' ').value(1));
        const bool found = files.contains(path);
        const QByteArray body = found ? files.value(path) : QByteArray("not found");
        s->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                 QByteArray("Content-Type: text/xml\r\nConnection: close\r\nContent-Length: ") +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
    }
};

QByteArray description(const QString &ip, const QString &ip2, const QString &dbname)
{
    const ServerConfig &srv = testdb::server();
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><ip>%1</ip><ip2> %2 </ip2>"
                          "<dbname>%3</dbname><sa>%4</sa><password>%5</password><user>ftp</user>"
                          "<userpassword>f</userpassword></root>")
        .arg(ip, ip2, dbname, srv.login, srv.password)
        .toUtf8();
}

class Hosted : public ::testing::Test {
protected:
    static inline QString directory;
    static inline QString firm; // the firm's account set on the hosted server
    static inline QString host, port;
    HttpFixture web;

    static void SetUpTestSuite()
    {
        firm = testdb::name();
        directory = testdb::createDatabase(QStringLiteral("hosted"));
        const qdb::ConnectParams p = testdb::params();
        host = p.host.isEmpty() || p.host == QLatin1String(".") ? QStringLiteral("127.0.0.1") : p.host;
        port = QString::number(p.port);
        qdb::Connection d;
        d.open(paramsFor(directory));
        d.executeBatch(QStringLiteral("drop table JBUser; create table JBUser (DnsName citext, IP citext, DBName citext, DBPSW citext)"));
        for (const char *name : {"quendo.firm", "quendo.firm.", "dovurud.firm", "dovurud.firm."})
            d.execute(QStringLiteral("insert into JBUser values (?, null, ?, 'pw1')"), {QLatin1String(name), firm.toUpper()});
        d.execute(QStringLiteral("insert into JBUser values ('quendo.redirect', ?, '', null)"), {QString(host + QLatin1Char(':') + port)});
        d.execute(QStringLiteral("insert into JBUser values ('quendo.nopass', null, ?, null)"), {firm});
        InstallHostedServerResolver();
    }

    void SetUp() override
    {
        // four spellings of the same server, to see which address was taken
        web.files.insert(QStringLiteral("/UploadFile/db.xml"),
                         description(host + QLatin1Char(':') + port, host + QLatin1Char(',') + port, directory));
        web.files.insert(QStringLiteral("/uploadfiles/db.xml"),
                         description(QStringLiteral("localhost:") + port, QStringLiteral("localhost,") + port, directory));
        SetHostedService({web.base(), web.base(), 3000});
    }
};

} // namespace

TEST(HostedRule, LabelsPickLocationAddressAndLookupName)
{
    struct Case {
        const char *server;
        bool hosted;
        int location;
        bool ip2;
        const char *lookup;
    } cases[] = {
        {"quendo.abc", true, 1, false, "quendo.abc"},
        {"quendo.abc.quendo.", true, 1, true, "quendo.abc."},
        {"dovurud.abc", true, 2, false, "dovurud.abc"},
        {"dovurud.abc.dovurud.", true, 2, true, "dovurud.abc."},
        {"dovurud.abc.quendo.", true, 1, true, "dovurud.abc."},
        {"quendo.abc.dovurud.", true, 1, false, "quendo.abc."},
        {"QUENDO.abc", true, 1, false, "QUENDO.abc"},
        {"abc.quendo.", false, 0, false, ""},
        {"db-server:5433", false, 0, false, ""},
    };
    for (const Case &c : cases) {
        const HostedRule r = HostedRuleFor(QLatin1String(c.server));
        EXPECT_EQ(r.hosted, c.hosted) << c.server;
        EXPECT_EQ(r.location, c.location) << c.server;
        EXPECT_EQ(r.useIp2, c.ip2) << c.server;
        EXPECT_EQ(r.lookupName, QLatin1String(c.lookup)) << c.server;
    }
}

TEST_F(Hosted, ResolutionTakesTheChosenAddressCatalogAndHostedLogin)
{
    const ServerConfig &srv = testdb::server();
    struct Case {
        const char *server;
        QString address;
    } cases[] = {
        {"quendo.firm", host + QLatin1Char(':') + port},
        {"quendo.firm.quendo.", host + QLatin1Char(',') + port},
        {"dovurud.firm", QStringLiteral("localhost:") + port},
        {"dovurud.firm.dovurud.", QStringLiteral("localhost,") + port},
    };
    for (const Case &c : cases) {
        QString catalog = QStringLiteral("typed"), user = QStringLiteral("typed"), newServer,
                password = QStringLiteral("pw1");
        ResolveHostedServer(QLatin1String(c.server), catalog, user, newServer, password);
        EXPECT_EQ(newServer, c.address) << c.server;
        EXPECT_EQ(catalog, firm.toUpper()) << c.server;
        EXPECT_EQ(ProAndFunc::HostedDBName, firm.toUpper()) << c.server;
        EXPECT_EQ(user, srv.login) << c.server;
        EXPECT_EQ(password, srv.password) << c.server;
    }

    qdb::Connection conn;
    ASSERT_TRUE(ConnectServer(conn, QStringLiteral("quendo.firm"), QStringLiteral("x"), QString(), QStringLiteral("pw1")));
    EXPECT_EQ(conn.database(), firm);
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.firm"), QStringLiteral("x"), QString(), QStringLiteral("PW1")));
    EXPECT_FALSE(conn.isOpen());
    // a row without a password opens for nobody
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.nopass"), QStringLiteral("x"), QString(), QString()));
    // a typed name is a value, not SQL
    QString catalog, user, newServer, password;
    ResolveHostedServer(QStringLiteral("quendo.x' or '1'='1"), catalog, user, newServer, password);
    EXPECT_EQ(newServer, QStringLiteral("quendo.x' or '1'='1"));
    EXPECT_TRUE(ProAndFunc::HostedDBName.isEmpty());
}

TEST_F(Hosted, AnIpOnlyRowRedirectsAndKeepsTheTypedValues)
{
    const ServerConfig &srv = testdb::server();
    QString catalog = firm, user = srv.login, newServer, password = srv.password;
    ResolveHostedServer(QStringLiteral("quendo.redirect"), catalog, user, newServer, password);
    EXPECT_EQ(newServer, host + QLatin1Char(':') + port);
    EXPECT_EQ(catalog, firm);
    EXPECT_EQ(user, srv.login);
    EXPECT_EQ(password, srv.password);
    EXPECT_TRUE(ProAndFunc::HostedDBName.isEmpty());

    qdb::Connection conn;
    EXPECT_TRUE(ConnectServer(conn, QStringLiteral("quendo.redirect"), srv.login, firm, srv.password));
    EXPECT_TRUE(TestServerConnection(QStringLiteral("quendo.redirect"), srv.login, srv.password, QString()));
}

TEST_F(Hosted, ANameWithoutALabelMakesNoNetworkCall)
{
    const ServerConfig &srv = testdb::server();
    qdb::Connection conn;
    ProAndFunc::HostedDBName = QStringLiteral("stale");
    EXPECT_TRUE(ConnectServer(conn, host + QLatin1Char(':') + port, srv.login, firm, srv.password));
    EXPECT_TRUE(TestServerConnection(srv.server, srv.login, srv.password, QString()));
    EXPECT_EQ(web.connections, 0);
    EXPECT_TRUE(ProAndFunc::HostedDBName.isEmpty());
}

TEST_F(Hosted, AFailingResolutionIsAFailedConnection)
{
    const ServerConfig &srv = testdb::server();
    qdb::Connection conn;
    conn.open(testdb::params());

    // a web location that does not answer
    web.silent = true;
    SetHostedService({web.base(), web.base(), 300});
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.firm"), srv.login, QString(), QStringLiteral("pw1")));
    EXPECT_FALSE(conn.isOpen());
    EXPECT_FALSE(TestServerConnection(QStringLiteral("quendo.firm"), srv.login, QStringLiteral("pw1"), QString()));
    EXPECT_GE(web.connections, 1);
    web.silent = false;

    // no description, a description without its login, a directory that cannot be reached
    web.files.remove(QStringLiteral("/uploadfiles/db.xml"));
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("dovurud.firm"), srv.login, QString(), QStringLiteral("pw1")));
    web.files.insert(QStringLiteral("/UploadFile/db.xml"), "<root><ip>127.0.0.1</ip><dbname>x</dbname></root>");
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.firm"), srv.login, QString(), QStringLiteral("pw1")));
    web.files.insert(QStringLiteral("/UploadFile/db.xml"), description(host + QStringLiteral(":1"), host, directory));
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.firm"), srv.login, QString(), QStringLiteral("pw1")));
    // a location that is not configured
    SetHostedService({});
    EXPECT_FALSE(ConnectServer(conn, QStringLiteral("quendo.firm"), srv.login, QString(), QStringLiteral("pw1")));
}

TEST_F(Hosted, WebDatabaseOfTheSecondLocation)
{
    qdb::Connection web1;
    ASSERT_TRUE(ConnectWebDatabase(web1, true));
    EXPECT_EQ(web1.database(), directory);
    EXPECT_EQ(web1.params().host, QStringLiteral("localhost"));
    web.files.clear();
    EXPECT_FALSE(ConnectWebDatabase(web1, false));
    EXPECT_FALSE(web1.isOpen());

    QString ip, db, sa, pw;
    web.files.insert(QStringLiteral("/UploadFile/db.xml"), description(QStringLiteral("a"), QStringLiteral("b"), directory));
    ReadDbXml(ip, db, sa, true, pw);
    EXPECT_EQ(ip, QStringLiteral("b"));
    EXPECT_EQ(db, directory);
    EXPECT_EQ(sa, testdb::server().login);
}
