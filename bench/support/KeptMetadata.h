#pragma once
// A window's opening with the metadata the workstation keeps (fw::ReadAhead)
// against the same opening reading it all, as before it was kept, A and B in
// turns first in every repetition (Paired.h). Through the relay each side's
// round trips and the bytes that passed both ways are reported as well
// (kept_rt, unkept_rt, kept_bytes, unkept_bytes).
#include "bench/support/Latency.h"
#include "bench/support/Paired.h"
#include "shell/framework/SqlHelpers.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace bench {

// open: one opening and its closing, returning the seconds of the opening.
template <class Open>
void compareKeptMetadata(benchmark::State &state, Open &&open)
{
    int64_t trips[2] = {0, 0}, bytes[2] = {0, 0};
    const auto side = [&](bool keep) {
        fw::ReadAhead::keepMetadata(keep);
        const RoundTrips rt;
        const int64_t from = relayBytes();
        const double s = open();
        trips[keep] = rt.taken();
        bytes[keep] = relayBytes() - from;
        fw::ReadAhead::keepMetadata(true);
        return s;
    };
    open(); // what is kept read once
    alternate(state, [&] { return side(true); }, [&] { return side(false); }).report(state, "kept", "unkept");
    reportTrips(state, "kept", trips[1]);
    reportTrips(state, "unkept", trips[0]);
    if (relayBytes() >= 0) {
        state.counters["kept_bytes"] = double(bytes[1]);
        state.counters["unkept_bytes"] = double(bytes[0]);
    }
}

} // namespace bench
