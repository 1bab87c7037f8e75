#pragma once
// An FTP server on the test machine: a temporary root folder served on a free
// port of 127.0.0.1 to one login. It speaks what an upload client needs (USER,
// PASS, TYPE, PWD, CWD, CDUP, NLST and LIST, MKD, PORT and EPRT, PASV and
// EPSV, STOR, QUIT), logs every command it receives, and can refuse the login,
// fail a STOR or let its data connection stall. Names arrive in GBK (the system code page). It runs on the
// thread that made it: the client under test must not block that thread's
// event loop (the system's uploads run their transfer on a thread of their
// own and wait with a local event loop).
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QTcpSocket;

class FtpFixture : public QTcpServer {
public:
    explicit FtpFixture(QString user = QStringLiteral("ftp"), QString password = QStringLiteral("f"));
    ~FtpFixture() override;

    QString user, password;
    QStringList commands;  // every command received, oldest first ("STOR 12.jpg")
    bool refuseLogin = false;
    int failStorAt = 0;    // the nth STOR of this server (1 = the first) is refused
    bool stallData = false; // a STOR's data connection is made and never read from
    int stores = 0;        // STOR commands seen
    int logins = 0;        // control connections that logged in

    QString root() const { return m_root.path(); }
    // A file or folder under the root ("dovurud/wx/12.jpg").
    QString path(const QString &relative) const;
    bool exists(const QString &relative) const;
    QByteArray file(const QString &relative) const;
    // The commands of that verb ("MKD"), with their arguments.
    QStringList commandsOf(const QString &verb) const;

private:
    struct Session;
    using SessionPtr = std::shared_ptr<Session>;
    void serve(const SessionPtr &s);
    void handle(const SessionPtr &s, const QString &verb, const QString &arg);
    static void reply(const SessionPtr &s, const QByteArray &line);
    // Runs fn on the data connection of the next transfer once it is there.
    void withData(const SessionPtr &s, std::function<void(QTcpSocket *)> fn);
    QString resolve(const SessionPtr &s, const QString &arg) const; // a path under the root, "" outside
    QString virtualPath(const QString &real) const;

    QTemporaryDir m_root;
};
