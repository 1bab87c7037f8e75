#pragma once
// The audit of a stored bill through its window (its "审核" action: lock,
// postings, marks, log and refresh) against the bare calls of the same
// postings in one transaction, in turns first in every repetition (Paired.h).
// After either side undo takes the postings back and marks the bill unaudited
// again, outside the time measured.
#include "bench/support/Paired.h"
#include "platform/db/Connection.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace bench {

// form is a document window (TfrmRootOrder or a descendant) showing no; bare
// posts what its audit posts; undo takes either back.
template <class Form, class Bare, class Undo>
Paired auditAgainstBare(benchmark::State &state, Form &form, const QString &no, qdb::Connection &conn, Bare &&bare,
                        Undo &&undo)
{
    return alternate(
        state,
        [&] {
            form.ShowOrder(no);
            const double s = timed([&] { form.bCheck->trigger(); });
            if (form.imgCheck->isHidden())
                state.SkipWithError("the audit failed");
            undo();
            return s;
        },
        [&] {
            const double s = timed([&] { qdb::inTransaction(conn, bare); });
            undo();
            return s;
        });
}

} // namespace bench
