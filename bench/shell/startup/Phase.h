#pragma once
// The phases of a program the start-up benchmark runs: with
// QUENDO_STARTUP_PHASES naming a file and QUENDO_STARTUP_T0 the moment the
// benchmark started the program (steady clock, nanoseconds), each phase
// reached appends "<name> <ms since the start>" to the file.
#include <chrono>
#include <cstdio>
#include <cstdlib>

inline void startupPhase(const char *name)
{
    static FILE *out = [] {
        const char *path = getenv("QUENDO_STARTUP_PHASES");
        return path && *path && getenv("QUENDO_STARTUP_T0") ? fopen(path, "a") : nullptr;
    }();
    if (!out)
        return;
    static const long long t0 = atoll(getenv("QUENDO_STARTUP_T0"));
    const long long now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    fprintf(out, "%s %.3f\n", name, double(now - t0) / 1e6);
    fflush(out);
}
