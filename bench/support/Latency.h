#pragma once
// The latency relay (tests/support/LatencyRelay.h) as the benchmarks use it:
// a benchmark program started with QUENDO_BENCH_RTT_MS set (0 or more
// milliseconds) makes every connection of testdb::params() go through it
// (BenchMain.cpp); without it connections go straight to the server and no
// round trip is counted. Each action's round trips are reported beside its
// time.
#include "bench/support/Paired.h"
#include "tests/support/LatencyRelay.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace bench {

using latency::relayBytes;
using latency::relayRoundTrips;
using latency::relayRttMs;
using latency::RoundTrips;

// Starts the relay to host:port when QUENDO_BENCH_RTT_MS is set; the port it
// listens on (127.0.0.1), or 0 when the variable is not set.
int startLatencyRelay(const QString &host, int port);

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
