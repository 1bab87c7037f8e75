#pragma once
// The server as a branch workstation reaches it: a TCP relay in the program
// between its connections and the server that holds every packet for half a
// set round-trip time each way, and counts the round trips that pass it. The
// benchmarks start it with QUENDO_BENCH_RTT_MS (bench/support/Latency.h); the
// tests that count an action's round trips start it themselves. The kernel's
// network emulation would delay every program on the machine's loopback
// device and needs root; the relay delays only the program that runs it.
//
// A round trip is counted each time a connection's client sends after the
// server last answered it (or for the first time): statements sent together
// in a pipeline, or written one after another without waiting, are one; a
// statement sent after an answer arrived is another. The count is what the
// client library's trace shows as turns from answers back to requests, and
// the same at any delay. With QUENDO_BENCH_TRACE set, the relay prints each
// round trip's number and the statements it carries (simple queries and the
// texts of prepared ones) to standard error.
#include <QString>

#include <cstdint>

namespace latency {

// Starts the relay to host:port (once a program: later calls give the same
// relay); the port it listens on (127.0.0.1).
int startRelay(const QString &host, int port, int rttMs);

// The relay's delay and round trips counted so far (all connections); -1 when
// no relay runs. The count includes everything the program's connections
// wrote before the call (a statement sent without waiting for its answer
// too): it waits for the relay to have taken it.
int relayRttMs();
int64_t relayRoundTrips();
// Bytes that passed the relay so far, both ways (all connections); -1 when no
// relay runs.
int64_t relayBytes();

// Round trips of what runs from its making to taken().
class RoundTrips {
public:
    RoundTrips() : m_from(relayRoundTrips()) {}
    int64_t taken() const { return m_from < 0 ? -1 : relayRoundTrips() - m_from; }

private:
    int64_t m_from;
};

} // namespace latency
