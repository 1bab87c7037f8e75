#pragma once
// The server as a branch workstation reaches it: a TCP relay in the benchmark
// between its connections and the server that holds every packet for half a
// set round-trip time each way, and counts the round trips that pass it.
//
// A benchmark program started with QUENDO_BENCH_RTT_MS set (0 or more
// milliseconds) makes every connection of testdb::params() go through the
// relay (BenchMain.cpp); without it connections go straight to the server and
// no round trip is counted. The kernel's network emulation would delay every
// program on the machine's loopback device and needs root; the relay delays
// only the benchmark.
//
// A round trip is counted each time a connection's client sends after the
// server last answered it (or for the first time): statements sent together
// in a pipeline, or written one after another without waiting, are one; a
// statement sent after an answer arrived is another. The count is what the
// client library's trace shows as turns from answers back to requests, and
// the same at any delay. With QUENDO_BENCH_TRACE set as well, the relay
// prints each round trip's number and the statements it carries (simple
// queries and the texts of prepared ones) to standard error.
#include "bench/support/Paired.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace bench {

// Starts the relay to host:port when QUENDO_BENCH_RTT_MS is set; the port it
// listens on (127.0.0.1), or 0 when the variable is not set.
int startLatencyRelay(const QString &host, int port);

// The relay's delay and round trips counted so far (all connections); -1 when
// no relay runs.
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

// Seconds that fn takes; its round trips go to trips (-1 without a relay).
template <class Fn>
double timedTrips(int64_t &trips, Fn &&fn)
{
    const RoundTrips rt;
    const double s = timed(std::forward<Fn>(fn));
    trips = rt.taken();
    return s;
}

// Counters <name>_rt (round trips of one repetition: the last one's, as every
// repetition of an action takes the same) and rtt_ms, when the relay runs.
inline void reportTrips(benchmark::State &state, const std::string &name, int64_t trips)
{
    if (relayRttMs() < 0)
        return;
    state.counters[name + "_rt"] = double(trips);
    state.counters["rtt_ms"] = relayRttMs();
}

} // namespace bench
