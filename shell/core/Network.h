#pragma once
// The network of the few features that use one: the hosted service's
// description read over HTTP (shell/admin/Hosted) and the print server of the
// handheld terminals (frontdesk/pda). Qt Network (and with it libproxy) is
// linked only into a module beside the program (quendo_network), loaded the
// first time one of them is used: the program starts without those libraries.
// A module that cannot be loaded throws dyn::MissingLibrary with a message for
// the operator; the next use tries again.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace qnet {

// A finished GET.
struct HttpReply {
    bool ok = false;  // answered without a transfer error
    int status = 0;   // the HTTP status
    QByteArray body;  // when ok
    QString error;    // when not ok
    bool tooLarge = false; // the body (announced or received) went beyond maxBytes: not read on
};

// A TCP server that reads one line from each connection: up to CR LF or the
// peer's close, at most maxLine bytes, all of it within lineMs() of the
// connection (a peer sending a byte now and then keeps no place longer). Each
// line is handed to onLine (the empty line closes the connection at once); the
// connection then stays open until finish. At most maxConnections are open at
// once, shared among the peers' addresses: a connection beyond them takes the
// place of the oldest connection of the address holding most when that holds
// at least two more than the newcomer's address, and is otherwise closed as
// soon as it is accepted, so that peers holding connections cannot take the
// program's file descriptors nor keep a peer at another address out.
// Connections dropped for size, time or a place taken are told to onLog, and
// so are refusals (the first of a run of them, and how many there were when a
// place is free again). Runs on the event loop of the thread that made it.
class LineServer {
public:
    virtual ~LineServer() = default;
    std::function<void(int connection, const QByteArray &line)> onLine;
    std::function<void(const QString &text)> onLog;
    std::function<int()> lineMs = [] { return 5000; };
    qsizetype maxLine = 64 * 1024;
    int maxConnections = 32;

    // Listens on ip (an address or a name of this computer) and port; false
    // with the reason, in the operator's words, when that cannot be done (then
    // it listens nowhere).
    virtual bool listen(const QString &ip, quint16 port, QString *reason) = 0;
    virtual bool isListening() const = 0;
    // No further connections; those open are dropped.
    virtual void close() = 0;
    // The connection's line has been handled: closed (nothing when the peer
    // has gone already).
    virtual void finish(int connection) = 0;
};

class Network {
public:
    virtual ~Network() = default;
    // A GET waited for under a local event loop, at most timeoutMs of silence
    // and timeoutMs plus a second in all; a body announced or arriving longer
    // than maxBytes (counted as it is handed on: unframed, decoded) is
    // dropped at once (not ok, tooLarge).
    virtual HttpReply get(const QString &url, int timeoutMs, qint64 maxBytes) const = 0;
    virtual std::unique_ptr<LineServer> lineServer() const = 0;
};

// The module's object, loaded the first time from the program's folder;
// throws dyn::MissingLibrary.
const Network &network();
// The module loaded from the first of dirs that holds it; throws
// dyn::MissingLibrary.
const Network &loadNetwork(const QStringList &dirs);

} // namespace qnet

// The module's one entry point.
#define QUENDO_NETWORK_ENTRY "quendoNetwork"
using QuendoNetworkFn = const qnet::Network *(*)();
