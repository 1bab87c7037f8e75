/*
 * Starts a relay with the environment's delay; "0" still starts one, empty does not.
 */
#include "bench/support/Latency.h"

#include <QByteArray>

namespace bench {

int startLatencyRelay(const QString &host, int port)
{
    const QByteArray v = qgetenv("QUENDO_BENCH_RTT_MS");
    if (v.isEmpty())
        return 0;
    return latency::startRelay(host, port, v.toInt());
}

} // namespace bench
