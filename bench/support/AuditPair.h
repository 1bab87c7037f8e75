#pragma once
// The audit of a stored bill through its window (its "审核" action: lock,
// postings, marks, log and refresh) against the bare statements of the same
// work in one transaction, in turns first in every repetition (Paired.h).
// A bare side that sends them with executeLater sends the whole transaction
// in one round trip (its COMMIT takes them): the least a distant server
// allows. After either side undo takes the postings back and marks the bill
// unaudited again, outside the time measured. Through the latency relay the
// round trips of each side are reported as audit_rt and bare_rt.
#include "bench/support/Latency.h"
#include "bench/support/Paired.h"
#include "platform/db/Connection.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace bench {

// form is a document window (TfrmRootOrder or a descendant) showing no; bare
// sends (or posts) what its audit sends, in the transaction it is run in;
// undo takes either back.
template <class Form, class Bare, class Undo>
Paired auditAgainstBare(benchmark::State &state, Form &form, const QString &no, qdb::Connection &conn, Bare &&bare,
                        Undo &&undo)
{
    int64_t trips = 0, bareTrips = 0;
    Paired p = alternate(
        state,
        [&] {
            form.ShowOrder(no);
            const double s = timedTrips(trips, [&] { form.bCheck->trigger(); });
            if (form.imgCheck->isHidden())
                state.SkipWithError("the audit failed");
            undo();
            return s;
        },
        [&] {
            const double s = timedTrips(bareTrips, [&] { qdb::inTransaction(conn, bare); });
            undo();
            return s;
        });
    reportTrips(state, "audit", trips);
    reportTrips(state, "bare", bareTrips);
    return p;
}

} // namespace bench
