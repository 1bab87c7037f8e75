#pragma once
// The hosted service on the test machine, for any test program:
//   - HttpFixture: a tiny HTTP server that hands out files by path (db.xml);
//   - the hosted database, made on the test server from db/hosted/wechat.sql
//     (an empty database, dropped at exit): the directory JBUser, the WeChat
//     copies and the web directory WEB;
//   - FtpFixture (FtpFixture.h): the upload folder;
//   - HostedStandIn: the three together, installed as the program's hosted
//     service settings (both locations, FTP port, web base) while it lives.
#include "platform/db/Connection.h"
#include "tests/support/FtpFixture.h"

#include <QHash>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

// Answers GET requests from a table of paths; counts connections; can be told
// to keep silent. A path of streams is answered with a body of that many
// bytes (-1: without end and without a length), written as the peer takes
// it; streamed counts what was written. A file of a path in chunked is sent
// in chunks without a length; one of a path in encodings is sent as it stands
// under that Content-Encoding (its bytes already encoded).
class HttpFixture : public QTcpServer {
public:
    QHash<QString, QByteArray> files;
    QHash<QString, qint64> streams;
    QSet<QString> chunked;
    QHash<QString, QByteArray> encodings;
    bool silent = false;
    int connections = 0;
    qint64 streamed = 0;

    HttpFixture();
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(serverPort()); }

private:
    void serve(QTcpSocket *s);
    void stream(QTcpSocket *s, qint64 length);
};

// A hosted-service description ("db.xml") naming the addresses, the database
// and the test server's administrator login, with the FTP login.
QByteArray description(const QString &ip, const QString &ip2, const QString &dbname,
                       const QString &ftpUser = QStringLiteral("ftp"), const QString &ftpPassword = QStringLiteral("f"));

// The test server's host as a description names it.
QString testServerHost();
// Its host and port ("127.0.0.1:5432").
QString testServerAddress();

// A hosted database of its own (suffix names it), made from the hosted script:
// the directory table JBUser is empty.
QString hostedDirectory(const QString &suffix);

class HostedStandIn {
public:
    // The hosted database of this test program is made at first use and its
    // WeChat and web tables emptied for every stand-in; the descriptions of
    // both locations name the test server at ip and ip2; published files are
    // addressed under webBase.
    explicit HostedStandIn(const QString &webBase = QStringLiteral("http://wx.test"));
    ~HostedStandIn();

    HttpFixture web;
    FtpFixture ftp;

    static QString database();
    // A connection to the hosted database (opened at first use).
    qdb::Connection &db();
    // Serves descriptions naming these addresses (both locations).
    void describe(const QString &ip, const QString &ip2);
    // The database unreachable (the description names a closed port) or back.
    void setDatabaseDown(bool down);

private:
    qdb::Connection m_db;
};
