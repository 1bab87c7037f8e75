/*
 * Plays the server side of FTP on Qt's signals, with a temporary folder as its root so that a test
 * can look at what arrived. A Session holds the state of one control connection and is shared by
 * its handlers: serve cuts incoming bytes into lines and logs them, handle acts on them, and reply
 * answers. Transfers go through withData, which uses the address or listener that an earlier PORT,
 * EPRT, PASV or EPSV left in the session. Client paths become real ones in resolve and go back
 * through virtualPath.
 */
#include "tests/support/FtpFixture.h"

#include "platform/ini/Gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <functional>

// Lives as long as a handler holds its shared pointer, so a transfer may outlast the control
// connection; control is null by then and has to be checked.
struct FtpFixture::Session {
    QTcpSocket *control = nullptr;
    QByteArray pending;
    QString cwd = QStringLiteral("/");
    QString user;
    bool loggedIn = false;
    // the data connection of the next transfer: active (the client's address)
    // or passive (a listener of ours)
    QHostAddress activeHost;
    quint16 activePort = 0;
    QTcpServer *passive = nullptr;
};

FtpFixture::FtpFixture(QString u, QString p) : user(std::move(u)), password(std::move(p))
{
    // Made beforehand because STOR opens its target without creating folders.
    QDir(m_root.path()).mkpath(QStringLiteral("dovurud/wx"));
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *c = nextPendingConnection()) {
            auto s = std::make_shared<Session>();
            s->control = c;
            connect(c, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            connect(c, &QTcpSocket::disconnected, this, [s] {
                s->control->deleteLater();
                // Nulled so that a reply still to come, such as the 226 after a transfer, is
                // dropped and serve leaves its loop.
                s->control = nullptr;
                if (s->passive)
                    s->passive->deleteLater();
                s->passive = nullptr;
            });
            reply(s, "220 test FTP server ready");
        }
    });
}

FtpFixture::~FtpFixture() { close(); }

QString FtpFixture::path(const QString &relative) const { return m_root.filePath(relative); }

bool FtpFixture::exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }

// Gives an empty array for a missing file as well as for an empty one; exists tells them apart.
QByteArray FtpFixture::file(const QString &relative) const
{
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList FtpFixture::commandsOf(const QString &verb) const
{
    QStringList out;
    for (const QString &c : commands)
        if (c.section(QLatin1Char(' '), 0, 0).compare(verb, Qt::CaseInsensitive) == 0)
            out << c;
    return out;
}

void FtpFixture::reply(const SessionPtr &s, const QByteArray &line)
{
    if (s->control && s->control->state() == QAbstractSocket::ConnectedState)
        s->control->write(line + "\r\n");
}

// An absolute argument counts from the root, another from cwd: in "/dovurud" the argument "wx"
// becomes "/dovurud/wx" under the temporary folder. An empty argument gives the current folder,
// which the listings rely on. An empty result means refusal, and callers test for it.
QString FtpFixture::resolve(const SessionPtr &s, const QString &arg) const
{
    const QString virt = arg.startsWith(QLatin1Char('/')) ? arg : s->cwd + QLatin1Char('/') + arg;
    const QString clean = QDir::cleanPath(QStringLiteral("/") + virt);
    if (clean.contains(QStringLiteral("..")))
        return QString();
    return QDir::cleanPath(m_root.path() + clean);
}

// relativeFilePath calls the root ".", which has to become "/" here.
QString FtpFixture::virtualPath(const QString &real) const
{
    const QString rel = QDir(m_root.path()).relativeFilePath(real);
    return rel == QLatin1String(".") ? QStringLiteral("/") : QStringLiteral("/") + rel;
}

void FtpFixture::serve(const SessionPtr &s)
{
    // TCP keeps no line borders: "TYPE I\r\nPA" yields one command and leaves "PA" pending until
    // the rest comes.
    s->pending += s->control->readAll();
    for (qsizetype end; (end = s->pending.indexOf("\r\n")) >= 0;) {
        const QByteArray line = s->pending.left(end);
        s->pending.remove(0, end + 2);
        const QString text = qini::fromGbk(line);
        const QString verb = text.section(QLatin1Char(' '), 0, 0).toUpper();
        const QString arg = text.section(QLatin1Char(' '), 1);
        commands << (arg.isEmpty() ? verb : verb + QLatin1Char(' ') + arg);
        handle(s, verb, arg);
        // A QUIT may have closed the connection or nulled control; lines after it are not handled.
        if (!s->control || s->control->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

// A passive listener goes before the active address. fn may run at once or later from the event
// loop, so it must hold what it needs by value.
void FtpFixture::withData(const SessionPtr &s, std::function<void(QTcpSocket *)> fn)
{
    if (s->passive) {
        QTcpServer *listener = s->passive;
        // Taken out of the session first: a listener serves one transfer, and a new PASV or the
        // end of the session must not find it any more.
        s->passive = nullptr;
        const auto take = [listener, fn] {
            QTcpSocket *d = listener->nextPendingConnection();
            listener->close();
            listener->deleteLater();
            fn(d);
        };
        // The client may connect before it sends STOR or NLST; newConnection would then not come
        // again for it.
        if (listener->hasPendingConnections())
            take();
        else
            connect(listener, &QTcpServer::newConnection, listener, take, Qt::SingleShotConnection);
        return;
    }
    auto *d = new QTcpSocket(this);
    connect(d, &QTcpSocket::connected, d, [d, fn] { fn(d); }, Qt::SingleShotConnection);
    d->connectToHost(s->activeHost, s->activePort);
}

// USER, PASS and QUIT work without a login, the branches after the loggedIn check do not. A wrong
// user name shows only at PASS, as USER gets 331 whatever the name.
void FtpFixture::handle(const SessionPtr &s, const QString &verb, const QString &arg)
{
    if (verb == QLatin1String("USER")) {
        s->user = arg;
        reply(s, "331 password please");
    } else if (verb == QLatin1String("PASS")) {
        if (refuseLogin || s->user != user || arg != password) {
            reply(s, "530 Login incorrect.");
            return;
        }
        s->loggedIn = true;
        ++logins;
        reply(s, "230 logged in");
    } else if (verb == QLatin1String("QUIT")) {
        reply(s, "221 bye");
        s->control->disconnectFromHost();
    } else if (!s->loggedIn) {
        reply(s, "530 Please login with USER and PASS.");
    } else if (verb == QLatin1String("TYPE") || verb == QLatin1String("MODE") || verb == QLatin1String("STRU")) {
        reply(s, "200 ok");
    } else if (verb == QLatin1String("PWD")) {
        reply(s, "257 \"" + qini::toGbk(s->cwd) + "\" is the current directory");
    } else if (verb == QLatin1String("CWD") || verb == QLatin1String("CDUP")) {
        const QString dir = resolve(s, verb == QLatin1String("CDUP") ? QStringLiteral("..") : arg);
        if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
            reply(s, "550 No such directory.");
            return;
        }
        s->cwd = virtualPath(dir);
        reply(s, "250 ok");
    } else if (verb == QLatin1String("MKD")) {
        const QString dir = resolve(s, arg);
        // An existing folder is refused; missing parents are made along with a new one.
        if (dir.isEmpty() || QFileInfo::exists(dir) || !QDir().mkpath(dir)) {
            reply(s, "550 Create directory operation failed.");
            return;
        }
        reply(s, "257 \"" + qini::toGbk(virtualPath(dir)) + "\" created");
    } else if (verb == QLatin1String("PORT")) {
        const QStringList p = arg.split(QLatin1Char(','));
        if (p.size() != 6) {
            reply(s, "501 bad PORT");
            return;
        }
        s->activeHost = QHostAddress(p.mid(0, 4).join(QLatin1Char('.')));
        // The port comes as two bytes, the high one first: "127,0,0,1,195,80" means 195 * 256 + 80
        // = 50000.
        s->activePort = quint16(p[4].toInt() * 256 + p[5].toInt());
        reply(s, "200 PORT ok");
    } else if (verb == QLatin1String("EPRT")) {
        const QStringList p = arg.mid(1).split(arg.left(1));
        if (p.size() < 3) {
            reply(s, "501 bad EPRT");
            return;
        }
        s->activeHost = QHostAddress(p[1]);
        s->activePort = quint16(p[2].toInt());
        reply(s, "200 EPRT ok");
    } else if (verb == QLatin1String("PASV") || verb == QLatin1String("EPSV")) {
        if (s->passive)
            s->passive->deleteLater();
        s->passive = new QTcpServer(this);
        s->passive->listen(QHostAddress::LocalHost, 0);
        const quint16 port = s->passive->serverPort();
        if (verb == QLatin1String("EPSV"))
            reply(s, "229 Entering Extended Passive Mode (|||" + QByteArray::number(port) + "|)");
        else
            reply(s, "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + ',' +
                         QByteArray::number(port % 256) + ")");
    } else if (verb == QLatin1String("NLST") || verb == QLatin1String("LIST")) {
        // An option such as "-la" counts as no argument, so the current folder is listed.
        const QString dir = resolve(s, arg.startsWith(QLatin1Char('-')) ? QString() : arg);
        if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
            reply(s, "550 No such directory.");
            return;
        }
        QByteArray listing;
        // For a file of 12 bytes LIST gives "-rw-r--r-- 1 ftp ftp 12 Jan 01 00:00 12.jpg" with a
        // fixed date, NLST just "12.jpg".
        for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
            listing += (verb == QLatin1String("LIST")
                            ? QByteArray(fi.isDir() ? "drwxr-xr-x 1 ftp ftp 0 Jan 01 00:00 " : "-rw-r--r-- 1 ftp ftp ") +
                                  (fi.isDir() ? QByteArray() : QByteArray::number(fi.size()) + " Jan 01 00:00 ")
                            : QByteArray()) +
                       qini::toGbk(fi.fileName()) + "\r\n";
        reply(s, "150 Here comes the directory listing.");
        withData(s, [s, listing](QTcpSocket *d) {
            d->write(listing);
            connect(d, &QTcpSocket::disconnected, d, &QObject::deleteLater);
            d->disconnectFromHost();
            reply(s, "226 Directory send OK.");
        });
    } else if (verb == QLatin1String("STOR")) {
        // Counted before the refusal, so refused ones count too: with failStorAt 2 the second STOR
        // fails and the third is accepted again.
        ++stores;
        const QString target = resolve(s, arg);
        if (target.isEmpty() || (failStorAt > 0 && stores == failStorAt)) {
            reply(s, "553 Could not create file.");
            return;
        }
        reply(s, "150 Ok to send data.");
        if (stallData) {
            // what the kernel holds and no more: the sender stops
            withData(s, [](QTcpSocket *d) { d->setReadBufferSize(1); });
            return;
        }
        withData(s, [s, target](QTcpSocket *d) {
            // On the heap because readyRead and finish share it; finish deletes it and so must run
            // only once.
            auto *data = new QByteArray;
            connect(d, &QTcpSocket::readyRead, d, [d, data] { *data += d->readAll(); });
            // The close of the data connection marks the end of the file. The last bytes are read
            // here, then the target is written in one go, replacing an old file, and a short write
            // turns the reply into 451.
            const auto finish = [s, target, d, data] {
                *data += d->readAll();
                QFile f(target);
                const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(*data) == data->size();
                f.close();
                delete data;
                d->deleteLater();
                reply(s, ok ? "226 Transfer complete." : "451 Write failed.");
            };
            // A small upload can be over before this runs; disconnected would not be emitted
            // again.
            if (d->state() != QAbstractSocket::ConnectedState)
                finish();
            else
                connect(d, &QTcpSocket::disconnected, d, finish, Qt::SingleShotConnection);
        });
    } else {
        reply(s, "502 Command not implemented.");
    }
}
