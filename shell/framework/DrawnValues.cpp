/*
 * Fills computed values into a row and saves it, drawing them again when another writer took one
 * first. ApplyWithDrawnValues takes the table locks once in an outer transaction. Each attempt is
 * an atomic step inside it, so the locks outlast a failed attempt.
 */
#include "shell/framework/DrawnValues.h"

#include "platform/db/DataSet.h"
#include "shell/core/SaveErrors.h"
#include "shell/framework/SqlHelpers.h"

namespace fw {

namespace {
constexpr int kAttempts = 20;

bool isEditing(const qdb::DataSet &ds)
{
    return ds.state() == qdb::DataSet::Edit || ds.state() == qdb::DataSet::Insert;
}
} // namespace

void HoldTablesForDrawing(qdb::Connection &conn, QStringList tables)
{
    for (QString &t : tables)
        t = t.toLower();
    tables.sort();
    tables.removeDuplicates();
    // Advisory locks bind only those who ask for them and end with the transaction, so conn must
    // have one open. Lower case gives every spelling of a table the same lock.
    for (const QString &t : std::as_const(tables))
        if (!t.isEmpty())
            conn.execute(QStringLiteral("select pg_advisory_xact_lock(hashtext(?))"), {t});
}

void ApplyWithDrawnValues(qdb::Connection &conn, qdb::DataSet &ds, const QList<DrawnValue> &drawn)
{
    qdb::inTransaction(conn, [&] {
        QStringList tables;
        for (const DrawnValue &d : drawn)
            tables << d.table;
        HoldTablesForDrawing(conn, tables);
        for (int attempt = 1;; ++attempt) {
            try {
                runAtomically(conn, [&] {
                    for (const DrawnValue &d : drawn) {
                        // A failed attempt may have posted the row already, so it is reopened
                        // before new values go in.
                        if (!isEditing(ds))
                            ds.edit();
                        ds.setValue(d.field, d.next());
                    }
                    if (isEditing(ds))
                        ds.post();
                    ds.applyUpdates(&conn);
                });
                return;
            } catch (const qdb::DbError &e) {
                // taken meanwhile by a writer that does not hold the table
                const bool clash = std::any_of(drawn.begin(), drawn.end(),
                                               [&](const DrawnValue &d) { return IsUniqueClashOn(e, d.field); });
                // The first try counts too: the twentieth clash is thrown on.
                if (!clash || attempt >= kAttempts)
                    throw;
            }
        }
    });
}

} // namespace fw
