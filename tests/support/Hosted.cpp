/*
 * Puts a hosted service on the test machine out of a small HTTP server, an FTP server and a
 * database made from a script. A request gathers in serve until its headers are complete and is
 * then answered whole, in chunks or by stream, the last two paced by the socket's bytesWritten
 * signal. HostedStandIn publishes a description that leads clients to the database and the FTP
 * login, installs its own settings while it lives and puts the old ones back at its end.
 */
#include "tests/support/Hosted.h"

#include "shell/admin/Hosted.h"
#include "shell/core/ServerConfig.h"
#include "tests/support/TestDb.h"

#include <QFile>
#include <memory>

HttpFixture::HttpFixture()
{
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = nextPendingConnection()) {
            ++connections;
            connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
        }
    });
}

void HttpFixture::serve(QTcpSocket *s)
{
    // Headers can arrive in pieces, so what has come is kept on the socket until the blank line is
    // there. A silent server has still counted the connection.
    QByteArray req = s->property("req").toByteArray() + s->readAll();
    s->setProperty("req", req);
    if (!req.contains("\r\n\r\n") || silent)
        return;
    // "GET /UploadFile/db.xml HTTP/1.1" gives "/UploadFile/db.xml", so the keys of the tables need
    // the leading slash.
    const QString path = QString::fromLatin1(req.split(' ').value(1));
    if (streams.contains(path)) {
        stream(s, streams.value(path));
        return;
    }
    const bool found = files.contains(path);
    const QByteArray body = found ? files.value(path) : QByteArray("not found");
    QByteArray head = (found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                      QByteArray("Content-Type: text/xml\r\nConnection: close\r\n");
    if (encodings.contains(path))
        head += "Content-Encoding: " + encodings.value(path) + "\r\n";
    if (!chunked.contains(path)) {
        s->write(head + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
        return;
    }
    // chunks of 1,000 bytes, each written once the one before has gone (so
    // that they arrive one by one, as from a server that writes as it goes)
    QObject::disconnect(s, &QTcpSocket::readyRead, nullptr, nullptr); // the request is read
    s->write(head + "Transfer-Encoding: chunked\r\n\r\n");
    auto at = std::make_shared<qsizetype>(0); // -1: the last chunk (the empty one) written
    const auto more = [s, body, at] {
        if (s->bytesToWrite() > 0 || *at < 0)
            return;
        // A body of 2,500 bytes goes out as chunks of 1000, 1000 and 500 (in hex 3e8, 3e8 and
        // 1f4); the next mid is empty, and its chunk of size 0 ends the body.
        const QByteArray chunk = body.mid(*at, 1000);
        *at = chunk.isEmpty() ? -1 : *at + chunk.size();
        s->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        if (*at < 0)
            s->disconnectFromHost();
    };
    connect(s, &QTcpSocket::bytesWritten, s, more);
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
}

void HttpFixture::stream(QTcpSocket *s, qint64 length)
{
    QObject::disconnect(s, &QTcpSocket::readyRead, nullptr, nullptr); // the request is read
    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n" +
             (length >= 0 ? "Content-Length: " + QByteArray::number(length) + "\r\n" : QByteArray()) + "\r\n");
    auto left = std::make_shared<qint64>(length);
    // Runs once directly and then whenever bytes have gone out. A negative length never reaches 0,
    // so such a body goes on until the peer leaves.
    const auto more = [this, s, left] {
        // a little ahead of the peer, never the whole body
        while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 256 * 1024 && *left != 0) {
            const qint64 n = *left < 0 ? 64 * 1024 : std::min<qint64>(*left, 64 * 1024);
            // The pattern is 8 bytes long: n = 20 gives two of them and four spaces, so the length
            // comes out exactly.
            s->write(QByteArray("<a>x</a>").repeated(int(n / 8)) + QByteArray(int(n % 8), ' '));
            streamed += n;
            if (*left > 0)
                *left -= n;
        }
        if (*left == 0)
            s->disconnectFromHost();
    };
    connect(s, &QTcpSocket::bytesWritten, s, more);
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    more();
}

QByteArray description(const QString &ip, const QString &ip2, const QString &dbname, const QString &ftpUser,
                       const QString &ftpPassword)
{
    const ServerConfig &srv = testdb::server();
    // The seven values go in with one arg call, so a "%1" inside a value is not replaced in turn.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><ip>%1</ip><ip2> %2 </ip2>"
                          "<dbname>%3</dbname><sa>%4</sa><password>%5</password><user>%6</user>"
                          "<userpassword>%7</userpassword></root>")
        .arg(ip, ip2, dbname, srv.login, srv.password, ftpUser, ftpPassword)
        .toUtf8();
}

QString testServerHost()
{
    const qdb::ConnectParams p = testdb::params();
    // An empty host or "." stands for this machine, and a description needs a real address.
    return p.host.isEmpty() || p.host == QLatin1String(".") ? QStringLiteral("127.0.0.1") : p.host;
}

QString testServerAddress() { return testServerHost() + QLatin1Char(':') + QString::number(testdb::params().port); }

QString hostedDirectory(const QString &suffix)
{
    const QString name = testdb::createEmptyDatabase(suffix);
    QFile script(QStringLiteral(QUENDO_HOSTED_SCRIPT));
    if (!script.open(QIODevice::ReadOnly))
        throw qdb::DbError(QStringLiteral("hosted script missing: ") + script.fileName());
    qdb::Connection d;
    qdb::ConnectParams p = testdb::params();
    p.database = name;
    d.open(p);
    d.executeBatch(QString::fromUtf8(script.readAll()));
    return name;
}

namespace {
HostedServiceSettings g_saved;
} // namespace

HostedStandIn::HostedStandIn(const QString &webBase)
{
    g_saved = HostedService();
    HostedServiceSettings s;
    s.location1 = s.location2 = web.base();
    s.timeoutMs = 5000;
    s.ftpPort = ftp.serverPort();
    s.webBase = webBase;
    SetHostedService(s);
    describe(testServerAddress(), testServerAddress());
    db().executeBatch(QStringLiteral(
        "delete from WXSysSet; delete from WXMsgData; delete from WXNews; delete from WXAutoReplay; "
        "delete from QTVoucherSet; delete from QTWXVipSet; delete from WEB"));
}

HostedStandIn::~HostedStandIn() { SetHostedService(g_saved); }

QString HostedStandIn::database()
{
    static const QString name = hostedDirectory(QStringLiteral("wxhost"));
    return name;
}

qdb::Connection &HostedStandIn::db()
{
    if (!m_db.isOpen()) {
        qdb::ConnectParams p = testdb::params();
        p.database = database();
        m_db.open(p);
    }
    return m_db;
}

void HostedStandIn::describe(const QString &ip, const QString &ip2)
{
    const QByteArray xml = description(ip, ip2, database(), ftp.user, ftp.password);
    web.files.insert(QStringLiteral("/UploadFile/db.xml"), xml);
    web.files.insert(QStringLiteral("/uploadfiles/db.xml"), xml);
}

void HostedStandIn::setDatabaseDown(bool down)
{
    // Only the description changes: the database runs on, and a connection that db() has opened is
    // left alone.
    const QString closed = testServerHost() + QStringLiteral(":1");
    describe(down ? closed : testServerAddress(), down ? closed : testServerAddress());
}
