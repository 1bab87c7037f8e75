#pragma once
// A hosted service on the test machine: a tiny HTTP server that hands out
// db.xml, and a directory database (DnsName, IP, DBName, DBPSW) on the test
// server.
#include "shell/core/ServerConfig.h"
#include "tests/support/TestDb.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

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

inline QByteArray description(const QString &ip, const QString &ip2, const QString &dbname)
{
    const ServerConfig &srv = testdb::server();
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><ip>%1</ip><ip2> %2 </ip2>"
                          "<dbname>%3</dbname><sa>%4</sa><password>%5</password><user>ftp</user>"
                          "<userpassword>f</userpassword></root>")
        .arg(ip, ip2, dbname, srv.login, srv.password)
        .toUtf8();
}

// The test server's host as a description names it.
inline QString testServerHost()
{
    const qdb::ConnectParams p = testdb::params();
    return p.host.isEmpty() || p.host == QLatin1String(".") ? QStringLiteral("127.0.0.1") : p.host;
}

// A directory database with an empty directory table.
inline QString hostedDirectory(const QString &suffix)
{
    const QString name = testdb::createDatabase(suffix);
    qdb::Connection d;
    qdb::ConnectParams p = testdb::params();
    p.database = name;
    d.open(p);
    d.executeBatch(QStringLiteral("drop table JBUser; create table JBUser (DnsName citext, IP citext, DBName citext, DBPSW citext)"));
    return name;
}
