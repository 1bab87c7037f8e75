// The module of the program's network (Network.h): the GET and the line
// server over Qt Network.
#include "shell/core/Network.h"

#include <QEventLoop>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

using qnet::HttpReply;

class LineServerImpl final : public qnet::LineServer {
public:
    LineServerImpl() { QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); }); }
    ~LineServerImpl() override
    {
        // nothing told back to the owner, which is going
        onLine = nullptr;
        onLog = nullptr;
        close();
    }

    bool listen(const QString &ip, quint16 port, QString *reason) override
    {
        m_server.close();
        QHostAddress address;
        if (!address.setAddress(ip.trimmed())) {
            // a name of this computer
            const QHostInfo info = QHostInfo::fromName(ip.trimmed());
            for (const QHostAddress &a : info.addresses())
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    address = a;
                    break;
                }
            if (address.isNull()) {
                *reason = QStringLiteral("无法识别的主机地址“%1”").arg(ip);
                return false;
            }
        }
        if (!m_server.listen(address, port)) {
            *reason = listenFailure(address, port);
            return false;
        }
        return true;
    }
    bool isListening() const override { return m_server.isListening(); }
    void close() override
    {
        m_server.close();
        for (QTcpSocket *s : m_server.findChildren<QTcpSocket *>()) {
            s->disconnect();
            if (auto *idle = s->findChild<QTimer *>(QStringLiteral("idle")))
                idle->stop();
            s->abort();
            s->deleteLater();
        }
        m_open.clear();
    }
    void finish(int connection) override
    {
        if (QTcpSocket *s = m_open.take(connection))
            s->disconnectFromHost();
    }

private:
    void log(const QString &text)
    {
        if (onLog)
            onLog(text);
    }
    static QString peerName(QTcpSocket *s)
    {
        return s->peerAddress().toString() + QLatin1Char(':') + QString::number(s->peerPort());
    }
    // Why listening failed, in the operator's words, naming the port.
    QString listenFailure(const QHostAddress &address, quint16 port) const
    {
        switch (m_server.serverError()) {
        case QAbstractSocket::AddressInUseError:
            return QStringLiteral("端口%1已被占用，请关闭占用它的程序或换一个端口").arg(port);
        case QAbstractSocket::SocketAccessError:
            return QStringLiteral("没有权限使用端口%1（1024以下的端口需要授权），请换一个1024以上的端口").arg(port);
        case QAbstractSocket::SocketAddressNotAvailableError:
            return QStringLiteral("地址%1不是本机的地址，不能在端口%2上监听").arg(address.toString()).arg(port);
        default:
            return QStringLiteral("不能在地址%1的端口%2上监听（%3）")
                .arg(address.toString())
                .arg(port)
                .arg(m_server.errorString());
        }
    }
    // A connection beyond maxConnections is closed at once; the first of a
    // run of refusals is logged, and their number when a place is free again.
    bool refuse(QTcpSocket *s)
    {
        if (m_live < maxConnections)
            return false;
        if (m_refused++ == 0)
            log(QStringLiteral("同时连接的终端已达%1个，拒绝新的连接：").arg(maxConnections) + peerName(s));
        s->abort();
        s->deleteLater();
        return true;
    }
    void left()
    {
        --m_live;
        if (m_refused > 0 && m_live < maxConnections) {
            log(QStringLiteral("终端连接已少于%1个，此前共拒绝%2个连接").arg(maxConnections).arg(m_refused));
            m_refused = 0;
        }
    }
    void accept()
    {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            if (refuse(s))
                continue;
            ++m_live;
            // (the server's own connections go with it: nothing counted then)
            QObject::connect(s, &QObject::destroyed, &m_server, [this] { left(); });
            auto *idle = new QTimer(s);
            idle->setObjectName(QStringLiteral("idle"));
            idle->setSingleShot(true);
            QObject::connect(idle, &QTimer::timeout, s, [this, s] {
                log(QStringLiteral("连接长时间没有数据，已断开：") + peerName(s));
                s->setProperty("done", true);
                s->abort();
            });
            idle->start(idleMs());
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { readFrom(s); });
            QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
                // the peer's close ends a line without CR LF
                if (!s->property("done").toBool())
                    finishRead(s, s->property("line").toByteArray() + s->readAll());
                for (auto i = m_open.begin(); i != m_open.end(); ++i)
                    if (i.value() == s) {
                        m_open.erase(i);
                        break;
                    }
                s->deleteLater();
            });
            if (s->bytesAvailable() > 0)
                readFrom(s);
        }
    }
    void readFrom(QTcpSocket *s)
    {
        if (s->property("done").toBool()) {
            s->readAll();
            return;
        }
        const QByteArray line = s->property("line").toByteArray() + s->readAll();
        const qsizetype end = line.indexOf("\r\n");
        if (end >= 0 && end <= maxLine) {
            finishRead(s, line.left(end));
            return;
        }
        if (line.size() > maxLine) {
            log(QStringLiteral("请求超过64KB，已断开：") + peerName(s));
            s->setProperty("done", true);
            s->abort();
            return;
        }
        s->setProperty("line", line);
        if (auto *idle = s->findChild<QTimer *>(QStringLiteral("idle")))
            idle->start(idleMs());
    }
    void finishRead(QTcpSocket *s, const QByteArray &line)
    {
        s->setProperty("done", true);
        s->setProperty("line", QByteArray());
        if (auto *idle = s->findChild<QTimer *>(QStringLiteral("idle")))
            idle->stop();
        if (line.isEmpty() || !onLine) {
            s->disconnectFromHost();
            return;
        }
        const int id = ++m_last;
        m_open.insert(id, s);
        onLine(id, line);
    }

    QTcpServer m_server;
    QHash<int, QPointer<QTcpSocket>> m_open;
    int m_last = 0;
    int m_live = 0;    // connections accepted and not yet gone
    int m_refused = 0; // refused since the last place was free
};

class NetworkImpl final : public qnet::Network {
public:
    HttpReply get(const QString &url, int timeoutMs, qint64 maxBytes) const override
    {
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(url)};
        req.setTransferTimeout(timeoutMs);
        QNetworkReply *reply = nam.get(req);
        // the body is held only up to maxBytes: a longer one (announced, or
        // arriving without an end) is dropped as soon as that is known
        reply->setReadBufferSize(maxBytes + 1);
        bool tooLarge = false;
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
            if (!tooLarge && (received > maxBytes || total > maxBytes)) {
                tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (!tooLarge && length.isValid() && length.toLongLong() > maxBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // a guard besides the transfer time-out, which only counts idle time
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
        guard.start(timeoutMs + 1000);
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        HttpReply r;
        r.tooLarge = tooLarge || reply->bytesAvailable() > maxBytes;
        r.ok = reply->error() == QNetworkReply::NoError && !r.tooLarge;
        if (r.ok)
            r.body = reply->readAll();
        else
            r.error = r.tooLarge ? QStringLiteral("超过%1字节").arg(maxBytes) : reply->errorString();
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->disconnect(); // the handlers above hold this frame's locals
        reply->deleteLater();
        return r;
    }
    std::unique_ptr<qnet::LineServer> lineServer() const override { return std::make_unique<LineServerImpl>(); }
};

} // namespace

extern "C" Q_DECL_EXPORT const qnet::Network *quendoNetwork()
{
    static const NetworkImpl network;
    return &network;
}
