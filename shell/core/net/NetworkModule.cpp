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

#include <zlib.h>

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
            if (auto *deadline = s->findChild<QTimer *>(QStringLiteral("deadline")))
                deadline->stop();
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
    // The places are shared among the peers' addresses: when all are taken,
    // a connection from an address holding at least two fewer than the
    // address holding most takes the place of that address's oldest
    // connection (one still reading its line, or else one whose line waits to
    // be printed: it is printed all the same). Peers at one address, however
    // quickly they reconnect, thus never keep a terminal elsewhere out.
    // Otherwise the connection is closed at once; the first of a run of
    // refusals is logged, and their number when a place is free again.
    bool refuse(QTcpSocket *s)
    {
        if (m_live < maxConnections)
            return false;
        const QString from = s->peerAddress().toString();
        QHash<QString, QList<QTcpSocket *>> held;
        for (QTcpSocket *o : m_server.findChildren<QTcpSocket *>())
            if (o != s && !o->property("evicted").toBool() && o->state() != QAbstractSocket::UnconnectedState)
                held[o->peerAddress().toString()].append(o);
        QString most;
        for (auto i = held.cbegin(); i != held.cend(); ++i)
            if (most.isNull() || i.value().size() > held.value(most).size())
                most = i.key();
        if (!most.isNull() && held.value(most).size() >= held.value(from).size() + 2) {
            QTcpSocket *oldest = nullptr;
            const auto earlier = [](QTcpSocket *a, QTcpSocket *b) {
                // reading before done, then by the order of their arrival
                const bool da = a->property("done").toBool(), db = b->property("done").toBool();
                return da != db ? !da : a->property("arrival").toLongLong() < b->property("arrival").toLongLong();
            };
            for (QTcpSocket *o : held.value(most))
                if (!oldest || earlier(o, oldest))
                    oldest = o;
            log(QStringLiteral("同时连接的终端已达%1个，%2占用其中%3个：断开它最早的连接，让%4连入")
                    .arg(maxConnections)
                    .arg(most)
                    .arg(held.value(most).size())
                    .arg(peerName(s)));
            oldest->setProperty("evicted", true);
            oldest->setProperty("done", true);
            if (auto *deadline = oldest->findChild<QTimer *>(QStringLiteral("deadline")))
                deadline->stop();
            oldest->abort();
            return false;
        }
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
            s->setProperty("arrival", ++m_arrivals);
            // (the server's own connections go with it: nothing counted then)
            QObject::connect(s, &QObject::destroyed, &m_server, [this] { left(); });
            // the whole line within lineMs() of the connection, however its
            // bytes trickle in
            auto *deadline = new QTimer(s);
            deadline->setObjectName(QStringLiteral("deadline"));
            deadline->setSingleShot(true);
            QObject::connect(deadline, &QTimer::timeout, s, [this, s] {
                log(QStringLiteral("请求未在限定时间内发完，已断开：") + peerName(s));
                s->setProperty("done", true);
                s->abort();
            });
            deadline->start(lineMs());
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
    }
    void finishRead(QTcpSocket *s, const QByteArray &line)
    {
        s->setProperty("done", true);
        s->setProperty("line", QByteArray());
        if (auto *deadline = s->findChild<QTimer *>(QStringLiteral("deadline")))
            deadline->stop();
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
    qint64 m_arrivals = 0;
};

// A body as the program gets it: unframed by the reply, decoded here rather
// than by the reply (which would decode far beyond the bound before handing
// anything on), so that the bound holds for the bytes as they arrive and for
// what they decode to, whatever the ratio.
class BoundedBody {
public:
    explicit BoundedBody(qint64 maxBytes) : m_max(maxBytes) {}
    ~BoundedBody()
    {
        if (m_inflating)
            inflateEnd(&m_z);
    }
    BoundedBody(const BoundedBody &) = delete;
    BoundedBody &operator=(const BoundedBody &) = delete;

    QByteArray body;
    bool tooLarge = false;
    QString error; // a body that cannot be decoded

    // The reply's Content-Encoding, before its first bytes: none, gzip or
    // deflate (what the request offers); false for any other.
    bool setEncoding(const QByteArray &encoding)
    {
        const QByteArray e = encoding.trimmed().toLower();
        if (e.isEmpty() || e == "identity")
            return true;
        if (e != "gzip" && e != "x-gzip" && e != "deflate") {
            error = QStringLiteral("不支持的内容编码“%1”").arg(QString::fromLatin1(e));
            return false;
        }
        // gzip, or deflate in its zlib wrapping (told apart by the header)
        if (inflateInit2(&m_z, 15 + 32) != Z_OK) {
            error = QStringLiteral("内存不足");
            return false;
        }
        m_inflating = true;
        return true;
    }
    // More bytes as they arrived; false once the body is beyond the bound
    // (tooLarge) or cannot be decoded (error).
    bool add(const QByteArray &raw)
    {
        m_raw += raw.size();
        if (m_raw > m_max)
            tooLarge = true;
        else if (!m_inflating)
            body += raw;
        else
            inflateMore(raw);
        if (body.size() > m_max)
            tooLarge = true;
        return !tooLarge && error.isEmpty();
    }
    // The body ended where its encoding does (nothing cut off).
    bool complete() const { return !m_inflating || m_ended; }

private:
    void inflateMore(const QByteArray &raw)
    {
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
        m_z.avail_in = uInt(raw.size());
        char out[16 * 1024];
        while (!m_ended && body.size() <= m_max && (m_z.avail_in > 0 || m_z.avail_out == 0)) {
            m_z.next_out = reinterpret_cast<Bytef *>(out);
            m_z.avail_out = sizeof out;
            const int rc = inflate(&m_z, Z_NO_FLUSH);
            body.append(out, qsizetype(sizeof out - m_z.avail_out));
            if (rc == Z_STREAM_END)
                m_ended = true;
            else if (rc == Z_BUF_ERROR)
                break; // all taken, nothing more to give yet
            else if (rc != Z_OK) {
                error = QStringLiteral("内容无法解压");
                return;
            }
        }
        if (m_ended && m_z.avail_in > 0)
            error = QStringLiteral("内容无法解压");
    }

    const qint64 m_max;
    qint64 m_raw = 0;
    z_stream m_z{};
    bool m_inflating = false;
    bool m_ended = false;
};

class NetworkImpl final : public qnet::Network {
public:
    HttpReply get(const QString &url, int timeoutMs, qint64 maxBytes) const override
    {
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(url)};
        req.setTransferTimeout(timeoutMs);
        // offered here, decoded by BoundedBody (the reply then hands the
        // bytes on as they came)
        req.setRawHeader("Accept-Encoding", "gzip, deflate");
        QNetworkReply *reply = nam.get(req);
        // the body is held only up to maxBytes: a longer one (announced, or
        // arriving without an end, in chunks or compressed) is dropped as soon
        // as that is known
        reply->setReadBufferSize(maxBytes + 1);
        BoundedBody body(maxBytes);
        bool encoded = false, refused = false;
        const auto refuse = [&] {
            if (!refused) {
                refused = true;
                reply->abort();
            }
        };
        const auto encoding = [&] {
            if (!encoded) {
                encoded = true;
                if (!body.setEncoding(reply->rawHeader("Content-Encoding")))
                    refuse();
            }
        };
        const auto take = [&] {
            encoding();
            if (!refused && reply->isOpen() && !body.add(reply->readAll()))
                refuse();
        };
        QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
            if (received > maxBytes || total > maxBytes) {
                body.tooLarge = true;
                refuse();
            }
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > maxBytes) {
                body.tooLarge = true;
                refuse();
            }
            encoding();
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
        if (reply->error() == QNetworkReply::NoError)
            take(); // what came with the end
        HttpReply r;
        r.tooLarge = body.tooLarge;
        if (r.tooLarge)
            r.error = QStringLiteral("超过%1字节").arg(maxBytes);
        else if (!body.error.isEmpty())
            r.error = body.error;
        else if (reply->error() != QNetworkReply::NoError)
            r.error = reply->errorString();
        else if (!body.complete())
            r.error = QStringLiteral("内容不完整");
        r.ok = r.error.isEmpty();
        if (r.ok)
            r.body = body.body;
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
