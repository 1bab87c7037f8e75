/*
 * Stands between a program and its PostgreSQL server on a loopback port, holds traffic back by
 * half a round trip each way and counts trips and bytes. One detached thread runs the loop: it
 * sends what is due, drops finished pairs, waits for a socket or the next due time, then reads new
 * bytes into the lanes. Callers read the atomic counters and, through takeWritten, can wait until
 * the loop has caught up. startRelay must come first; until then the counters read -1.
 */
#include "tests/support/LatencyRelay.h"

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace latency {

namespace {

using RelayClock = std::chrono::steady_clock;

std::atomic<int64_t> g_trips{0};
std::atomic<int64_t> g_bytes{0}; // both ways
// Stays -1 until startRelay sets it, which relayBytes takes as the sign that there is no relay.
int g_rttMs = -1;

// Bytes on their way one direction, each chunk due at its time.
struct Lane {
    struct Chunk {
        RelayClock::time_point due;
        std::vector<char> bytes;
        size_t sent = 0;
    };
    // Chunks all wait equally long, so due times never go backwards and a look at the front is
    // enough.
    std::deque<Chunk> chunks;
    bool closed = false; // the sender closed: close the receiver's side once drained
};

struct Pair {
    int client = -1, server = -1;
    Lane up, down;          // client to server, server to client
    // Starts true so that the client's first message counts as a trip.
    bool answered = true;   // the server spoke since the client last did
    bool dead = false;
    // QUENDO_BENCH_TRACE: the client's messages, parsed as they pass
    std::vector<char> pending;
    bool started = false; // the start-up message has passed (typed messages follow)
    std::map<std::string, std::string> prepared; // statement name -> text
};

// Read once while the program starts, so the variable must be set before that; any non-empty value
// turns the trace on.
const bool g_trace = !qEnvironmentVariableIsEmpty("QUENDO_BENCH_TRACE");

// Network byte order; the casts to uint8_t keep bytes above 127 from being sign-extended.
uint32_t be32(const char *p)
{
    return (uint32_t(uint8_t(p[0])) << 24) | (uint32_t(uint8_t(p[1])) << 16) | (uint32_t(uint8_t(p[2])) << 8) |
           uint32_t(uint8_t(p[3]));
}

// Prints the statements (simple queries and parses) of the client's bytes,
// each round trip headed by its number.
void trace(Pair &p, const char *bytes, size_t n, bool newTrip)
{
    if (newTrip)
        fprintf(stderr, "-- round trip %lld (connection %d)\n", (long long)g_trips.load(), p.client);
    // Messages need not line up with reads: an incomplete one stays in pending until the rest
    // arrives.
    p.pending.insert(p.pending.end(), bytes, bytes + n);
    size_t at = 0;
    for (;;) {
        if (!p.started) {
            if (p.pending.size() - at < 8)
                break;
            // The start-up message has no type byte; it opens with its length, which counts
            // itself, and a code.
            const uint32_t len = be32(&p.pending[at]), code = be32(&p.pending[at + 4]);
            if (p.pending.size() - at < len)
                break;
            at += len;
            if (code != 80877103 && code != 80877104) // SSL or GSS request: the start-up follows
                p.started = true;
            continue;
        }
        if (p.pending.size() - at < 5)
            break;
        const char type = p.pending[at];
        // The length counts itself but not the type byte: "select 1" as a Q has 9 body bytes with
        // its final zero, length 13, and takes 14 bytes in all.
        const uint32_t len = be32(&p.pending[at + 1]);
        if (p.pending.size() - at < 1 + len)
            break;
        const char *body = &p.pending[at + 5];
        if (type == 'Q')
            fprintf(stderr, "   Q %.200s\n", body);
        else if (type == 'P') {
            // A parse holds the statement's name, a zero byte and the text; a bind holds the
            // portal's name and then the statement's.
            const char *text = body + strlen(body) + 1;
            fprintf(stderr, "   P %.200s\n", text);
            if (*body)
                p.prepared[body] = text;
        } else if (type == 'B') {
            const char *name = body + strlen(body) + 1;
            // An unnamed statement's text was printed with its parse; a named one may have been
            // parsed long before, so its text is looked up.
            if (*name)
                fprintf(stderr, "   B %.200s\n", p.prepared[name].c_str());
        }
        else if (type == 'X')
            fprintf(stderr, "   (close)\n");
        at += 1 + len;
    }
    p.pending.erase(p.pending.begin(), p.pending.begin() + long(at));
}

// Without TCP_NODELAY the kernel could hold small writes back on top of the set delay.
// Non-blocking because one thread serves all sockets and take reads until nothing is left.
void tune(int fd)
{
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

int connectTo(const QString &host, int port)
{
    addrinfo hints{}, *res = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    const QByteArray h = host.toUtf8(), p = QByteArray::number(port);
    if (getaddrinfo(h.constData(), p.constData(), &hints, &res) != 0)
        return -1;
    int fd = -1;
    // Tries the resolved addresses in turn. The socket still blocks here, so connect returns its
    // final result; tune comes only after.
    for (addrinfo *a = res; a; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            break;
        close(fd);
        fd = -1;
    }
    freeaddrinfo(res);
    if (fd >= 0)
        tune(fd);
    return fd;
}

class Relay {
public:
    // The delay of one direction in microseconds: a round trip of 30 ms gives 30 * 500 = 15000.
    Relay(const QString &host, int port, int rttMs) : m_host(host), m_port(port), m_half(std::chrono::microseconds(rttMs * 500))
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free one, which getsockname reads back below.
        a.sin_port = 0;
        const int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(m_listen, 64) != 0) {
            perror("latency relay");
            std::exit(1);
        }
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_localPort = ntohs(a.sin_port);
        fcntl(m_listen, F_SETFL, fcntl(m_listen, F_GETFL) | O_NONBLOCK);
        m_wake = eventfd(0, EFD_NONBLOCK);
        // Started last, once the members it uses are set. The detached thread keeps using this, so
        // a Relay must never be destroyed.
        std::thread([this] { run(); }).detach();
    }
    int localPort() const { return m_localPort; }

    // Returns once the relay has taken (and counted) what the program's
    // connections wrote before the call: a statement sent without waiting
    // is then counted with the action that sent it, not with the next one.
    void takeWritten()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Each call draws a number and waits until the loop reports it served; the wait releases
        // the lock so that the loop can. After two seconds it gives up, so that a loop that has
        // ended cannot hang the caller.
        const uint64_t asked = ++m_asked;
        const uint64_t one = 1;
        if (::write(m_wake, &one, sizeof one) != sizeof one)
            return;
        m_taken.wait_for(lock, std::chrono::seconds(2), [&] { return m_served >= asked; });
    }

private:
    // reads what fd has into lane, due after the delay; false when fd closed
    bool take(int fd, Lane &lane)
    {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                g_bytes += n;
                // The delay runs from the moment of reading, so chunks of a long transfer overlap
                // on their way: it is shifted in time, not slowed to one chunk per trip.
                lane.chunks.push_back({RelayClock::now() + m_half, std::vector<char>(buf, buf + n)});
                continue;
            }
            if (n == 0)
                return false;
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
    }
    // writes what is due; false on a broken peer
    bool give(int fd, Lane &lane, RelayClock::time_point now)
    {
        while (!lane.chunks.empty() && lane.chunks.front().due <= now) {
            Lane::Chunk &c = lane.chunks.front();
            // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE,
            // which would end the program.
            const ssize_t n = ::send(fd, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            c.sent += size_t(n);
            // The kernel took only a part; sent marks where the next call goes on.
            if (c.sent < c.bytes.size())
                return true;
            lane.chunks.pop_front();
        }
        return true;
    }

    void run()
    {
        std::vector<pollfd> fds;
        // a request of takeWritten seen: served after one more look at every
        // connection, that nothing written before it is still on its way
        uint64_t serving = 0;
        bool lookAgain = false;
        for (;;) {
            const auto now = RelayClock::now();
            // what is due goes out; closed lanes drained close their peer
            for (auto &p : m_pairs) {
                if (p->dead)
                    continue;
                if (!give(p->server, p->up, now) || !give(p->client, p->down, now))
                    p->dead = true;
                // A close waits until its lane is drained, so the sender's last bytes still arrive
                // after their delay. The end of either direction ends the pair.
                if ((p->up.closed && p->up.chunks.empty()) || (p->down.closed && p->down.chunks.empty()))
                    p->dead = true;
            }
            // Has to come before the poll list is built, whose entries are matched to m_pairs by
            // position.
            for (auto it = m_pairs.begin(); it != m_pairs.end();) {
                if ((*it)->dead) {
                    close((*it)->client);
                    close((*it)->server);
                    it = m_pairs.erase(it);
                } else {
                    ++it;
                }
            }
            // the wait: until the next chunk is due, or something arrives
            auto next = RelayClock::time_point::max();
            // Entry 0 is the listener and 1 the wake-up; pair i has entry 2 + 2i for its client
            // and 3 + 2i for its server.
            fds.clear();
            fds.push_back({m_listen, POLLIN, 0});
            fds.push_back({m_wake, POLLIN, 0});
            for (auto &p : m_pairs) {
                for (const Lane *l : {&p->up, &p->down})
                    if (!l->chunks.empty() && l->chunks.front().due < next)
                        next = l->chunks.front().due;
                // Asked for only while a chunk is due: an idle socket is usually writable and
                // would wake the loop over and over. The up lane is written to the server, so
                // upOut goes with that socket.
                const short upOut = !p->up.chunks.empty() && p->up.chunks.front().due <= now ? POLLOUT : 0;
                const short downOut = !p->down.chunks.empty() && p->down.chunks.front().due <= now ? POLLOUT : 0;
                fds.push_back({p->client, short((p->up.closed ? 0 : POLLIN) | downOut), 0});
                fds.push_back({p->server, short((p->down.closed ? 0 : POLLIN) | upOut), 0});
            }
            timespec ts{}, *tp = nullptr;
            if (lookAgain)
                tp = &ts;
            else if (next != RelayClock::time_point::max()) {
                // The due time may have passed since now was taken, and ppoll refuses a negative
                // time.
                const auto wait = std::max(RelayClock::duration::zero(), next - RelayClock::now());
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
                ts.tv_sec = ns / 1000000000;
                ts.tv_nsec = ns % 1000000000;
                tp = &ts;
            }
            if (ppoll(fds.data(), fds.size(), tp, nullptr) < 0 && errno != EINTR)
                return;
            if (fds[0].revents & POLLIN)
                accept();
            const bool served = lookAgain;
            lookAgain = false;
            if (fds[1].revents & POLLIN) {
                uint64_t n = 0;
                if (::read(m_wake, &n, sizeof n) == sizeof n) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // Covers every request made so far, as one read empties the eventfd however
                    // often it was written.
                    serving = m_asked;
                    lookAgain = true;
                }
            }
            // accept may have added pairs without poll entries: with one old pair fds has 4
            // entries, and i = 1 would need entry 5. They are read in the next round.
            for (size_t i = 0; i < m_pairs.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
                Pair &p = *m_pairs[i];
                const pollfd &c = fds[2 + 2 * i], &s = fds[3 + 2 * i];
                if (c.revents & (POLLIN | POLLHUP | POLLERR)) {
                    const size_t before = p.up.chunks.size();
                    if (!take(p.client, p.up))
                        p.up.closed = true;
                    // A trip begins when the client speaks after the server has: three statements
                    // sent in a row with no answer between them count once, and the first one
                    // after an answer counts again.
                    const bool newTrip = p.up.chunks.size() > before && p.answered;
                    if (newTrip) {
                        p.answered = false;
                        ++g_trips;
                    }
                    if (g_trace)
                        for (size_t k = before; k < p.up.chunks.size(); ++k)
                            trace(p, p.up.chunks[k].bytes.data(), p.up.chunks[k].bytes.size(), newTrip && k == before);
                }
                if (s.revents & (POLLIN | POLLHUP | POLLERR)) {
                    const size_t before = p.down.chunks.size();
                    if (!take(p.server, p.down))
                        p.down.closed = true;
                    if (p.down.chunks.size() > before)
                        p.answered = true;
                }
            }
            // (asked again meanwhile: the next look serves both)
            if (served && !lookAgain) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_served = serving;
                m_taken.notify_all();
            }
        }
    }

    void accept()
    {
        for (;;) {
            // Goes on until the non-blocking listener has no one left. A client is closed straight
            // away if the server cannot be reached.
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0)
                return;
            const int s = connectTo(m_host, m_port);
            if (s < 0) {
                close(c);
                continue;
            }
            tune(c);
            auto p = std::make_unique<Pair>();
            p->client = c;
            p->server = s;
            m_pairs.push_back(std::move(p));
        }
    }

    QString m_host;
    int m_port;
    RelayClock::duration m_half;
    int m_listen = -1;
    int m_localPort = 0;
    // Touched by the relay's thread alone and so used without the lock; m_mutex guards m_asked and
    // m_served.
    std::vector<std::unique_ptr<Pair>> m_pairs;
    int m_wake = -1;
    std::mutex m_mutex;
    std::condition_variable m_taken;
    uint64_t m_asked = 0, m_served = 0;
};

Relay *g_relay = nullptr;

} // namespace

int startRelay(const QString &host, int port, int rttMs)
{
    // Only the first call sets host, port and delay; later ones get the same local port whatever
    // they pass.
    if (!g_relay) {
        g_rttMs = std::max(0, rttMs);
        g_relay = new Relay(host.isEmpty() ? QStringLiteral("127.0.0.1") : host, port, g_rttMs);
    }
    return g_relay->localPort();
}

int relayRttMs() { return g_rttMs; }

int64_t relayRoundTrips()
{
    if (!g_relay)
        return -1;
    g_relay->takeWritten();
    return g_trips.load();
}
// Unlike the trips, read without waiting for bytes the relay has yet to take.
int64_t relayBytes() { return g_rttMs < 0 ? -1 : g_bytes.load(); }

} // namespace latency
